// Paddle damage: a lost life with its rings and grace time; the bomb: white wash, bullet clearing,
// the character's cut-in and the orbiting pictures.
#include "play/damage.h"

#include <climits>
#include <cmath>

#include "base/assets.h"
#include "base/scene.h"
#include "base/system_files.h"
#include "bullets/bullets.h"
#include "kit/kit.h"
#include "play/feedback.h"
#include "play/play_state.h"
#include "play/stage_end.h"
#include "stage/stage_record.h"

DamageBombState damageBomb;

namespace {

double Radians(double degrees) { return degrees * double(kPi) / 180.0; }

constexpr float kRingStartScale[4] = {0.0f, -0.1f, -0.25f, -0.3f};  // negative: starts later
constexpr int kRingStartAlpha[4] = {300, 360, 390, 400};
constexpr int kGraceFrames = 40;

void TakeDamage() {
    DamageBombState& d = damageBomb;
    PlaySound(SoundEffect[kSoundHurt], kPlayOnce);
    FeedbackPaddleHurt();
    play.damageState = kDamageRings;
    d.damageX = int(play.paddleX);
    d.damageY = int(play.paddleY);
    play.damageCount += 1;
    for (int k = 0; k < 4; ++k) {
        d.ringScale[k] = kRingStartScale[k];
        d.ringAlpha[k] = kRingStartAlpha[k];
    }
    if (stage.lives > INT_MIN) stage.lives -= 1;
    if (stage.lives > 0) return;
    if (play.playPhase == kPhaseRunning) {
        EnterGameOverPicture();
    } else if (play.playPhase < kPhaseRunning) {
        EnterClearPicture();  // the stage was already cleared and waits: it still counts
    }
}

void DrawRings() {
    DamageBombState& d = damageBomb;
    for (int k = 0; k < 4; ++k) {
        SetBlend(kBlendAlpha, d.ringAlpha[k]);
        if (d.ringScale[k] >= 0) {
            DrawImageRotated(d.damageX, d.damageY, d.ringScale[k], Radians(k * (5 * k + 38)),
                             EffectImage[24 + k], 1);
        }
        d.ringAlpha[k] -= 10;
        d.ringScale[k] = float(double(d.ringScale[k]) + 0.034);
    }
    SetBlend(kBlendNone, 0);
    if (d.ringAlpha[3] <= 0) {
        play.damageState = kDamageGrace;
        d.ringAlpha[0] = 0;
    }
}

}  // namespace

void UpdateDamage() {
    switch (play.damageState) {
        case kDamageIdle:
            break;
        case kDamageRequested:
            // Banners, pictures and the fade-out: a hit there is dropped.
            if (play.playPhase > kPhaseRunning) {
                play.damageState = kDamageIdle;
                break;
            }
            TakeDamage();
            break;
        case kDamageRings:
            DrawRings();
            break;
        case kDamageGrace:
            damageBomb.ringAlpha[0] += 1;
            if (damageBomb.ringAlpha[0] >= kGraceFrames) play.damageState = kDamageIdle;
            break;
        default:
            play.damageState = kDamageIdle;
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

int WashLevel() { return int(double(damageBomb.bombAlpha) / kBombAlphaMax * 255.0); }

void DrawOrbits() {
    DamageBombState& d = damageBomb;
    const int image = EffectImage[35 + Character()];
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
    DamageBombState& d = damageBomb;
    const int image = EffectImage[32 + Character()];
    double p = std::sin(Radians(double(d.bombAlpha) / kBombAlphaMax * 90.0));
    double x = p * 550 - 185;
    double y = d.bombSlide;
    if (d.bombTimer >= kShakeFrom && d.bombTimer <= kShakeTo) {
        if (d.bombTimer == 70 || d.bombTimer == 85 || d.bombTimer == 100) {
            DrawRect(0, 0, 800, 768, GetColour(0, 0, 0), 1);
            PlaySound(SoundEffect[kSoundBombFlash], kPlayOnce);
        }
        // Looks only: from the cosmetic stream, so the shake never changes how a run replays.
        int shakeY = CosmeticRandom(10);
        int shakeX = CosmeticRandom(10);
        x += shakeX - 5;
        y += shakeY - 5;
    }
    DrawImageF(float(x), float(y), image, 1);
}

void RunBomb() {
    DamageBombState& d = damageBomb;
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
    DamageBombState& d = damageBomb;
    switch (d.bombState) {
        case kBombIdle:
            if (stage.bombs > 0 && KeyHold[kKeyC] == 1) {
                stage.bombs -= 1;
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
