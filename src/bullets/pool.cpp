// The bullet pool: a ring of 4096 slots that moves, hit-tests, draws and culls every live bullet.
// SPDX-License-Identifier: MIT
#include <cmath>
#include <cstring>

#include "base/assets.h"
#include "base/scene.h"
#include "base/settings.h"
#include "bullets/bullet_tables.h"
#include "bullets/bullets.h"
#include "kit/kit.h"

BulletPoolState bullets;

namespace {

// Angles turn through the single-precision pi so that stored headings come out the same on
// every machine; the arithmetic itself runs in double.
constexpr double kPiD = kPi;
constexpr double kFieldWidth = 800;
constexpr double kFieldHeight = 768;
constexpr double kSpinStep = 33;  // degrees per frame
constexpr int kHomingFrames = 80;
constexpr int kBrakeFrames = 60;
constexpr int kGraceFrames = 80;  // an aimed shot lives this long wherever it is
constexpr int kTurnFrames = 100;  // curving kinds turn while counter <= this

constexpr float kHitCore = 1.0f;  // the bullet's own share of the hit distance
constexpr int kLastBulletImage = 20;

// Most bullets fly straight for most of their life, so each slot remembers the cosine and sine
// of the heading it last moved along. The memo is keyed by the heading's exact bits, so a hit
// gives the very values cos() and sin() would.
struct HeadingMemo {
    uint32_t bits[kBulletSlots];
    double cosine[kBulletSlots];
    double sine[kBulletSlots];
    HeadingMemo() {
        for (int i = 0; i < kBulletSlots; ++i) {
            bits[i] = 0;  // +0.0f
            cosine[i] = 1.0;
            sine[i] = 0.0;
        }
    }
};
HeadingMemo headingMemo;

// The weave's side step for the counters a weaving bullet lives through, computed with the
// very expression the motion rule uses.
constexpr int kWeaveTableSize = 1024;
struct WeaveTable {
    double side[kWeaveTableSize];
    WeaveTable() {
        for (int c = 0; c < kWeaveTableSize; ++c) side[c] = std::sin(kPiD * c / 40.0);
    }
};
const WeaveTable weaveTable;

double WeaveSide(int32_t counter) {
    if (counter >= 0 && counter < kWeaveTableSize) return weaveTable.side[counter];
    return std::sin(kPiD * counter / 40.0);
}

// Counters without a limit wrap rather than overflow.
int32_t Tick(int32_t counter) { return int32_t(uint32_t(counter) + 1u); }

void Heading(int slot, float angle, double* c, double* s) {
    uint32_t bits;
    std::memcpy(&bits, &angle, sizeof bits);
    if (bits != headingMemo.bits[slot]) {
        headingMemo.bits[slot] = bits;
        headingMemo.cosine[slot] = std::cos(double(angle));
        headingMemo.sine[slot] = std::sin(double(angle));
    }
    *c = headingMemo.cosine[slot];
    *s = headingMemo.sine[slot];
}

void Move(int slot, Bullet& b) {
    double c, s;
    Heading(slot, b.angle, &c, &s);
    b.x = float(b.x + c * b.speed);
    b.y = float(b.y + s * b.speed);
}

void Turn(Bullet& b, double degrees) {
    b.angle = float((b.angle * 180.0 / kPiD + degrees) * kPiD / 180.0);
}

float AimAtPaddle(const Bullet& b, const BulletField& field) {
    return float(std::atan2(double(field.paddleY) - b.y, double(field.paddleX) - b.x));
}

// Turns during the first 101 frames (counter 0..100 before the step).
void TurnWhileYoung(Bullet& b, double degrees) {
    if (b.counter <= kTurnFrames) {
        b.counter += 1;
        Turn(b, degrees);
    }
}

void StepMotion(int slot, Bullet& b, const BulletKindInfo& k, const BulletField& field) {
    switch (k.motion) {
        case BulletMotion::kStraight:
            Move(slot, b);
            break;
        case BulletMotion::kCurve:
            TurnWhileYoung(b, k.turn);
            Move(slot, b);
            break;
        case BulletMotion::kWeave: {
            double c, s;
            Heading(slot, b.angle, &c, &s);
            b.x = float(b.x + c * b.speed + WeaveSide(b.counter) * b.speed);
            b.y = float(b.y + s * b.speed);
            b.counter = Tick(b.counter);
            break;
        }
        case BulletMotion::kHoming:
            Move(slot, b);
            if (b.counter < kHomingFrames) {
                b.angle = AimAtPaddle(b, field);
                b.counter += 1;
            }
            break;
        case BulletMotion::kBrake:
            Move(slot, b);
            if (b.speed > 0) {
                b.speed = float(b.speed - k.gain);
            } else {
                b.speed = 0;
            }
            b.counter = Tick(b.counter);
            if (b.counter >= kBrakeFrames) {
                b.speed = 0;
                b.counter = 0;
                b.kind = 10;
                b.angle = AimAtPaddle(b, field);
            }
            break;
        case BulletMotion::kAccelerate:
            Move(slot, b);
            b.speed = float(b.speed + k.gain);
            break;
        case BulletMotion::kAccelCurve:
            Move(slot, b);
            b.speed = float(b.speed + k.gain);
            TurnWhileYoung(b, k.turn);
            break;
        case BulletMotion::kSwirl:
            Move(slot, b);
            b.counter = Tick(b.counter);
            if (b.counter <= kTurnFrames) Turn(b, k.turn * (0.2 * b.speed + 1.5));
            if (b.speed <= 7) b.speed = float(b.speed + k.gain);
            break;
        case BulletMotion::kGlowAccel:
            Move(slot, b);
            if (b.speed < 8) {
                b.speed = float(b.speed + k.gain);
            } else {
                b.speed = 8;
            }
            break;
        case BulletMotion::kGlowCurve:
            Move(slot, b);
            TurnWhileYoung(b, k.turn);
            b.speed = float(b.speed + (b.speed < BaseBulletSpeed ? k.gain : 0.2));
            break;
    }
}

void Draw(const Bullet& b, const BulletKindInfo& k) {
    // The image number comes from the pattern table, but a slot is plain memory: never let it
    // index past the picture table.
    if (b.image < 1 || b.image > kLastBulletImage) return;
    const int picture = BulletImage[b.image];
    if (settings.bulletOutline) {
        // The rimmed picture in the plain one's place: one draw a bullet either way. A glowing
        // bullet is laid over the field rather than added to it, or its dark rim would vanish.
        const double turn = k.glows ? 0.0 : b.spin * kPiD / 180.0;
        DrawImageRotatedF(b.x, b.y, 1.0, turn, BulletRimImage[b.image], 1, 0);
    } else if (k.glows) {
        SetBlend(kBlendAdd, 255);
        DrawImageRotatedF(b.x, b.y, 1.0, 0.0, picture, 1, 0);
        SetBlend(kBlendNone, 0);
    } else {
        DrawImageRotatedF(b.x, b.y, 1.0, b.spin * kPiD / 180.0, picture, 1, 0);
    }
}

}  // namespace

void PrepareBulletPictures() {
    // A spinning bullet turns by 33 degrees a frame from 0, so it only ever shows 120 turns.
    constexpr int kTurns = 120;
    double angles[kTurns];
    for (int k = 0; k < kTurns; ++k) angles[k] = float(kSpinStep * k) * kPiD / 180.0;
    for (int n = 1; n <= kLastBulletImage; ++n) {
        PrepareTurns(BulletImage[n], angles, kTurns);
        // Glowing bullets (11 on) never turn.
        if (n <= 10) PrepareTurns(BulletRimImage[n], angles, kTurns);
    }
}

bool UpdateBullets(const BulletField& field) {
    bool struck = false;
    for (int slot = NextLiveBullet(0); slot < kBulletSlots; slot = NextLiveBullet(slot + 1)) {
        Bullet& b = bullets.pool[slot];
        if (b.active != 1 || b.kind < 1 || b.kind > kBulletKinds) continue;
        if (!kBulletKindTable[b.kind].glows) b.spin = float(b.spin + kSpinStep);
        if (!field.frozen) {
            StepMotion(slot, b, kBulletKindTable[b.kind], field);
            // A braking bullet may have just become an aimed shot: from here on it is one.
            const BulletKindInfo& k = kBulletKindTable[b.kind];
            if (BulletHitsPaddle(b.x, b.y, kHitCore, k.hitRadius, field.paddleX, field.paddleY))
                struck = true;
        }
        const BulletKindInfo& k = kBulletKindTable[b.kind];
        Draw(b, k);
        switch (k.cull) {
            case BulletCull::kAlways:
                CullBullet(b, kBulletCullMargin, kBulletCullMargin);
                break;
            case BulletCull::kNever:
                break;
            case BulletCull::kAfterGrace:
                b.counter = Tick(b.counter);
                if (b.counter >= kGraceFrames) CullBullet(b, kBulletCullMargin, kBulletCullMargin);
                break;
            case BulletCull::kAfterSwirl:
                if (b.counter > kTurnFrames) CullBullet(b, kBulletCullMargin, kBulletCullMargin);
                break;
        }
    }
    return struck;
}

void SpawnBullet(float x, float y, int kind, int image, float speed, float angle, float spin,
                 int counter) {
    int slot = bullets.nextBulletSlot;
    if (slot < 0 || slot >= kBulletSlots) slot = 0;
    Bullet& b = bullets.pool[slot];
    b.active = 1;
    b.kind = kind;
    b.image = image;
    b.x = x;
    b.y = y;
    b.angle = angle;
    b.speed = speed;
    b.spin = spin;
    b.counter = counter;
    bullets.nextBulletSlot = slot + 1 < kBulletSlots ? slot + 1 : 0;
}

int BulletHitsPaddle(float x, float y, float r1, float r2, float paddleX, float paddleY) {
    const float reach = float(double(r1) + r2);
    const float dx = float(double(paddleX) - x);
    const float dy = float(double(paddleY) - y);
    return double(reach) * reach > double(dx) * dx + double(dy) * dy ? 1 : 0;
}

void CullBullet(Bullet& bullet, float marginX, float marginY) {
    // Written as "not inside" so that a position that is not a number (a block placed at NaN by
    // a damaged stage file) counts as outside instead of living for ever.
    const bool inside = bullet.x >= -marginX && bullet.x <= kFieldWidth + marginX &&
                        bullet.y >= -marginY && bullet.y <= kFieldHeight + marginY;
    if (!inside) bullet.active = 0;
}

void ClearBullets() {
    for (Bullet& b : bullets.pool) b.active = 0;
}
