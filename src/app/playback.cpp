// Playing a recorded run back through the frame loop.
// SPDX-License-Identifier: MIT
#include "app/playback.h"

#include "app/shell.h"
#include "kit/kit.h"
#include "play/enter_play.h"
#include "play/play_state.h"

PlaybackResult PlayBack(const Replay& replay) {
    PlaybackResult result;
    EnterPlay(replay.source);
    StartWatching(replay);
    InputSnapshot pass;
    while (NextWatchedFrame(&pass)) {
        bool endNow = false;
        if (ProcessMessages() != 0 || !LoopPass(&endNow, &pass)) {
            result.stopped = true;
            break;
        }
        if (result.firstDifference < 0) result.firstDifference = WatchedPassDiffers();
        if (SceneId != kScenePlay) break;
    }
    // A recording that ends while play still runs was cut short; so is its playback.
    CutRecording();
    result.outcome = recorder.run.outcome;
    if (!result.stopped && result.firstDifference < 0)
        result.firstDifference = WatchedOutcomeDiffers(result.outcome);
    StopWatching();
    return result;
}
