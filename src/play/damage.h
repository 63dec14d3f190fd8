// Paddle damage (rings and grace time) and the bomb.
// SPDX-License-Identifier: MIT
#pragma once

// Once per unpaused play frame, after the paddle is drawn and before the bullets.
void UpdateDamage();
// Once per unpaused play frame, after the balls and the pause test.
void UpdateBomb();
