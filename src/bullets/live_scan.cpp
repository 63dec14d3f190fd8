// The walk of every bullet slot a frame makes, kept to one small loop in a file of its own: the
// fuzz build leaves this file's coverage counters out (fuzz/build.sh), which were most of a frame's
// bullet work there, and there is no branch in here worth a fuzzer's attention.
#include "bullets/bullets.h"

int NextLiveBullet(int from) {
    if (from < 0) from = 0;
    if (from >= kBulletSlots) return kBulletSlots;
    const Bullet* b = bullets.pool + from;
    const Bullet* const end = bullets.pool + kBulletSlots;
    while (b != end && b->active != 1) ++b;
    return int(b - bullets.pool);
}
