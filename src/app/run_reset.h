// The whole run's reset: every subsystem's state back to how the program starts it.
// SPDX-License-Identifier: MIT
#pragma once

// Every piece of state the game keeps, grouped by lifetime as the subsystems own it: the scenes'
// shared globals, the shell, the System records, the stage record and its choosers, each
// subsystem's state kept across stages and scenes, one stage's state, the recorder, the ball
// pass index and the editor's undo history and test play. The kit, its archives and the loaded
// assets are kept: for the tests, the stage bot and the fuzz targets, which start the game once
// and run many times.
void ResetRun();
