// Front-end state that play reads and writes: the stage select's rows and notices, the
// stage-file flag of the title menu.
#pragma once

#include <cstdint>

// 1 while the stage being played comes from a stage file (title menu item 3).
extern int PlayingStageFile;
// Notice requests raised by RecordClear and shown by the stage select:
// 0 new regular stage, 1 new area, 2 new hidden stage, 3 everything unlocked.
extern uint8_t PendingNotice[4];
// The stage select's selected index in each row; rowSelection[0] is the shown area.
extern int rowSelection[3];
inline int ShownArea() { return rowSelection[0]; }
