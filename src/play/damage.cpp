// Paddle damage and bomb (placeholder until they land).
#include "play/damage.h"

DamageBombState damageBomb;

void UpdateDamage() {}
void UpdateBomb() {}
