// The play state: everything that moves in a stage except bullets.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "play/enter_play.h"
#include "stage/stage_record.h"

constexpr int kBallSlots = 256;
constexpr int kBallLaunchSlots = 250;

// A ball leaves the resting paddle up and to the left (Z) or up and to the right (X), in degrees
// (0 right, 90 down).
constexpr float kLaunchAngleLeft = 220;
constexpr float kLaunchAngleRight = 320;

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

// bombState: a bomb from the key press to the end of its sweep.
enum BombState : int {
    kBombIdle = 0,
    kBombStarting = 1,
    kBombRunning = 2,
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

// The play state by lifetime. `play` lives for the whole run: what a stage inherits from the
// stages before it (a replay stores it with the run, play/replay.h). `stageRun` lives for one
// stage: EnterPlay starts every stage with a fresh one, so nothing of an earlier stage (or of a
// test play left with Escape) leaks into the next. The impact feedback (play/feedback.h) lives
// for one stage too but starts once the stage is set up, after the fade-in.

// Lives for the whole run: kept across stages and scenes (the editor reads the mouse too).
struct PlayState {
    float paddleX = 0, paddleY = 0;
    int keyboardSteering = 0;
    int mouseX = 0, mouseY = 0, prevMouseX = 0, prevMouseY = 0;
    float backdropAngle = 0;
    int introPage = 0;
    // The bomb's orbiting pictures keep turning from bomb to bomb.
    float orbitAngle[4] = {100, 200, 300, 350};
    float orbitX[4] = {}, orbitY[4] = {};
};

extern PlayState play;

// Lives for one stage: reset by EnterPlay with one assignment. A stage's end leaves its results
// (score, class counts, damage count, source, what is left of the stage) readable until the next
// stage is entered: the recorder, the results and the progress read them after play has handed
// over.
struct StageRunState {
    // Where the stage being played came from; a clear is recorded from it.
    PlaySource source = PlaySource::Builtin(0, 0, 0);

    // The stage in play: EnterPlay's copy of the loaded record, which play spends (blocks broken,
    // triggers fired and counted, lives, bombs and balls). The loaded record stays as loaded, so
    // the editor gets its stage back untouched and a stage entered again starts the same.
    StageRecord live = {};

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
    int stageReady = 0;  // 0 while the stage fades in, 1 once it is set up
    int playPhase = kPhaseRunning;
    int lastTrigger = -1;

    // Paddle damage (play/damage.h).
    int damageState = kDamageIdle;
    int damageCount = 0;
    int damageX = 0, damageY = 0;  // paddle centre, truncated, when the damage was taken
    int ringAlpha[4] = {};         // ringAlpha[0] also counts the grace frames
    float ringScale[4] = {};       // a ring is drawn only while its scale is 0 or more

    // The bomb (play/damage.h).
    int bombState = kBombIdle;
    int bombTimer = 0;    // frames since the bomb started running
    int bombAlpha = 0;    // brightness 0..150
    float bombSlide = 0;  // y of the cut-in picture

    // The stage end (play/stage_end.h).
    int bannerY = 0;           // centre y of the sliding banner; also its rest timer
    int resultAlpha = 0;       // fade-in level of the clear / game-over picture, 0..260
    float resultAngle = 0;     // degrees, 0 down to -31.2
    int jingleWaitFrames = 0;  // frames spent waiting for the clear / game-over jingle

    // The run's tally for its result and records, never read by play itself.
    int clearFrames = 0;  // frames run unpaused from the set-up until the clear rule is met
    int bombsUsed = 0;
    uint64_t stageDigest = 0;  // StageRecordDigest of the stage as it was entered

    // Puts the stage's course back at rest as a fresh state holds it: the view at the origin, no
    // glide, phase, damage or bomb, no result picture. Called as play hands over, so that the
    // run's last digest holds a stage at rest; the outcome (score, counts, what is left of the
    // stage, the tally) stays.
    void ParkCourse();
};

extern StageRunState stageRun;

// The play scene's frame function (SceneId 3).
void RunPlay();
// The bullets' frame with play's paddle and freeze flag (the view gliding); a strike while the
// paddle is unhurt asks for damage (damageState 1).
void UpdatePlayBullets();
// A block strike's pattern, aimed at play's paddle.
void FirePatternAtPaddle(int32_t code, float x0, float y0);
