// The play state: everything that moves in a stage except bullets.
#pragma once

#include <cstdint>

#include "play/enter_play.h"

constexpr int kBallSlots = 256;
constexpr int kBallLaunchSlots = 250;

// Axis index of the per-axis view glide fields.
constexpr int kAxisX = 0;
constexpr int kAxisY = 1;

// playPhase: where a stage stands between running and leaving. Clear banner 1 ("clear") and
// banner 2 each slide in, rest and slide out; the phases count on by one through them.
enum PlayPhase : int {
    kPhaseClearWait = -1,  // banners gone: play goes on until Enter or no breakable block is left
    kPhaseRunning = 0,
    kPhaseClearMet = 1,  // the clear rule has just been met
    kPhaseBanner1In = 2,
    kPhaseBanner1Rest = 3,
    kPhaseBanner1Out = 4,
    kPhaseBanner2In = 5,
    kPhaseBanner2Rest = 6,
    kPhaseBanner2Out = 7,
    kPhaseClearPicture = 10,  // the clear picture fades in
    kPhaseClearShown = 11,    // it waits for the jingle, then the fade-out
    kPhaseGameOverPicture = 100,
    kPhaseGameOverShown = 101,
};

// damageState: the paddle's hurt, from the request (a bullet, a spike block) to the end of the
// grace frames.
enum DamageState : int {
    kDamageIdle = 0,
    kDamageRequested = 1,
    kDamageRings = 2,  // the rings spread from where the paddle was struck
    kDamageGrace = 3,  // the rings are gone; the paddle cannot be hurt for a while
};

// scrollStep, per axis: one glide of the view.
enum ScrollStep : int {
    kScrollArrived = -1,
    kScrollStart = 0,
    kScrollForwardFaster = 1,
    kScrollForwardSlower = 2,  // then creeping on to the next whole cell
    kScrollBackFaster = 3,
    kScrollBackSlower = 4,
};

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
    int scrollStep[2] = {};      // ScrollStep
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
    int playPhase = kPhaseRunning;
    int lastTrigger = -1;
    int damageState = kDamageIdle;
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
