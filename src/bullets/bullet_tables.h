// The tables of the bullets: how each kind moves and the pattern runs that bullet blocks fire.
// The asset generator draws the bullet blocks from them too.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "bullets/bullets.h"

enum class BulletMotion : uint8_t {
    kStraight,
    kCurve,       // turn while young, then move
    kWeave,       // side step along x on an 80-frame period
    kHoming,      // move, then re-aim at the paddle for 80 frames
    kBrake,       // slow to rest, then become an aimed shot
    kAccelerate,  // move, gain speed
    kAccelCurve,  // move, gain speed, turn while young
    kSwirl,       // move, turn by a speed-dependent rate while young, gain speed up to 7
    kGlowAccel,   // move, gain speed up to 8
    kGlowCurve,   // move, turn while young, gain slowly below base speed and fast above it
};

enum class BulletCull : uint8_t {
    kAlways,
    kNever,       // a braking bullet leaves only by turning into an aimed shot
    kAfterGrace,  // counter runs after drawing, also while frozen
    kAfterSwirl,
};

struct BulletKindInfo {
    BulletMotion motion;
    double turn;  // degrees per frame
    double gain;  // speed per frame
    float hitRadius;
    bool glows;  // drawn additively and unrotated
    BulletCull cull;
};

// Indexed by kind; row 0 is never used (the update skips kinds outside 1..17). For the swirls
// the turn is only the sign of their speed-dependent rate.
// clang-format off
inline constexpr BulletKindInfo kBulletKindTable[kBulletKinds + 1] = {
    // motion                   turn   gain  hit glows  cull
    {BulletMotion::kStraight,     0.0,   0.0,  11, false, BulletCull::kAlways},     // (unused)
    {BulletMotion::kStraight,     0.0,   0.0,  11, false, BulletCull::kAlways},     // 1
    {BulletMotion::kCurve,        1.0,   0.0,  11, false, BulletCull::kAlways},     // 2
    {BulletMotion::kCurve,       -1.0,   0.0,  11, false, BulletCull::kAlways},     // 3
    {BulletMotion::kWeave,        0.0,   0.0,  11, false, BulletCull::kAlways},     // 4
    {BulletMotion::kCurve,        1.0,   0.0,  11, false, BulletCull::kAlways},     // 5
    {BulletMotion::kCurve,        1.2,   0.0,  11, false, BulletCull::kAlways},     // 6
    {BulletMotion::kCurve,        1.4,   0.0,  11, false, BulletCull::kAlways},     // 7
    {BulletMotion::kHoming,       0.0,   0.0,  11, false, BulletCull::kAlways},     // 8
    {BulletMotion::kBrake,        0.0,   0.1,  11, false, BulletCull::kNever},      // 9
    {BulletMotion::kAccelerate,   0.0,   0.1,  11, false, BulletCull::kAfterGrace}, // 10
    {BulletMotion::kAccelCurve,  -2.0,  0.05,  11, false, BulletCull::kAlways},     // 11
    {BulletMotion::kAccelCurve,  -2.0,  0.06,  11, false, BulletCull::kAlways},     // 12
    {BulletMotion::kAccelCurve,  -2.0,  0.07,  11, false, BulletCull::kAlways},     // 13
    {BulletMotion::kSwirl,        1.0,  0.05,   9, true,  BulletCull::kAfterSwirl}, // 14
    {BulletMotion::kSwirl,       -1.0,  0.05,   9, true,  BulletCull::kAfterSwirl}, // 15
    {BulletMotion::kGlowAccel,    0.0,  0.07,   9, true,  BulletCull::kAlways},     // 16
    {BulletMotion::kGlowCurve,   -2.0,  0.07,   9, true,  BulletCull::kAlways},     // 17
};
// clang-format on

// How a run picks its directions. Degrees are turned into radians bullet by bullet; the
// aimed angle itself is handed on untouched so that the aimed shot flies exactly at the paddle.
enum class PatternAim : uint8_t {
    kFixed,     // absolute degrees: armDir + armStep*j + offset + step*i
    kAtPaddle,  // the aimed angle, as stored
    kAimed,     // degrees around the aimed angle A: A + armDir + armStep*j + offset + step*i
    kScatter,   // A + 30 sin(6i) - 15: a fixed irregular spread, the same on every firing
};

// One run of a pattern: `arms` arms of `perArm` bullets, arm j outside, bullet i inside.
// Every column is base + perArm-step * j + per-bullet step * i.
struct PatternRun {
    int16_t first, last;  // the block type codes that fire it
    int16_t imageBase;    // image = code - imageBase
    int16_t arms, perArm;
    int16_t kind, kindArm;
    PatternAim aim;
    double dir, dirArm, dirOffset, dirStep;  // degrees
    double speed, speedArm, speedStep;
    int16_t counter, counterArm, counterStep;
};

// The table's own short names for its columns.
namespace pattern_columns {
constexpr PatternAim F = PatternAim::kFixed;
constexpr PatternAim P = PatternAim::kAtPaddle;
constexpr PatternAim A = PatternAim::kAimed;
constexpr PatternAim S = PatternAim::kScatter;
constexpr double kB = BaseBulletSpeed;

// Every run whose codes hold the struck code fires, top to bottom. A run is `arm` arms of `per`
// bullets (arm j outside, bullet i inside); each column is its value plus its "+j" step times j
// plus its "+i" step times i. Directions are degrees: absolute (F), around the aimed angle (A),
// or the scatter around it (S); P runs take the aimed angle itself.
//
//   20 aimed shot        30 aimed three-way    35 aimed stream       40 four-way cross
//   45 aimed cross       50 cross of streams   55 aimed cross of streams
//   60 three arms        62 aimed three arms   64, 66 three turning arms
//   68 aimed weaving     70 double spiral      75 weaving double ring
//   90, 95 rings turning apart                 100 rings turning at three rates
//   105 homing stream    110 braking streams that re-aim
//   115 scattered burst  120 accelerating rings turning back     125 scattered weaving burst
//   127 glowing fountain 130 glowing eight-way streams           135 glowing curving streams
// clang-format off
inline constexpr PatternRun kPatternRuns[] = {
    // codes   img arm per knd  +j aim  dir    +j  off  +i spd +j   +i ctr   +j  +i
    { 20,  29,  19,  1,  1,  1,  0,  P,   0,    0,   0,  0,  4, 0, 0.0,  0,   0,  0},
    { 30,  34,  29,  1,  1,  1,  0,  P,   0,    0,   0,  0,  4, 0, 0.0,  0,   0,  0},
    { 30,  34,  29,  1,  1,  1,  0,  A,   0,    0, -10,  0,  4, 0, 0.0,  0,   0,  0},
    { 30,  34,  29,  1,  1,  1,  0,  A,   0,    0,  10,  0,  4, 0, 0.0,  0,   0,  0},
    { 35,  39,  29,  1,  5,  1,  0,  P,   0,    0,   0,  0,  3, 0, 1.0,  0,   0,  0},
    { 40,  44,  39,  4,  1,  1,  0,  F,   0,   90,   0,  0, kB, 0, 0.0,  0,   0,  0},
    { 45,  49,  39,  4,  1,  1,  0,  A,   0,   90,   0,  0, kB, 0, 0.0,  0,   0,  0},
    { 50,  54,  49,  4,  5,  1,  0,  F,   0,   90,   0,  0,  3, 0, 1.0,  0,   0,  0},
    { 55,  59,  49,  4,  5,  1,  0,  A,   0,   90,   0,  0,  3, 0, 1.0,  0,   0,  0},
    { 60,  61,  59,  3, 10,  1,  0,  F, 260, -120,   0,  2,  2, 0, 0.5,  0,   0,  0},
    { 62,  63,  59,  3, 10,  1,  0,  A,   0, -120, -10,  2,  2, 0, 0.5,  0,   0,  0},
    { 64,  65,  59,  3, 10,  2,  0,  F, 260, -120,   0,  2,  2, 0, 0.5,  0,   0,  0},
    { 66,  67,  59,  3, 10,  3,  0,  F, 260, -120,   0,  2,  2, 0, 0.5,  0,   0,  0},
    { 68,  69,  59,  1, 20,  4,  0,  P,   0,    0,   0,  0,  2, 0, 0.2,  0,   0,  5},
    { 70,  74,  69,  1, 60,  1,  0,  F,   0,    0,   0, 12,  2, 0, 0.1,  0,   0,  0},
    { 75,  79,  69,  2, 30,  4,  0,  F,   0,  360,   0, 12,  4, 0, 0.0,  0, 180,  0},
    { 90,  94,  89,  2, 15,  3, -1,  F,   0,  360,   0, 24,  4, 0, 0.0,  0,   0,  0},
    { 95,  99,  89,  2, 30,  3, -1,  F,   0,  360,   0, 12,  4, 0, 0.0,  0,   0,  0},
    {100, 104,  99,  3, 20,  5,  1,  F,   0,  360,   0, 18,  4, 1, 0.0,  0,   0,  0},
    {105, 109,  99,  1,  5,  8,  0,  P,   0,    0,   0,  0,  3, 0, 1.0,  0,   0,  0},
    {110, 114, 109,  2, 10,  9,  0,  F, 330, -120,   0,  0,  3, 0, 0.5,  0,   0,  0},
    {115, 119, 109,  1, 30,  1,  0,  S,   0,    0,   0,  0,  3, 0, 0.2,  0,   0,  0},
    {120, 124, 119,  3, 20, 11,  1,  F,   0,  360,   0, 18,  4, 1, 0.0,  0,   0,  0},
    {125, 126, 119,  1, 30,  4,  0,  S,   0,    0,   0,  0,  3, 0, 0.2,  0,   0, 12},
    {127, 129, 109,  1, 10, 14,  0,  F, 270,    0,   0,  2,  3, 0, 0.2,  0,   0,  0},
    {127, 129, 109,  1, 10, 14,  0,  F, 270,    0,   0,  2,  5, 0, 0.2,  0,   0,  0},
    {127, 129, 109,  1, 10, 15,  0,  F, 270,    0,   0, -2,  3, 0, 0.2,  0,   0,  0},
    {127, 129, 109,  1, 10, 15,  0,  F, 270,    0,   0, -2,  5, 0, 0.2,  0,   0,  0},
    {130, 134, 119,  8, 20, 16,  0,  A,   0,   45,   0,  0,  4, 0, 0.2,  0,   0,  0},
    {135, 139, 119,  8, 20, 17,  0,  A,   0,   45,   0,  0,  1, 0, 0.2,  0,   0,  0},
};
// clang-format on
}  // namespace pattern_columns
using pattern_columns::kPatternRuns;
