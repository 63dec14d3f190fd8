// Impact feedback: shards and sparks when a block breaks, a flash on a struck hard block, score
// pop-ups, flashes on the paddle and soft trails behind the balls.
//
// It is for the eye only. It reads the play state and writes nothing but its own state below:
// no rule, counter, ball, bullet, stage record field or draw of the kit's random numbers depends
// on whether it is on, so a stage plays out the same with the plain look.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "play/play_state.h"

// Sized so that the feedback, with every pool full, draws in well under a millisecond on the
// software renderer (bench: play_draw_feedback_cost).
constexpr int kShardSlots = 100;
constexpr int kSparkSlots = 36;
constexpr int kFlashSlots = 20;
constexpr int kPopSlots = 16;
// With a swarm of balls only the first this many (in slot order) trail: beyond that a trail
// adds only clutter, and time.
constexpr int kTrailedBalls = 48;

struct FeedbackShard {
    float x = 0, y = 0;  // stage position, so that shards glide with the view
    float vx = 0, vy = 0;
    float spin = 0, turn = 0;  // degrees, degrees per frame
    int32_t type = 0;          // the block picture the shard is cut from
    int life = 0;              // frames left; 0 = free
};

struct FeedbackSpark {
    float x = 0, y = 0, vx = 0, vy = 0;
    int life = 0;
};

enum class FlashKind : uint8_t { HardBlock, Burst };

struct FeedbackFlash {
    FlashKind kind = FlashKind::HardBlock;
    int slot = 0;        // HardBlock: the struck block slot, drawn where the block is now
    float x = 0, y = 0;  // Burst: stage position of the broken block
    int life = 0;
};

struct FeedbackPop {
    float x = 0, y = 0;  // stage position
    int life = 0;
};

// Fixed pools, filled round-robin: a new effect takes the oldest slot when all are busy.
struct FeedbackState {
    uint32_t cosmeticRandom = 1;  // the feedback's own generator, never the kit's
    FeedbackShard shards[kShardSlots];
    FeedbackSpark sparks[kSparkSlots];
    FeedbackFlash flashes[kFlashSlots];
    FeedbackPop pops[kPopSlots];
    int nextShard = 0, nextSpark = 0, nextFlash = 0, nextPop = 0;
    int paddleCatch = 0;  // frames left of the flash when a ball came back to the paddle
    int paddleHurt = 0;   // frames left of the flash when the paddle was hit
    // Where each ball was drawn last frame; a trail needs a ball that moved since.
    float lastBallX[kBallSlots] = {}, lastBallY[kBallSlots] = {};
    uint8_t ballSeen[kBallSlots] = {};
    int trailsThisFrame = 0;
};

extern FeedbackState feedback;

// Whether the player wants the feedback (the options' plain look switches it off).
bool FeedbackOn();
// Clears every effect and seeds the cosmetic generator for a new stage.
void ResetFeedback(uint32_t seed);

// Hooks of the play code, called where the event happens; they do nothing with the plain look.
void FeedbackBlockBroken(float screenX, float screenY, int32_t type);
void FeedbackBlockStruck(int slot);
void FeedbackBallReturned();
void FeedbackPaddleHurt();

// Drawing, each once per unpaused play frame at its place in the play scene's order; each also
// ages its effects by one frame.
void DrawBlockFeedback();      // over the blocks: flashes, bursts, shards, sparks
void DrawPaddleFeedback();     // over the paddle
void DrawBallTrail(int slot);  // behind one ball, just before it is drawn
void DrawScorePops();          // over the balls and bullets
