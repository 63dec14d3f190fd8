// The play state: everything that moves in a stage except bullets.
#pragma once

#include <cstdint>

constexpr int kBallSlots = 256;
constexpr int kBallLaunchSlots = 250;

struct PlayState {
    float paddleX = 0, paddleY = 0;
    int keyboardSteering = 0;
    int mouseX = 0, mouseY = 0, prevMouseX = 0, prevMouseY = 0;
    float ballX[kBallSlots] = {}, ballY[kBallSlots] = {}, ballAngle[kBallSlots] = {};
    int ballActive[kBallSlots] = {};
    int ballsInPlay = 0;
    float viewX = 0, viewY = 0;
    uint8_t scrolling = 0;
    uint8_t paused = 0;
    uint8_t bounceSoundRequest = 0;
    float blockAnim[4096] = {};
    float blockSpin[4096] = {};
    int blocksDestroyed = 0;
    int classAtStart[3] = {};
    int classLeft[3] = {};
    int stageReady = 0;
    int playPhase = 0;
    int introPage = 0;
    int lastTrigger = -1;
    int damageState = 0;
    int damageCount = 0;
    float backdropAngle = 0;
};

extern PlayState play;

void RunPlay();
