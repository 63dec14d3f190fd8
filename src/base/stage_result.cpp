// The stage result's formula: blocks, time saved, what is left over and the hits taken.
// SPDX-License-Identifier: MIT
#include "base/stage_result.h"

#include <algorithm>

namespace {

int32_t Counted(int32_t n) { return std::clamp<int32_t>(n, 0, kMostCounted); }

}  // namespace

StageResult ScoreStage(const StageTally& t) {
    StageResult r;
    r.blocks = Counted(t.blocksDestroyed) * kPointsPerBlock;
    const int32_t saved = kTimeBonusFrames - std::clamp<int32_t>(t.frames, 0, kTimeBonusFrames);
    r.time = saved * kPointsPerFrameSaved;
    r.lives = Counted(t.livesLeft) * kPointsPerLife;
    r.balls = Counted(t.ballsLeft) * kPointsPerBall;
    r.bombs = Counted(t.bombsLeft) * kPointsPerBomb;
    r.hits = Counted(t.hits) * kPointsPerHit;
    // The parts stay far inside 32 bits; only the sum is kept from going below nothing.
    const int64_t sum = int64_t(r.blocks) + r.time + r.lives + r.balls + r.bombs + r.hits;
    r.total = int32_t(std::max<int64_t>(sum, 0));
    return r;
}
