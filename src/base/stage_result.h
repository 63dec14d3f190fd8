// A cleared stage's result: its score from what the clear left and how long it took.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// What a clear leaves behind, as play counted it.
struct StageTally {
    int32_t blocksDestroyed = 0;
    int32_t frames =
        0;  // play frames from the stage's set-up to its clear rule met, pauses left out
    int32_t livesLeft = 0;
    int32_t ballsLeft = 0;  // in stock and still in play
    int32_t bombsLeft = 0;
    int32_t hits = 0;  // bullets and harmful blocks that reached the paddle
};

// The result's parts as the results screen lists them; `hits` is a deduction (0 or less).
struct StageResult {
    int32_t blocks = 0, time = 0, lives = 0, balls = 0, bombs = 0, hits = 0;
    int32_t total = 0;
};

// Points a part gives for each of its units; the README has the formula in words.
constexpr int32_t kPointsPerBlock = 100;
constexpr int32_t kTimeBonusFrames = 12000;  // 5 minutes: a clear this slow earns no time bonus
constexpr int32_t kPointsPerFrameSaved = 2;
constexpr int32_t kPointsPerLife = 1000;
constexpr int32_t kPointsPerBall = 300;
constexpr int32_t kPointsPerBomb = 500;
constexpr int32_t kPointsPerHit = -2000;
// A stage file may hold any counts; no part counts more units than this, so a hostile file
// cannot overflow the total.
constexpr int32_t kMostCounted = 9999;

StageResult ScoreStage(const StageTally& tally);
