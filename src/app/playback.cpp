// Playing a recorded run back through the frame loop.
// SPDX-License-Identifier: MIT
#include "app/playback.h"

#include <algorithm>

#include "app/shell.h"
#include "kit/kit.h"
#include "play/enter_play.h"
#include "play/play_state.h"

PlaybackResult PlayBack(const Replay& replay) {
    PlaybackResult result;
    EnterPlay(replay.source);
    ApplyRunStart(replay);
    ReplayCursor cursor;
    StartCursor(replay, &cursor);
    InputSnapshot pass;
    while (NextFrame(replay, &cursor, &pass)) {
        bool endNow = false;
        if (ProcessMessages() != 0 || !LoopPass(&endNow, &pass)) {
            result.stopped = true;
            break;
        }
        const int32_t f = cursor.frame;
        if (f % replay.digestInterval == 0 && result.firstDifference < 0 &&
            PlayStateDigest() != replay.digests[size_t(f / replay.digestInterval - 1)])
            result.firstDifference = f;
        if (SceneId != kScenePlay) break;
    }
    // A recording that ends while play still runs was cut short; so is its playback.
    CutRecording();
    result.outcome = recorder.run.outcome;
    if (result.stopped || result.firstDifference >= 0) return result;
    const RunOutcome& want = replay.outcome;
    const RunOutcome& got = result.outcome;
    if (got.frames != want.frames)
        result.firstDifference = std::min(got.frames, want.frames);
    else if (got.finalDigest != want.finalDigest || got.cleared != want.cleared ||
             got.score != want.score)
        result.firstDifference = got.frames;
    return result;
}
