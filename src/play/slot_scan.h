// Finding the block slots a frame has to look at without looking at each of the 4096 in turn.
// SPDX-License-Identifier: MIT
#pragma once

#include "play/play_state.h"
#include "stage/stage_record.h"

// The walks behind the two below, out of line (a full stage's slots are nearly all in play, and
// there the first look inline is all it takes).
int ScanAwakeBlocks(int from);
int ScanBlocksInPlay(int from);

// The first slot at or after `from` whose block is in play (used byte 1) or whose shrink
// (blockAnim) is above 0; kBlockSlots when there is none. Every other slot is free, or holds a
// used byte the game ignores, and is at rest: the block pass draws nothing there and no ball can
// strike it.
inline int NextAwakeBlock(int from) {
    if (from >= 0 && from < kBlockSlots && stageRun.live.blockUsed[from] == 1) return from;
    return ScanAwakeBlocks(from);
}
// The first slot at or after `from` whose block is in play (used byte 1); kBlockSlots when there
// is none.
inline int NextBlockInPlay(int from) {
    if (from >= 0 && from < kBlockSlots && stageRun.live.blockUsed[from] == 1) return from;
    return ScanBlocksInPlay(from);
}
