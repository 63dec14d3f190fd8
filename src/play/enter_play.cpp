// Entering play: what every hand-over into the play scene shares.
// SPDX-License-Identifier: MIT
#include "play/enter_play.h"

#include "base/scene.h"
#include "bullets/bullets.h"
#include "kit/kit.h"
#include "play/play_state.h"
#include "play/replay.h"
#include "stage/stage_record.h"

namespace {
// The level a fade-out reaches on the frame it hands over: 0, 10, ..., 260.
constexpr int kFullVeil = 260;
}  // namespace

StageTitle playStageTitle;

void EnterPlay(const PlaySource& source, const StageTitle& title) {
    playStageTitle = title;
    // Nothing of the stage before (or of a test play left with Escape) carries over: the view
    // at the origin, no ball, no glide, the stage still to be set up once it has faded in.
    stageRun = StageRunState();
    stageRun.source = source;
    // Play spends its own copy; the loaded record stays as loaded.
    stageRun.live = stage;
    // The records know a stage by its content as loaded.
    stageRun.stageDigest = StageRecordDigest(stage);
    if (TransitionAlpha < kFullVeil) TransitionAlpha = kFullVeil;
    // Behind the full veil, where a longer frame shows nothing.
    PrepareBulletPictures();
    // Each run has a seed of its own, kept with its recording, so that it can be replayed.
    const uint32_t seed = RandomBits();
    SeedRandom(seed);
    StartRecording(source, seed);
    SceneId = kScenePlay;
}
