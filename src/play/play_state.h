// The play state: everything that moves in a stage except bullets.
#pragma once

#include <cstdint>

#include "play/enter_play.h"

constexpr int kBallSlots = 256;
constexpr int kBallLaunchSlots = 250;

// Axis index of the per-axis view glide fields.
constexpr int kAxisX = 0;
constexpr int kAxisY = 1;

struct PlayState {
    // Kept across stages.
    float paddleX = 0, paddleY = 0;
    int keyboardSteering = 0;
    int mouseX = 0, mouseY = 0, prevMouseX = 0, prevMouseY = 0;
    float backdropAngle = 0;
    int introPage = 0;
    // Where the stage being played came from (EnterPlay); a clear is recorded from it.
    PlaySource source = PlaySource::Builtin(0, 0, 0);

    // The ball pool.
    float ballX[kBallSlots] = {}, ballY[kBallSlots] = {}, ballAngle[kBallSlots] = {};
    int ballActive[kBallSlots] = {};
    int ballsInPlay = 0;

    // The view and its glide (per axis: kAxisX, kAxisY).
    float viewX = 0, viewY = 0;
    uint8_t scrolling = 0;
    int scrollStep[2] = {};      // 0 start, 1/2 forwards, 3/4 backwards, -1 arrived
    int scrollVelocity[2] = {};  // pixels moved in this frame
    int scrollDone[2] = {};      // pixels moved so far in this glide
    int scrollTarget[2] = {};    // pixels to move in this glide

    uint8_t paused = 0;
    uint8_t bounceSoundRequest = 0;

    // Per block slot: shrink of a block in place, or remaining size of a destroyed one.
    float blockAnim[4096] = {};
    // Per block slot: rotation in degrees of a destroyed block's shrinking picture.
    float blockSpin[4096] = {};

    int blocksDestroyed = 0;
    int classAtStart[3] = {};
    int classLeft[3] = {};
    int stageReady = 0;
    int playPhase = 0;
    int lastTrigger = -1;
    int damageState = 0;
    int damageCount = 0;
};

extern PlayState play;

// The play scene's frame function (SceneId 3).
void RunPlay();
// The bullets' frame with play's paddle and freeze flag (the view gliding); a strike while the
// paddle is unhurt asks for damage (damageState 1).
void UpdatePlayBullets();
// A block strike's pattern, aimed at play's paddle.
void FirePatternAtPaddle(int32_t code, float x0, float y0);
