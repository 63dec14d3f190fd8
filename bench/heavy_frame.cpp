// The heaviest play frame, shared by the logic and the drawing benchmarks.
// SPDX-License-Identifier: MIT
#include "bench/heavy_frame.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/shell.h"
#include "base/system_files.h"
#include "bullets/bullets.h"
#include "kit/kit.h"
#include "play/feedback.h"
#include "play/play_state.h"
#include "stage/stage_record.h"

namespace {

struct Snapshot {
    StageRecord stage;
    PlayState play;
    StageRunState stageRun;
    BulletPoolState bullets;
    FeedbackState feedback;
};
std::unique_ptr<Snapshot> kept;

// A mix of the catalogue: mostly bullet blocks, some unbreakable, special and plain breakable.
int TypeFor(int i, int j) {
    const int k = (i * 7 + j * 13) % 20;
    if (k < 10) return 20 + (i * 3 + j) % 60;  // bullet blocks
    if (k < 14) return 1 + (i + j) % 9;        // unbreakable
    if (k < 16) return 150 + (i + j) % 50;     // plain breakable
    if (k < 17) return 11;
    if (k < 18) return 90 + (i + 2 * j) % 50;  // more bullet blocks
    return 80 + (i + j) % 10;                  // unbreakable
}

}  // namespace

void BuildHeavyFrame() {
    stage = StageRecord{};
    // 64 x 64 blocks on the 32-pixel grid: the 25 x 24 at the top left are in view.
    for (int j = 0; j < 64; ++j) {
        for (int i = 0; i < 64; ++i) {
            const int c = j * 64 + i;
            stage.blockUsed[c] = 1;
            stage.blockType[c] = TypeFor(i, j);
            stage.blockX[c] = float(16 + 32 * i);
            stage.blockY[c] = float(16 + 32 * j);
        }
    }
    // Neighbour flags left clear: every face counts, so every ball strikes a block each frame.
    // 256 "after" triggers in view that never answer: every ball looks at all of them.
    for (int j = 0; j < kTriggerSlots; ++j) {
        stage.triggerKind[j] = kTriggerAfter;
        stage.triggerValue[j] = 9999;
        stage.triggerX[j] = float(16 + 32 * (j % 24));
        stage.triggerY[j] = float(16 + 32 * (j / 24));
        stage.triggerRepeat[j] = 1;
    }
    stage.clearRule = kClearAll;
    stage.scrollSpeedMax = 8;
    stage.lives = 5;
    stage.bombs = 3;
    stage.ballStock = 100;

    play = PlayState();
    stageRun = StageRunState();
    stageRun.live = stage;  // as EnterPlay hands it to play
    stageRun.stageReady = 1;
    stageRun.playPhase = 0;
    play.introPage = 10;
    play.paddleX = 400;
    play.paddleY = 762;
    stageRun.lastTrigger = -1;
    // 250 balls spread over the field, each just inside a block's left face.
    for (int s = 0; s < kBallLaunchSlots; ++s) {
        const int i = s % 25, j = (s / 25) * 2 + 1;
        stageRun.ballX[s] = float(16 + 32 * i - 20 - 5);
        stageRun.ballY[s] = float(16 + 32 * j);
        stageRun.ballAngle[s] = 0;
        stageRun.ballActive[s] = 1;
    }
    stageRun.ballsInPlay = kBallLaunchSlots;
    for (int i = 0; i < kBlockSlots; ++i) {
        stageRun.classAtStart[BlockClassOf(stage.blockType[i])] += 1;
    }
    // Every bullet slot live, all kinds, spread over the field.
    bullets = BulletPoolState();
    for (int b = 0; b < kBulletSlots; ++b) {
        Bullet& u = bullets.pool[b];
        u.active = 1;
        u.kind = 1 + b % 17;
        u.image = 1 + b % 20;
        u.x = float(20 + (b * 37) % 760);
        u.y = float(20 + (b * 53) % 600);
        u.angle = float((b % 360) * 3.1415927 / 180.0);
        u.speed = 2.0f + float(b % 5);
        u.spin = float((b % 11) * 33);
        u.counter = b % 50;
    }
    // Every feedback pool busy, every ball trailing, both paddle flashes on.
    ResetFeedback(1);
    FeedbackState& f = feedback;
    for (int k = 0; k < kShardSlots; ++k) {
        FeedbackShard& s = f.shards[k];
        s.x = float(20 + (k * 61) % 760);
        s.y = float(20 + (k * 29) % 700);
        s.vx = float(k % 5) - 2;
        s.vy = -1;
        s.spin = float((k * 37) % 360);
        s.turn = 9;
        s.type = TypeFor(k % 64, k / 64);
        s.life = 18;
    }
    for (int k = 0; k < kSparkSlots; ++k) {
        f.sparks[k].x = float(30 + (k * 47) % 740);
        f.sparks[k].y = float(30 + (k * 71) % 700);
        f.sparks[k].life = 8;
    }
    for (int k = 0; k < kFlashSlots; ++k) {
        FeedbackFlash& fl = f.flashes[k];
        fl.kind = k % 2 ? FlashKind::Burst : FlashKind::HardBlock;
        fl.slot = (k % 24) + 64 * (k / 24);  // blocks in view
        fl.x = float(16 + 32 * (k % 24));
        fl.y = float(16 + 32 * (k / 24));
        fl.life = 5;
    }
    for (int k = 0; k < kPopSlots; ++k) {
        f.pops[k].x = float(40 + (k * 83) % 720);
        f.pops[k].y = float(60 + (k * 53) % 640);
        f.pops[k].life = 20;
    }
    f.paddleCatch = 6;
    f.paddleHurt = 12;
    for (int s = 0; s < kBallLaunchSlots; ++s) {
        f.lastBallX[s] = stageRun.ballX[s] - 5;
        f.lastBallY[s] = stageRun.ballY[s];
        f.ballSeen[s] = 1;
    }
    SceneId = kScenePlay;
    TransitionAlpha = 0;
}

void KeepHeavyFrame() {
    if (!kept) kept = std::make_unique<Snapshot>();
    kept->stage = stage;
    kept->play = play;
    kept->stageRun = stageRun;
    kept->bullets = bullets;
    kept->feedback = feedback;
}

void RestoreHeavyFrame() {
    stage = kept->stage;
    play = kept->play;
    stageRun = kept->stageRun;
    bullets = kept->bullets;
    feedback = kept->feedback;
}

double MedianMs(std::vector<double> times) {
    if (times.empty()) return 0;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void PrintFigure(const char* name, double medianMs) {
    std::printf("%s median_ms=%.3f budget_ratio=%.3f\n", name, medianMs, medianMs / 25.0);
    std::fflush(stdout);
}
