// The walks of every block slot a frame makes, kept to one small loop each and in a file of their
// own: the fuzz build leaves this file's coverage counters out (fuzz/build.sh), which were most of
// a played frame there, and there is no branch in here worth a fuzzer's attention.
#include "play/slot_scan.h"

#include <cstdint>
#include <cstring>

#include "play/play_state.h"
#include "stage/stage_record.h"

namespace {

constexpr int kGroup = 8;  // used bytes looked at in one word
static_assert(kBlockSlots % kGroup == 0, "the walk goes by whole groups");

bool Awake(int i) { return stage.blockUsed[i] != 0 || stageRun.blockAnim[i] > 0; }

}  // namespace

int NextAwakeBlock(int from) {
    int i = from < 0 ? 0 : from;
    for (; i < kBlockSlots && i % kGroup != 0; ++i)
        if (Awake(i)) return i;
    for (; i < kBlockSlots; i += kGroup) {
        uint64_t used;
        std::memcpy(&used, &stage.blockUsed[i], sizeof used);
        if (used == 0) {
            bool shrinking = false;
            for (int k = i; k < i + kGroup; ++k) shrinking |= stageRun.blockAnim[k] > 0;
            if (!shrinking) continue;
        }
        for (int k = i; k < i + kGroup; ++k)
            if (Awake(k)) return k;
    }
    return kBlockSlots;
}
