// The walk over every bullet slot a frame makes, one small loop in a file of its own: the fuzz
// build leaves out this file's coverage counters and sanitizer checks (fuzz/build.sh), which were
// most of a frame's bullet work there; the loop stays within the pool by construction.
// SPDX-License-Identifier: MIT
#include "bullets/bullets.h"

int ScanLiveBullets(int from) {
    if (from < 0) from = 0;
    if (from >= kBulletSlots) return kBulletSlots;
    const Bullet* b = bullets.pool + from;
    const Bullet* const end = bullets.pool + kBulletSlots;
    while (b != end && b->active != 1) ++b;
    return int(b - bullets.pool);
}
