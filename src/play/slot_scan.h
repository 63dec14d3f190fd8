// Finding the block slots a frame has to look at without looking at each of the 4096 in turn.
#pragma once

// The first slot at or after `from` whose used byte is not 0 or whose shrink (blockAnim) is above
// 0; kBlockSlots when there is none. Every other slot is free and at rest: the block pass draws
// nothing there and no ball can strike it.
int NextAwakeBlock(int from);
// The first slot at or after `from` whose used byte is not 0; kBlockSlots when there is none.
int NextUsedBlock(int from);
