// The walks over every block slot a frame makes, each one small loop in a file of its own: the
// fuzz build leaves out this file's coverage counters and sanitizer checks (fuzz/build.sh), which
// were most of a played frame there; the loops stay within their arrays by construction.
// SPDX-License-Identifier: MIT
#include "play/slot_scan.h"

#include <cstdint>
#include <cstring>

#include "play/play_state.h"
#include "stage/stage_record.h"

namespace {

constexpr int kGroup = 8;  // used bytes looked at in one word
static_assert(kBlockSlots % kGroup == 0, "the walk goes by whole groups");

bool Awake(int i) { return stageRun.live.blockUsed[i] == 1 || stageRun.blockAnim[i] > 0; }

// Whether none of the group's eight used bytes is 1, read as one word. Most are 0 in a stored
// stage; a damaged record may hold any value, and only 1 puts a block in play.
bool GroupOutOfPlay(int first) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    uint64_t used;
    std::memcpy(&used, &stageRun.live.blockUsed[first], sizeof used);
    const uint64_t x = used ^ kOnes;          // a byte that was 1 is now 0
    return ((x - kOnes) & ~x & kHighs) == 0;  // no byte of x is 0
}

// Whether the group's eight shrink values are all +0, read as four words: then none is above 0.
bool GroupAtRest(int first) {
    static_assert(sizeof(float) * 2 == sizeof(uint64_t), "two shrink values make a word");
    uint64_t a, b, c, d;
    std::memcpy(&a, &stageRun.blockAnim[first], sizeof a);
    std::memcpy(&b, &stageRun.blockAnim[first + 2], sizeof b);
    std::memcpy(&c, &stageRun.blockAnim[first + 4], sizeof c);
    std::memcpy(&d, &stageRun.blockAnim[first + 6], sizeof d);
    return (a | b | c | d) == 0;
}

}  // namespace

int ScanAwakeBlocks(int from) {
    int i = from < 0 ? 0 : from;
    for (; i < kBlockSlots && i % kGroup != 0; ++i)
        if (Awake(i)) return i;
    for (; i < kBlockSlots; i += kGroup) {
        if (GroupOutOfPlay(i) && GroupAtRest(i)) continue;
        for (int k = i; k < i + kGroup; ++k)
            if (Awake(k)) return k;
    }
    return kBlockSlots;
}

int ScanBlocksInPlay(int from) {
    int i = from < 0 ? 0 : from;
    for (; i < kBlockSlots && i % kGroup != 0; ++i)
        if (stageRun.live.blockUsed[i] == 1) return i;
    for (; i < kBlockSlots; i += kGroup) {
        if (GroupOutOfPlay(i)) continue;
        for (int k = i; k < i + kGroup; ++k)
            if (stageRun.live.blockUsed[k] == 1) return k;
    }
    return kBlockSlots;
}
