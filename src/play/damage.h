// Paddle damage (rings and grace time) and the bomb.
#pragma once

struct DamageBombState {
    int damageTimer = 0;
    int bombState = 0;
};

extern DamageBombState damageBomb;

void UpdateDamage();
void UpdateBomb();
