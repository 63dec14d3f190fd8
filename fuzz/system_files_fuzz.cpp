// Fuzz target: any bytes as the two System files, as the game holds them once it has read them at
// start, used by the stage select, a stage entered from it and the options. The first 3560 bytes
// are "System\Systems.mtvn", the rest "System\SystemFile.mtvn" (shorter files fill the start).
// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz/game_state.h"

namespace {

// Moves in the stage select, one key every 15 frames so that each row is at rest again: along
// the area row, down to the regular stages, right along them and back, Enter.
int SelectKey(int frame) {
    static const int kSteps[] = {kKeyRight, kKeyLeft, kKeyDown, kKeyRight, kKeyRight, kKeyDown,
                                 kKeyRight, kKeyUp,   kKeyLeft, kKeyLeft,  kKeyEnter};
    const int n = int(sizeof kSteps / sizeof kSteps[0]);
    return frame % 15 == 14 && frame / 15 < n ? kSteps[frame / 15] : -1;
}

void RunFrames(int count, int (*keyOf)(int)) {
    for (int frame = 0; frame < count; ++frame) {
        fake::ReleaseAll();
        const int key = keyOf ? keyOf(frame) : -1;
        if (key >= 0) fake::Press(key);
        if (!fuzzgame::Pass()) return;
    }
}

int OptionsKey(int frame) {
    static const int kSteps[] = {kKeyRight, kKeyDown, kKeyRight, kKeyLeft, kKeyUp, kKeyRight};
    return frame % 4 == 0 && frame / 4 < 6 ? kSteps[frame / 4] : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool inFolder = false;
    if (!inFolder) {
        char folder[] = "/tmp/miltvan-system-fuzz-XXXXXX";
        if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
        static std::string made;
        made = folder;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        MakeFolder("System");
        // Built-in stages for the first two areas, so that the select can enter play.
        std::unique_ptr<StageRecord> empty(new StageRecord());
        ResetStageRecord(empty.get());
        empty->checkSum = ComputeCheckSum(*empty);
        for (int kind : {0, 2})
            for (int area = 0; area < 2; ++area)
                for (int n = 0; n < 10; ++n) {
                    char path[32];
                    std::snprintf(path, sizeof path, "System/%d%02d%d.mtvn", kind, area, n);
                    WriteStageFile(path, *empty);
                }
        inFolder = true;
    }
    fuzzgame::StartOnce();
    fuzzgame::FreshState();
    // As ReadSystemFiles leaves the records (a short file fills the start of its zeroed record,
    // a long one is read up to the record's size), without two files written and read for every
    // input.
    const size_t saveBytes = size < sizeof(SaveRecord) ? size : sizeof(SaveRecord);
    const size_t rest = size - saveBytes;
    std::memcpy(&save, data, saveBytes);
    std::memcpy(&catalogue, data + saveBytes, rest < sizeof catalogue ? rest : sizeof catalogue);
    ApplyFirstRunDefaults();

    SceneId = kSceneStageSelect;
    RunFrames(220, SelectKey);
    if (SceneId == kScenePlay) RunFrames(40, nullptr);
    SceneId = kSceneOptions;
    RunFrames(30, OptionsKey);
    return 0;
}
