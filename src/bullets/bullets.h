// The bullet pool and the patterns that bullet blocks fire.
#pragma once

#include <cstdint>

constexpr int kBulletSlots = 4096;
constexpr float BaseBulletSpeed = 5.0f;

struct Bullet {
    uint8_t active;
    int32_t kind;
    int32_t image;
    float x, y;
    float angle;
    float speed;
    float spin;
    int32_t counter;
};

struct BulletPoolState {
    Bullet pool[kBulletSlots] = {};
    int32_t nextBulletSlot = 0;
};

extern BulletPoolState bullets;

void UpdateBullets();
void SpawnBullet(float x, float y, int kind, int image, float speed, float angle, float spin,
                 int counter);
int BulletHitsPaddle(float x, float y, float r1, float r2);
void ClearBullets();
void FirePattern(int32_t code, float x0, float y0);
