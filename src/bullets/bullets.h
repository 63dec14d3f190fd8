// The bullet pool and the patterns that bullet blocks fire.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

constexpr int kBulletSlots = 4096;
constexpr float BaseBulletSpeed = 5.0f;
// Motion kinds run 1..kBulletKinds; a slot holding any other kind is left alone.
constexpr int kBulletKinds = 17;
// Bullets live while their centre stays within this many pixels of the 800 x 768 field.
constexpr float kBulletCullMargin = 30.0f;

struct Bullet {
    uint8_t active;   // exactly 1 = live
    int32_t kind;     // motion rule 1..17
    int32_t image;    // BulletImage slot 1..20
    float x, y;       // centre, screen pixels
    float angle;      // heading in radians, 0 = right, pi/2 = down
    float speed;      // pixels per frame
    float spin;       // drawing rotation in degrees (kinds 1..13)
    int32_t counter;  // frames or phase, by kind
};

// Lives for the whole run: nextBulletSlot carries over from stage to stage.
struct BulletPoolState {
    Bullet pool[kBulletSlots] = {};
    int32_t nextBulletSlot = 0;
};

extern BulletPoolState bullets;

// What the bullets see of play in a frame: the paddle they aim at and strike, and whether the
// field stands still (while the view glides bullets neither move nor hurt).
struct BulletField {
    float paddleX = 0, paddleY = 0;
    bool frozen = false;
};

// Once per unpaused play frame, after UpdateDamage and before the balls: moves, hit-tests,
// draws and culls every live bullet in slot order. True when a bullet struck the paddle.
bool UpdateBullets(const BulletField& field);
// The walk behind NextLiveBullet, out of line (with every slot busy the first look inline is all
// it takes).
int ScanLiveBullets(int from);
// The first slot at or after `from` whose bullet is live (active exactly 1); kBulletSlots when
// none is.
inline int NextLiveBullet(int from) {
    if (from >= 0 && from < kBulletSlots && bullets.pool[from].active == 1) return from;
    return ScanLiveBullets(from);
}
// Writes the next ring slot, live or not, and advances the ring.
void SpawnBullet(float x, float y, int kind, int image, float speed, float angle, float spin,
                 int counter);
// 1 when a circle of radius r1 + r2 around (x, y) strictly overlaps the paddle centre.
int BulletHitsPaddle(float x, float y, float r1, float r2, float paddleX, float paddleY);
// Frees the bullet once its centre is more than the margins outside the field.
void CullBullet(Bullet& bullet, float marginX, float marginY);
// Frees every slot; the ring position stays where it is.
void ClearBullets();
// Readies every turn a spinning bullet can show, so that the first frame full of bullets is no
// slower than the next (the software renderer turns pictures ahead of drawing them).
void PrepareBulletPictures();
// Called by the ball on every block strike with the block's type code and on-screen centre,
// and the paddle centre (aimX, aimY) that aimed patterns take their aim from; codes that carry
// no pattern do nothing.
void FirePattern(int32_t code, float x0, float y0, float aimX, float aimY);
