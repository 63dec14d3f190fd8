// The editor's ranges and the dead-end views of a stage.
// SPDX-License-Identifier: MIT
#include "tools/common/stage_lint.h"

#include <cmath>

namespace {

// Checks a stage record against the editor's ranges and finds views with nothing left to do.
// OutOfEditorRange walks kStartRanges through member pointers, then checks the clear rule, the
// clear target (only under kClearCount) and the block type codes, giving one message per problem.
// SomethingToDo counts used breakable blocks and live triggers whose point shows at a view offset.
// DeadEndViews applies it to the start view and to the view each live trigger glides to, at 32
// pixels per scroll unit, and ViewHasSomethingToDo exposes it for one view.
struct Range {
    const char* name;
    int32_t StageRecord::*field;
    int32_t lo, hi;
};
// clang-format off
const Range kStartRanges[] = {
    // name            field                         lo    hi
    {"top speed",      &StageRecord::scrollSpeedMax,  1,    8},
    {"lives",          &StageRecord::lives,           1,   99},
    {"bombs",          &StageRecord::bombs,           0,   10},
    {"balls",          &StageRecord::ballStock,       1, 9999},
};
// clang-format on

std::string Outside(const char* name, long long v, long long lo, long long hi) {
    return std::string(name) + " " + std::to_string(v) + " is outside " + std::to_string(lo) +
           ".." + std::to_string(hi);
}

// The play field is 800 by 768 pixels; a view offset of (ox, oy) shows the stage points from
// (-ox, -oy). A block counts as there when any of it shows.
bool Shows(double ox, double oy, float x, float y) {
    // Points up to 16 pixels outside the field still count, and non-finite coordinates never do; a
    // block at x -820 with ox 800 lands at -20 and does not show.
    return std::isfinite(x) && std::isfinite(y) && x + ox > -16 && x + ox < 816 && y + oy > -16 &&
           y + oy < 784;
}

bool SomethingToDo(const StageRecord& r, double ox, double oy, int* blocks, int* triggers) {
    *blocks = *triggers = 0;
    for (int i = 0; i < kBlockSlots; ++i)
        if (r.blockUsed[i] == 1 && BlockRow(r.blockType[i]).breaks &&
            Shows(ox, oy, r.blockX[i], r.blockY[i]))
            ++*blocks;
    for (int t = 0; t < kTriggerSlots; ++t)
        if (IsLiveTrigger(r.triggerKind[t]) && Shows(ox, oy, r.triggerX[t], r.triggerY[t]))
            ++*triggers;
    return *blocks + *triggers > 0;
}

}  // namespace

std::vector<std::string> OutOfEditorRange(const StageRecord& r) {
    std::vector<std::string> out;
    for (const Range& range : kStartRanges) {
        const int32_t v = r.*range.field;
        if (v < range.lo || v > range.hi) out.push_back(Outside(range.name, v, range.lo, range.hi));
    }
    if (!IsKnownClearRule(r.clearRule))
        out.push_back("clear rule " + std::to_string(r.clearRule) + " is not 0, 1 or 2");
    if (r.clearRule == kClearCount && (r.clearTarget < 1 || r.clearTarget > 4096))
        out.push_back(Outside("clear target", r.clearTarget, 1, 4096));
    int badType = 0, first = -1;
    for (int i = 0; i < kBlockSlots; ++i) {
        // Counts used blocks with bad type codes and keeps the first such slot for the message.
        if (r.blockUsed[i] != 1 || (r.blockType[i] >= 0 && r.blockType[i] < kBlockTypes)) continue;
        if (badType++ == 0) first = i;
    }
    if (badType)
        out.push_back(std::to_string(badType) + " block(s) with a type code outside 0.." +
                      std::to_string(kBlockTypes - 1) + " (block type " +
                      std::to_string(r.blockType[first]) + " in slot " + std::to_string(first) +
                      ")");
    return out;
}

bool ViewHasSomethingToDo(const StageRecord& r, double ox, double oy) {
    int blocks = 0, triggers = 0;
    return SomethingToDo(r, ox, oy, &blocks, &triggers);
}

std::vector<std::string> DeadEndViews(const StageRecord& r) {
    std::vector<std::string> out;
    int blocks = 0, triggers = 0;
    if (!SomethingToDo(r, 0, 0, &blocks, &triggers))
        out.push_back("the start view holds nothing to break or touch");
    for (int t = 0; t < kTriggerSlots; ++t) {
        if (!IsLiveTrigger(r.triggerKind[t])) continue;
        // A trigger scrolling 3,2 gives the offset 96,64.
        const double ox = 32.0 * r.triggerScrollX[t], oy = 32.0 * r.triggerScrollY[t];
        if (SomethingToDo(r, ox, oy, &blocks, &triggers)) continue;
        out.push_back("trigger " + std::to_string(t) + " (" + TriggerKindWord(r.triggerKind[t]) +
                      ") glides to view " + std::to_string(r.triggerScrollX[t]) + "," +
                      std::to_string(r.triggerScrollY[t]) +
                      ", which holds nothing to break or touch: the stage cannot be finished "
                      "once it is there");
    }
    return out;
}
