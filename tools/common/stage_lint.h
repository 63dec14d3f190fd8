// What a stage may hold that the editor cannot set, and screens a stage can glide to but never
// leave: the checks stage build and stage check make before a stage is shared.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "stage/stage_record.h"

// One line for every value outside what the editor can set: the start values (top scroll speed,
// lives, bombs, balls), the clear rule and its target, and block type codes. Empty when all of
// them lie in range.
std::vector<std::string> OutOfEditorRange(const StageRecord& r);

// One line for every view the stage can come to rest on with nothing a ball could break or touch
// there (no breakable block, no live trigger): the start view, and the target of every live
// trigger. Play cannot go on from such a view, so the stage cannot be finished once it is there.
std::vector<std::string> DeadEndViews(const StageRecord& r);

// Whether the view offset (ox, oy) in pixels shows a block that breaks or a live trigger.
bool ViewHasSomethingToDo(const StageRecord& r, double ox, double oy);
