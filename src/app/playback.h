// Playing a recorded run back through the frame loop, one recorded snapshot a pass, with the
// play state checked against the recording as it goes.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "play/replay.h"

struct PlaybackResult {
    RunOutcome outcome;            // of the playback itself
    int32_t firstDifference = -1;  // first frame at which play differs from the recording
    bool stopped = false;          // Escape or a closed window ended it early
};

// Plays `replay` on the stage now in the StageRecord (ReplayFitsStage has passed): enters play
// as the recorded run did and runs its passes through LoopPass, paced like the game. A digest
// that differs, a stage that ends at another frame or another final state sets
// firstDifference (the resolution is the digest interval, 60 frames).
PlaybackResult PlayBack(const Replay& replay);
