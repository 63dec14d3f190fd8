// The bullet pool (placeholder until the bullet pool lands).
#include "bullets/bullets.h"

BulletPoolState bullets;

void UpdateBullets() {}
void SpawnBullet(float, float, int, int, float, float, float, int) {}
int BulletHitsPaddle(float, float, float, float) { return 0; }
void ClearBullets() {}
void FirePattern(int32_t, float, float) {}
