// The bullet patterns that bullet blocks fire when a ball strikes them.
// SPDX-License-Identifier: MIT
#include <cmath>
#include <cstdint>

#include "base/assets.h"
#include "base/scene.h"
#include "bullets/bullet_tables.h"
#include "bullets/bullets.h"
#include "kit/kit.h"

namespace {

// Widened from kPi so that every degree conversion here runs in double, with the same pi the pool
// turns headings through.
constexpr double kPiD = kPi;

// A run covers an inclusive range of codes; one code can fall in several runs, and each of them
// fires.
bool Fires(const PatternRun& run, int32_t code) { return code >= run.first && code <= run.last; }

float Radians(double degrees) { return float(degrees * kPiD / 180.0); }

// Spawns arms × perArm bullets from the strike point. Arm j offsets direction, speed, kind and
// counter by the per-arm steps, and bullet i by the per-bullet steps. For example, dir 0, dirArm
// 90, four arms of one bullet give headings 0, 90, 180 and 270 degrees.
void FireRun(const PatternRun& run, int32_t code, float x0, float y0, float aimed,
             double aimedDegrees) {
    const int image = code - run.imageBase;
    for (int j = 0; j < run.arms; ++j) {
        const double armDir = run.dir + run.dirArm * j;
        for (int i = 0; i < run.perArm; ++i) {
            float angle = aimed;
            switch (run.aim) {
                case PatternAim::kFixed:
                    angle = Radians(armDir + run.dirOffset + run.dirStep * i);
                    break;
                // Every bullet of this run flies straight at the paddle; the run's direction
                // fields are ignored.
                case PatternAim::kAtPaddle:
                    break;
                case PatternAim::kAimed:
                    angle = Radians(aimedDegrees + armDir + run.dirOffset + run.dirStep * i);
                    break;
                case PatternAim::kScatter:
                    // The sine keeps each bullet within 30 degrees of aim − 15, so headings span
                    // aim − 45 to aim + 15 degrees. Bullet 0 flies at aim − 15.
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
    // Checked first so that the fire sound plays once per strike, and only when some run fires.
    for (const PatternRun& run : kPatternRuns) any = any || Fires(run, code);
    if (!any) return;

    PlaySound(SoundEffect[kSoundFire], kPlayOnce, 1);

    // The aim is taken once, from where the paddle is at the moment of the strike.
    const float dx = float(double(aimX) - x0);
    const float dy = float(double(aimY) - y0);
    // With the paddle exactly on the strike point, atan2(0, 0) gives 0, so aimed shots head right.
    const float aimed = float(std::atan2(double(dy), double(dx)));
    const double aimedDegrees = aimed * 180.0 / kPiD;
    for (const PatternRun& run : kPatternRuns) {
        if (Fires(run, code)) FireRun(run, code, x0, y0, aimed, aimedDegrees);
    }
}
