// Impact feedback: what the player sees when something is hit, drawn from fixed pools with the
// feedback's own random numbers.
// SPDX-License-Identifier: MIT
#include "play/feedback.h"

#include <cmath>

#include "base/assets.h"
#include "base/scene.h"
#include "base/system_files.h"
#include "kit/kit.h"
#include "stage/stage_record.h"

FeedbackState feedback;

namespace {

constexpr int kShardLife = 26;
constexpr int kShardsPerBreak = 5;
constexpr int kSparkLife = 12;
constexpr int kSparksPerBreak = 3;
constexpr int kHardFlashLife = 6;
constexpr int kBurstLife = 9;
constexpr int kPopLife = 28;
constexpr int kCatchLife = 8;
constexpr int kHurtLife = 18;
// Shards are small copies of their block; a few fixed scales keep the kit's turned copies few.
constexpr double kShardScale = 0.28;
constexpr int kShardTurnSteps = 32;

double Radians(double degrees) { return degrees * double(kPi) / 180.0; }

// xorshift32: cosmetic only, so its sequence may change freely between versions.
uint32_t NextCosmetic() {
    uint32_t x = feedback.cosmeticRandom;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    feedback.cosmeticRandom = x;
    return x;
}
// A real number from lo to hi.
float Between(double lo, double hi) {
    return float(lo + (hi - lo) * double(NextCosmetic() & 0xffff) / 65535.0);
}

template <typename T, int N>
T& Take(T (&pool)[N], int* next) {
    T& slot = pool[*next];
    *next = (*next + 1) % N;
    return slot;
}

bool OnField(double x, double y, double margin) {
    return x > -margin && x < 800 + margin && y > -margin && y < 768 + margin;
}

int Picture(int32_t type) { return (type >= 0 && type < kBlockTypes) ? BlockImage[type] : -1; }

// Levels fall off with the square of the remaining life, which reads as a quick flash that
// lingers softly.
int Fade(int life, int full, int top) {
    const double t = double(life) / full;
    return int(top * t * t);
}

void DrawFlashes() {
    SetBlend(kBlendAlpha, 255);
    for (FeedbackFlash& f : feedback.flashes) {
        if (f.life <= 0) continue;
        if (f.kind == FlashKind::HardBlock) {
            const int i = f.slot;
            const float sx = stageRun.live.blockX[i] + stageRun.viewX,
                        sy = stageRun.live.blockY[i] + stageRun.viewY;
            // The block may be gone by now (a damaged file can reuse a slot): then nothing shows.
            if (stageRun.live.blockUsed[i] == 1 && OnField(sx, sy, 16)) {
                SetBlend(kBlendAlpha, Fade(f.life, kHardFlashLife, 220));
                DrawImageRotatedF(sx, sy, 1.0, 0.0, FeedbackImage[kFeedbackBlockFlash], 1);
            }
        } else {
            const float sx = f.x + stageRun.viewX, sy = f.y + stageRun.viewY;
            const double grown = 1.0 - double(f.life) / kBurstLife;
            SetBlend(kBlendAlpha, Fade(f.life, kBurstLife, 230));
            // It grows and turns a little: the turn also lets the kit keep turned copies of it
            // (one per frame of its life) instead of scaling it anew every time.
            DrawImageRotatedF(sx, sy, 0.5 + 0.5 * grown, 0.5 * grown + 0.1,
                              FeedbackImage[kFeedbackBurst], 1);
        }
        f.life -= 1;
    }
    SetBlend(kBlendNone, 0);
}

void DrawShards() {
    for (FeedbackShard& s : feedback.shards) {
        if (s.life <= 0) continue;
        const float sx = s.x + stageRun.viewX, sy = s.y + stageRun.viewY;
        if (OnField(sx, sy, 12)) {
            SetBlend(kBlendAlpha,
                     s.life >= kShardLife / 2 ? 255 : Fade(s.life, kShardLife / 2, 255));
            const double turn =
                std::floor(s.spin / (360.0 / kShardTurnSteps)) * (360.0 / kShardTurnSteps);
            DrawImageRotatedF(sx, sy, kShardScale, Radians(turn), Picture(s.type), 1);
        }
        s.x += s.vx;
        s.y += s.vy;
        s.vy = float(s.vy + 0.28);  // they fall away from the field's top
        s.vx = float(s.vx * 0.97);
        s.spin = float(std::fmod(s.spin + s.turn + 360.0, 360.0));
        s.life -= 1;
    }
    SetBlend(kBlendAlpha, 255);
    for (FeedbackSpark& p : feedback.sparks) {
        if (p.life <= 0) continue;
        const float sx = p.x + stageRun.viewX, sy = p.y + stageRun.viewY;
        if (OnField(sx, sy, 8)) {
            SetBlend(kBlendAlpha, Fade(p.life, kSparkLife, 255));
            DrawImageRotatedF(sx, sy, 1.0, 0.0, FeedbackImage[kFeedbackSpark], 1);
        }
        p.x += p.vx;
        p.y += p.vy;
        p.vx = float(p.vx * 0.9);
        p.vy = float(p.vy * 0.9);
        p.life -= 1;
    }
    SetBlend(kBlendNone, 0);
}

}  // namespace

bool FeedbackOn() { return save.plainLook != 1; }

void ResetFeedback(uint32_t seed) {
    feedback = FeedbackState();
    feedback.cosmeticRandom = seed != 0 ? seed : 0x2545f491u;
}

void FeedbackBlockBroken(float screenX, float screenY, int32_t type) {
    if (!FeedbackOn()) return;
    const float x = screenX - stageRun.viewX, y = screenY - stageRun.viewY;
    for (int k = 0; k < kShardsPerBreak; ++k) {
        FeedbackShard& s = Take(feedback.shards, &feedback.nextShard);
        const double a = Radians(k * (360.0 / kShardsPerBreak) + Between(-25, 25));
        const double speed = Between(1.4, 3.6);
        s.x = float(x + std::cos(a) * 6);
        s.y = float(y + std::sin(a) * 6);
        s.vx = float(std::cos(a) * speed);
        s.vy = float(std::sin(a) * speed - 1.6);
        s.spin = Between(0, 360);
        s.turn = Between(-18, 18);
        s.type = type;
        s.life = kShardLife - int(NextCosmetic() % 6);
    }
    for (int k = 0; k < kSparksPerBreak; ++k) {
        FeedbackSpark& p = Take(feedback.sparks, &feedback.nextSpark);
        const double a = Radians(Between(0, 360));
        const double speed = Between(3, 7);
        p.x = x;
        p.y = y;
        p.vx = float(std::cos(a) * speed);
        p.vy = float(std::sin(a) * speed);
        p.life = kSparkLife - int(NextCosmetic() % 4);
    }
    FeedbackFlash& f = Take(feedback.flashes, &feedback.nextFlash);
    f.kind = FlashKind::Burst;
    f.x = x;
    f.y = y;
    f.life = kBurstLife;
    FeedbackPop& pop = Take(feedback.pops, &feedback.nextPop);
    pop.x = x;
    pop.y = y - 8;
    pop.life = kPopLife;
}

void FeedbackBlockStruck(int slot) {
    if (!FeedbackOn() || slot < 0 || slot >= kBlockSlots) return;
    // A block struck again while it still glows starts its flash over instead of taking a slot.
    for (FeedbackFlash& f : feedback.flashes) {
        if (f.life > 0 && f.kind == FlashKind::HardBlock && f.slot == slot) {
            f.life = kHardFlashLife;
            return;
        }
    }
    FeedbackFlash& f = Take(feedback.flashes, &feedback.nextFlash);
    f.kind = FlashKind::HardBlock;
    f.slot = slot;
    f.life = kHardFlashLife;
}

void FeedbackBallReturned() {
    if (FeedbackOn()) feedback.paddleCatch = kCatchLife;
}

void FeedbackPaddleHurt() {
    if (FeedbackOn()) feedback.paddleHurt = kHurtLife;
}

void DrawBlockFeedback() {
    if (!FeedbackOn()) return;
    DrawFlashes();
    DrawShards();
}

void DrawPaddleFeedback() {
    if (!FeedbackOn()) return;
    FeedbackState& f = feedback;
    if (f.paddleCatch > 0) {
        SetBlend(kBlendAlpha, Fade(f.paddleCatch, kCatchLife, 255));
        DrawImageRotatedF(play.paddleX, play.paddleY, 1.0, 0.0, FeedbackImage[kFeedbackPaddleCatch],
                          1);
        f.paddleCatch -= 1;
    }
    if (f.paddleHurt > 0) {
        // Two quick pulses, so that a hit reads differently from a catch.
        const int level = (f.paddleHurt / 3) % 2 == 0 ? 255 : 120;
        SetBlend(kBlendAlpha, level * f.paddleHurt / kHurtLife);
        DrawImageRotatedF(play.paddleX, play.paddleY, 1.0, 0.0, FeedbackImage[kFeedbackPaddleHurt],
                          1);
        f.paddleHurt -= 1;
    }
    SetBlend(kBlendNone, 0);
}

void DrawBallTrail(int slot) {
    if (!FeedbackOn() || slot < 0 || slot >= kBallSlots) return;
    FeedbackState& f = feedback;
    const float x = stageRun.ballX[slot], y = stageRun.ballY[slot];
    if (f.ballSeen[slot]) {
        const double dx = double(x) - f.lastBallX[slot], dy = double(y) - f.lastBallY[slot];
        const double moved = std::sqrt(dx * dx + dy * dy);
        // A ball hangs still in a glide, which only carries it along, and a new ball has nothing
        // behind it yet; a jump is a ball put somewhere new.
        if (!stageRun.scrolling && moved > 0.5 && moved < 40 && std::isfinite(moved) &&
            OnField(x, y, 20) && f.trailsThisFrame < kTrailedBalls) {
            f.trailsThisFrame += 1;
            SetBlend(kBlendAlpha, 150);
            // The trail's picture points right with the ball at its right end.
            const double back = 11.0 / moved;
            DrawImageRotatedF(float(x - dx * back), float(y - dy * back), 1.0, std::atan2(dy, dx),
                              FeedbackImage[kFeedbackTrail], 1);
            SetBlend(kBlendNone, 0);
        }
    }
    f.lastBallX[slot] = x;
    f.lastBallY[slot] = y;
    f.ballSeen[slot] = 1;
}

void DrawScorePops() {
    if (!FeedbackOn()) return;
    feedback.trailsThisFrame = 0;  // the balls of this frame are all drawn
    // A slot left since last frame forgets its ball, so a new ball there starts without a trail.
    for (int s = 0; s < kBallSlots; ++s)
        if (stageRun.ballActive[s] <= 0) feedback.ballSeen[s] = 0;
    for (FeedbackPop& p : feedback.pops) {
        if (p.life <= 0) continue;
        const double age = kPopLife - p.life;
        const float sx = p.x + stageRun.viewX, sy = float(p.y + stageRun.viewY - age * 0.9);
        if (OnField(sx, sy, 20)) {
            SetBlend(kBlendAlpha, p.life > kPopLife / 2 ? 255 : Fade(p.life, kPopLife / 2, 255));
            DrawImageRotatedF(sx, sy, 1.0, 0.0, FeedbackImage[kFeedbackPop], 1);
        }
        p.life -= 1;
    }
    SetBlend(kBlendNone, 0);
}
