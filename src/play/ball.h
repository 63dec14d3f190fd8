// Balls: one ball's frame (movement, paddle, triggers, one block strike, walls) and the catalogue
// of block types that says what a strike does.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Advances the ball in `slot` by one frame and settles everything it touches in that frame.
void StepBall(int slot);

// Puts a ball into the lowest free slot among the first 250; the slot, or -1 when all are busy.
// Touches neither the stock nor the ball count.
int FreeBallSlot();

// The catalogue's three rules for any type code (codes outside 0..199 included).
bool BlockBreaks(int32_t type);
bool BlockReflects(int32_t type);

// RunPlay calls these around its ball walk: between them the blocks and triggers in view are
// looked up through a per-frame index instead of walking all slots for every ball. The view and
// the block positions cannot change inside the walk, so the index gives the same strike as the
// slot-order walk.
void BeginBallPass();
void EndBallPass();

// The strike a ball at (x, y) would make now: the block slot (or -1) and its zone (0 left,
// 1 right, 2 top, 3 bottom). Exposed so that tests can hold the index against the plain walk.
int FindStrike(double x, double y, int* zone, bool useIndex);

// The triggers a ball at (x, y) holds now, in slot order (at most kTriggerSlots written to out):
// in view, of a kind a ball sets off, the ball in one of their zones. Exposed like FindStrike.
int TriggerCandidates(double x, double y, bool useIndex, int* out);
