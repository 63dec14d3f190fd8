// Finding the block slots a frame has to look at without looking at each of the 4096 in turn.
#pragma once

#include "stage/stage_record.h"

// The walks behind the two below, out of line (a full stage's slots are nearly all in use, and
// there the first look inline is all it takes).
int ScanAwakeBlocks(int from);
int ScanUsedBlocks(int from);

// The first slot at or after `from` whose used byte is not 0 or whose shrink (blockAnim) is above
// 0; kBlockSlots when there is none. Every other slot is free and at rest: the block pass draws
// nothing there and no ball can strike it.
inline int NextAwakeBlock(int from) {
    if (from >= 0 && from < kBlockSlots && stage.blockUsed[from] != 0) return from;
    return ScanAwakeBlocks(from);
}
// The first slot at or after `from` whose used byte is not 0; kBlockSlots when there is none.
inline int NextUsedBlock(int from) {
    if (from >= 0 && from < kBlockSlots && stage.blockUsed[from] != 0) return from;
    return ScanUsedBlocks(from);
}
