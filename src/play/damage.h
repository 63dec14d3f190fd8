// Paddle damage (rings and grace time) and the bomb.
#pragma once

// bombState: a bomb from the key press to the end of its sweep.
enum BombState : int {
    kBombIdle = 0,
    kBombStarting = 1,
    kBombRunning = 2,
};

struct DamageBombState {
    // damage (damageState and damageCount live in the play state)
    int damageX = 0, damageY = 0;  // paddle centre, truncated, when the damage was taken
    int ringAlpha[4] = {};         // ringAlpha[0] also counts the grace frames
    float ringScale[4] = {};       // a ring is drawn only while its scale is 0 or more

    // bomb
    int bombState = kBombIdle;
    int bombTimer = 0;    // frames since the bomb started running
    int bombAlpha = 0;    // brightness 0..150
    float bombSlide = 0;  // y of the cut-in picture
    // The orbiting pictures keep turning from bomb to bomb for the whole run.
    float orbitAngle[4] = {100, 200, 300, 350};
    float orbitX[4] = {}, orbitY[4] = {};
};

extern DamageBombState damageBomb;

// Once per unpaused play frame, after the paddle is drawn and before the bullets.
void UpdateDamage();
// Once per unpaused play frame, after the balls and the pause test.
void UpdateBomb();
