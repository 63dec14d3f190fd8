// Scroll triggers and the view glide: firing a trigger, the in-view test of kind-1 triggers, the
// glide on both axes and the balls carried along by it.
// SPDX-License-Identifier: MIT
#pragma once

// Fires trigger slot j: starts a glide towards its target view offset.
void FireTrigger(int j);
// Fires the first live kind-1 trigger in view when no class-0 block was drawn in this frame.
void CheckViewTriggers(int drawnClass0);
// One frame of the glide; does nothing unless the view is gliding.
void StepScroll();
// Moves every ball in play; balls pushed out of the field go back to the stock.
void ShiftBalls(int dx, int dy);
// The top glide speed actually used for a stored scrollSpeedMax (the nearest of 1..8).
int GlideSpeedMax(int stored);
