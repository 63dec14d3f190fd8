// The bullet patterns that bullet blocks fire when a ball strikes them.
#include <cmath>
#include <cstdint>

#include "base/assets.h"
#include "base/scene.h"
#include "bullets/bullets.h"
#include "kit/kit.h"

namespace {

constexpr double kPiD = kPi;

// How a run picks its directions. Degrees are turned into radians bullet by bullet; the
// aimed angle itself is handed on untouched so that the aimed shot flies exactly at the paddle.
enum class Aim : uint8_t {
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
    Aim aim;
    double dir, dirArm, dirOffset, dirStep;  // degrees
    double speed, speedArm, speedStep;
    int16_t counter, counterArm, counterStep;
};

constexpr Aim F = Aim::kFixed;
constexpr Aim P = Aim::kAtPaddle;
constexpr Aim A = Aim::kAimed;
constexpr Aim S = Aim::kScatter;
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
const PatternRun kPatternRuns[] = {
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

bool Fires(const PatternRun& run, int32_t code) { return code >= run.first && code <= run.last; }

float Radians(double degrees) { return float(degrees * kPiD / 180.0); }

void FireRun(const PatternRun& run, int32_t code, float x0, float y0, float aimed,
             double aimedDegrees) {
    const int image = code - run.imageBase;
    for (int j = 0; j < run.arms; ++j) {
        const double armDir = run.dir + run.dirArm * j;
        for (int i = 0; i < run.perArm; ++i) {
            float angle = aimed;
            switch (run.aim) {
                case Aim::kFixed:
                    angle = Radians(armDir + run.dirOffset + run.dirStep * i);
                    break;
                case Aim::kAtPaddle:
                    break;
                case Aim::kAimed:
                    angle = Radians(aimedDegrees + armDir + run.dirOffset + run.dirStep * i);
                    break;
                case Aim::kScatter:
                    angle = Radians(aimedDegrees + 30 * std::sin(6.0 * i) - 15);
                    break;
            }
            const float speed = float(run.speed + run.speedArm * j + run.speedStep * i);
            const int kind = run.kind + run.kindArm * j;
            const int counter = run.counter + run.counterArm * j + run.counterStep * i;
            SpawnBullet(x0, y0, kind, image, speed, angle, 0.0f, counter);
        }
    }
}

}  // namespace

void FirePattern(int32_t code, float x0, float y0, float aimX, float aimY) {
    bool any = false;
    for (const PatternRun& run : kPatternRuns) any = any || Fires(run, code);
    if (!any) return;

    PlaySound(SoundEffect[kSoundFire], kPlayOnce, 1);

    // The aim is taken once, from where the paddle is at the moment of the strike.
    const float dx = float(double(aimX) - x0);
    const float dy = float(double(aimY) - y0);
    const float aimed = float(std::atan2(double(dy), double(dx)));
    const double aimedDegrees = aimed * 180.0 / kPiD;
    for (const PatternRun& run : kPatternRuns) {
        if (Fires(run, code)) FireRun(run, code, x0, y0, aimed, aimedDegrees);
    }
}
