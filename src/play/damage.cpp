// Paddle damage: a lost life with its rings and grace time; the bomb: white wash, bullet clearing,
// the character's cut-in and the orbiting pictures.
// SPDX-License-Identifier: MIT
#include "play/damage.h"

#include <climits>
#include <cmath>

#include "base/assets.h"
#include "base/scene.h"
#include "base/settings.h"
#include "base/system_files.h"
#include "bullets/bullets.h"
#include "kit/kit.h"
#include "play/feedback.h"
#include "play/play_state.h"
#include "play/stage_end.h"
#include "stage/stage_record.h"

namespace {

double Radians(double degrees) { return degrees * double(kPi) / 180.0; }

constexpr float kRingStartScale[4] = {0.0f, -0.1f, -0.25f, -0.3f};  // negative: starts later
constexpr int kRingStartAlpha[4] = {300, 360, 390, 400};
constexpr int kGraceFrames = 40;

void TakeDamage() {
    PlaySound(SoundEffect[kSoundHurt], kPlayOnce);
    FeedbackPaddleHurt();
    stageRun.damageState = kDamageRings;
    stageRun.damageX = int(play.paddleX);
    stageRun.damageY = int(play.paddleY);
    stageRun.damageCount += 1;
    for (int k = 0; k < 4; ++k) {
        stageRun.ringScale[k] = kRingStartScale[k];
        stageRun.ringAlpha[k] = kRingStartAlpha[k];
    }
    if (stageRun.live.lives > INT_MIN) stageRun.live.lives -= 1;
    if (stageRun.live.lives > 0) return;
    if (stageRun.playPhase == kPhaseRunning) {
        EnterGameOverPicture();
    } else if (stageRun.playPhase < kPhaseRunning) {
        EnterClearPicture();  // the stage was already cleared and waits: it still counts
    }
}

void DrawRings() {
    for (int k = 0; k < 4; ++k) {
        SetBlend(kBlendAlpha, stageRun.ringAlpha[k]);
        if (stageRun.ringScale[k] >= 0) {
            DrawImageRotated(stageRun.damageX, stageRun.damageY, stageRun.ringScale[k],
                             Radians(k * (5 * k + 38)), EffectImage[kEffectDamageRing + k], 1);
        }
        stageRun.ringAlpha[k] -= 10;
        stageRun.ringScale[k] = float(double(stageRun.ringScale[k]) + 0.034);
    }
    SetBlend(kBlendNone, 0);
    if (stageRun.ringAlpha[3] <= 0) {
        stageRun.damageState = kDamageGrace;
        stageRun.ringAlpha[0] = 0;
    }
}

}  // namespace

void UpdateDamage() {
    switch (stageRun.damageState) {
        case kDamageIdle:
            break;
        case kDamageRequested:
            // Banners, pictures and the fade-out: a hit there is dropped.
            if (stageRun.playPhase > kPhaseRunning) {
                stageRun.damageState = kDamageIdle;
                break;
            }
            TakeDamage();
            break;
        case kDamageRings:
            DrawRings();
            break;
        case kDamageGrace:
            stageRun.ringAlpha[0] += 1;
            if (stageRun.ringAlpha[0] >= kGraceFrames) stageRun.damageState = kDamageIdle;
            break;
        default:
            stageRun.damageState = kDamageIdle;
            break;
    }
}

// ---- bomb ----

namespace {

constexpr int kBombAlphaMax = 150;
constexpr int kBombRiseUntil = 100;    // the wash brightens only before this frame
constexpr int kBombFadeFrom = 130;     // and fades from this frame on
constexpr int kBombClearsUntil = 130;  // bullets are cleared up to this frame
constexpr int kShakeFrom = 70, kShakeTo = 145;
constexpr float kBombSlideStart = 170;

// The four orbiting pictures: ellipse radii and centre, and the turn per frame in degrees.
struct OrbitPath {
    double radiusX, centreX, radiusY, centreY, step;
};
// clang-format off
constexpr OrbitPath kOrbits[4] = {
//   radius x  centre x  radius y  centre y  step
    { 80,      300,      120,      240,      4.1},
    {120,      500,       70,      310,      7.2},
    {160,      112,      200,      380,      3.2},
    {200,      600,      180,      140,      5.4},
};
// clang-format on

// The character picks the cut-in and the orbiting pictures; a value outside the three
// characters (a damaged save record) falls back to the first.
int Character() { return (save.character >= 0 && save.character <= 2) ? save.character : 0; }

int WashLevel() { return int(double(stageRun.bombAlpha) / kBombAlphaMax * 255.0); }

void DrawOrbits() {
    PlayState& d = play;
    const int image = EffectImage[kEffectBombOrbit + Character()];
    for (int k = 0; k < 4; ++k) {
        double angle = d.orbitAngle[k];
        DrawImageRotatedF(d.orbitX[k], d.orbitY[k], std::sin(Radians(angle)) * 0.5 + (2 - 0.1 * k),
                          Radians(angle), image, 1);
        if (d.orbitAngle[k] >= 360) d.orbitAngle[k] = float(angle - 360);
    }
    for (int k = 0; k < 4; ++k) {
        const OrbitPath& path = kOrbits[k];
        double a = Radians(d.orbitAngle[k]);
        d.orbitX[k] = float(std::cos(a) * path.radiusX + path.centreX);
        d.orbitY[k] = float(std::sin(a) * path.radiusY + path.centreY);
        d.orbitAngle[k] = float(double(d.orbitAngle[k]) + path.step);
    }
}

void DrawCutIn() {
    StageRunState& d = stageRun;
    const int image = EffectImage[kEffectCharacter + Character()];
    double p = std::sin(Radians(double(d.bombAlpha) / kBombAlphaMax * 90.0));
    double x = p * 550 - 185;
    double y = d.bombSlide;
    if (d.bombTimer >= kShakeFrom && d.bombTimer <= kShakeTo) {
        if (d.bombTimer == 70 || d.bombTimer == 85 || d.bombTimer == 100) {
            // A player who asked for less flashing hears the strikes without the dark flashes.
            if (!settings.reduceFlashing) DrawRect(0, 0, 800, 768, GetColour(0, 0, 0), 1);
            PlaySound(SoundEffect[kSoundBombFlash], kPlayOnce);
        }
        // Looks only: from the cosmetic stream, so the shake never changes how a run replays.
        if (!settings.reduceFlashing) {
            int shakeY = CosmeticRandom(10);
            int shakeX = CosmeticRandom(10);
            x += shakeX - 5;
            y += shakeY - 5;
        }
    }
    DrawImageF(float(x), float(y), image, 1);
}

void RunBomb() {
    StageRunState& d = stageRun;
    if (d.bombTimer <= kBombClearsUntil) {
        for (Bullet& b : bullets.pool)
            if (b.active == 1) b.active = 0;
    }
    SetBlend(kBlendAlpha, d.bombAlpha);
    DrawRect(0, 0, 800, 768, GetColour(255, 255, 255), 1);
    SetBlend(kBlendAdd, WashLevel());
    DrawOrbits();
    if (d.bombAlpha < kBombAlphaMax && d.bombTimer < kBombRiseUntil) {
        d.bombAlpha += 2;
    } else if (d.bombTimer >= kBombFadeFrom && d.bombAlpha > 0) {
        d.bombAlpha -= 2;
        if (d.bombAlpha <= 0) d.bombState = kBombIdle;
    }
    d.bombTimer += 1;
    d.bombSlide = float(double(d.bombSlide) - 1);
    SetBlend(kBlendAlpha, WashLevel());
    DrawCutIn();
    SetBlend(kBlendNone, 0);
}

}  // namespace

void UpdateBomb() {
    StageRunState& d = stageRun;
    switch (d.bombState) {
        case kBombIdle:
            if (stageRun.live.bombs > 0 && KeyHold[kKeyC] == 1) {
                stageRun.live.bombs -= 1;
                if (stageRun.bombsUsed < INT_MAX) stageRun.bombsUsed += 1;
                d.bombState = kBombStarting;
            }
            break;
        case kBombStarting:
            d.bombSlide = kBombSlideStart;
            d.bombAlpha = 0;
            d.bombTimer = 0;
            d.bombState = kBombRunning;
            PlaySound(SoundEffect[kSoundBomb], kPlayOnce);
            break;
        case kBombRunning:
            RunBomb();
            break;
        default:
            d.bombState = kBombIdle;
            break;
    }
}
