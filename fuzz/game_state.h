// The fuzz targets' shared set-up: the game started once on the fake kit, and the per-input
// reset of every subsystem's state (the assets stay loaded).
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <iterator>

#include "app/run_reset.h"
#include "app/shell.h"
#include "base/system_files.h"
#include "kit/fake/fake_kit.h"
#include "kit/kit.h"
#include "play/play_state.h"
#include "play/replay.h"
#include "stage/stage_record.h"
#include "tools/campaign/stage_bot.h"

namespace fuzzgame {

// Starts the game once per process: the fake kit with stand-in assets, as the tests do.
inline void StartOnce() {
    static bool started = false;
    if (started) return;
    started = true;
    fake::Reset();
    fake::K().pretendAssets = true;
    StartUp();
    // Nothing here reads the draw list; building it was most of the fake kit's time.
    fake::K().recordOutput = false;
}

// Every subsystem back to how the program starts, without loading anything again; what the
// fake kit recorded is dropped so that a long run does not grow.
inline void FreshState() {
    auto& k = fake::K();
    k.draws.clear();
    k.sounds.clear();
    k.sleeps.clear();
    k.errorBoxes.clear();
    k.chooserCalls.clear();
    k.numberCalls.clear();
    k.windowClosed = false;
    // The clock and the counters start again, as the loop's timing state does: millions of runs
    // would carry them past the largest int.
    k.clockMs = 0;
    k.presents = k.clears = 0;
    // A freed picture is never handed out again, so forgetting it answers every call the same
    // and keeps the table from growing with each stage entered.
    for (auto it = k.images.begin(); it != k.images.end();)
        it = it->second.freed ? k.images.erase(it) : std::next(it);
    // Freed sounds too (the music of every stage entered): a handle no longer loaded answers as a
    // freed one does. Kept, they grew a long run by some 100 MB a million inputs.
    for (auto it = k.freedSounds.begin(); it != k.freedSounds.end();) {
        if (!it->second) {
            ++it;
            continue;
        }
        k.soundsLoaded.erase(it->first);
        k.soundVolume.erase(it->first);
        k.soundPlaying.erase(it->first);
        it = k.freedSounds.erase(it);
    }
    fake::ReleaseAll();
    k.mouseX = k.mouseY = k.mouseButtons = 0;
    ResetRun();
    SeedRandom(fake::kStartSeed);
}

// One pass of the real loop; false when the loop would end.
inline bool Pass() {
    bool endNow = false;
    return LoopPass(&endNow) && ProcessMessages() == 0;
}

}  // namespace fuzzgame
