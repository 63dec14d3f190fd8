// Scroll triggers and the view glide: firing, the kind-1 in-view test, the two-axis glide and
// the balls it carries.
// SPDX-License-Identifier: MIT
#include "play/scroll.h"

#include <climits>
#include <cmath>

#include "base/assets.h"
#include "kit/kit.h"
#include "play/play_state.h"
#include "stage/stage_record.h"

namespace {

// A glide target far beyond any stage would run for days and overflow the distance counters;
// half the integer range keeps every sum in range and is still far beyond the editor's 9999
// cells.
constexpr double kTargetLimit = 1 << 30;

// Returns the pixel distance from the current view offset to the offset of `cells` whole 32-pixel
// cells, truncated toward zero. For example, cells 3 and view 40.5 give 96 − 40.5 = 55.5, which
// becomes 55. A NaN gives 0, so that axis goes straight to arrived.
int GlideTarget(int32_t cells, float view) {
    double t = std::trunc(32.0 * double(cells) - double(view));
    if (!(t == t)) return 0;  // a view offset that is no number
    if (t > kTargetLimit) t = kTargetLimit;
    if (t < -kTargetLimit) t = -kTargetLimit;
    return int(t);
}

// The balls are shifted by the same whole-pixel amount as the view, in the same frame. The sum is
// formed in double before it is narrowed back to float.
void MoveAxis(int axis, int v) {
    if (axis == kAxisX) {
        ShiftBalls(v, 0);
        stageRun.viewX = float(double(stageRun.viewX) + v);
    } else {
        ShiftBalls(0, v);
        stageRun.viewY = float(double(stageRun.viewY) + v);
    }
}

// A negative distance works too, because a negative remainder is never 0 unless the distance is a
// multiple of 32.
bool WholeCells(int distance) { return distance % 32 == 0; }

// Runs one frame of one axis's glide. The speed rises by 1 a frame up to m, then falls by 1 a
// frame to 1. It then creeps at 1 until the distance covered is a whole number of cells. The glide
// therefore stops on a cell boundary, which is not always the target.
void StepAxis(int axis, int m) {
    int& step = stageRun.scrollStep[axis];
    int& v = stageRun.scrollVelocity[axis];
    int& done = stageRun.scrollDone[axis];
    const int target = stageRun.scrollTarget[axis];
    switch (step) {
        case kScrollStart:
            v = 0;
            done = 0;
            step = target > 0 ? kScrollForwardFaster
                              : (target < 0 ? kScrollBackFaster : kScrollArrived);
            break;
        case kScrollForwardFaster:  // speeding up forwards
            if (v < m) v += 1;
            done += v;
            MoveAxis(axis, v);
            // The window is 41 pixels wide and the speed never exceeds 8, so it cannot be jumped
            // over. Example with target 100 and m 8: the distance reaches 60 on the eleventh
            // frame, then slows to 88 and creeps, and the glide stops at 96.
            if (target - 40 <= done && done <= target) step = kScrollForwardSlower;
            break;
        case kScrollForwardSlower:  // slowing forwards, then creeping to the next whole cell
            if (v >= 2) {
                v -= 1;
            } else if (WholeCells(done + v)) {
                step = kScrollArrived;
            }
            done += v;
            MoveAxis(axis, v);
            break;
        case kScrollBackFaster:  // speeding up backwards
            if (v > -m) v -= 1;
            done += v;
            MoveAxis(axis, v);
            // This is the mirror of the forward window, with negative distances and speeds.
            if (target <= done && done <= target + 40) step = kScrollBackSlower;
            break;
        case kScrollBackSlower:  // slowing backwards
            if (v < -1) {
                v += 1;
            } else if (WholeCells(done + v)) {
                step = kScrollArrived;
            }
            done += v;
            MoveAxis(axis, v);
            break;
        default:
            break;  // -1: arrived
    }
}

}  // namespace

// Clamps the stored value into 1..8, so 0 gives 1 and 12 gives 8.
int GlideSpeedMax(int stored) {
    if (stored < 1) return 1;
    if (stored > 8) return 8;
    return stored;
}

// A non-repeating trigger is spent here. A view trigger turns free, so CheckViewTriggers no longer
// matches it, and a touch trigger has its kind negated. The targets are measured from the view as
// it is now. The steps are not reset here, so firing during a glide changes the targets of phases
// already under way.
void FireTrigger(int j) {
    if (j < 0 || j >= kTriggerSlots) return;
    stageRun.scrolling = 1;
    stageRun.lastTrigger = j;
    if (stageRun.live.triggerRepeat[j] == 0) {
        int32_t& kind = stageRun.live.triggerKind[j];
        if (kind == kTriggerView)
            kind = kTriggerFree;
        else if (IsTouchTrigger(kind))
            kind = -kind;
    }
    stageRun.scrollTarget[kAxisX] = GlideTarget(stageRun.live.triggerScrollX[j], stageRun.viewX);
    stageRun.scrollTarget[kAxisY] = GlideTarget(stageRun.live.triggerScrollY[j], stageRun.viewY);
    PlaySound(SoundEffect[kSoundGlide], kPlayOnce);
}

// The test box reaches 16 pixels past each edge of the 800 by 768 area. At most one trigger fires
// per frame, the lowest matching slot.
void CheckViewTriggers(int drawnClass0) {
    if (drawnClass0 != 0) return;
    for (int j = 0; j < kTriggerSlots; ++j) {
        float wx = stageRun.live.triggerX[j] + stageRun.viewX;
        float wy = stageRun.live.triggerY[j] + stageRun.viewY;
        if (-16 < wx && wx < 816 && -16 < wy && wy < 784 &&
            stageRun.live.triggerKind[j] == kTriggerView) {
            FireTrigger(j);
            return;
        }
    }
}

// Both axes share one speed cap. Once both have arrived, their steps go back to start so the next
// glide zeroes its speed and distance.
void StepScroll() {
    if (stageRun.scrolling != 1) return;
    const int m = GlideSpeedMax(stageRun.live.scrollSpeedMax);
    StepAxis(kAxisX, m);
    StepAxis(kAxisY, m);
    if (stageRun.scrollStep[kAxisX] == kScrollArrived &&
        stageRun.scrollStep[kAxisY] == kScrollArrived) {
        stageRun.scrollStep[kAxisX] = kScrollStart;
        stageRun.scrollStep[kAxisY] = kScrollStart;
        stageRun.scrolling = 0;
    }
}

// Slots with ballActive 0 or below are skipped. A ball pushed past the field by more than 10
// pixels leaves play, and the stock gains one, up to INT_MAX.
void ShiftBalls(int dx, int dy) {
    for (int s = 0; s < kBallSlots; ++s) {
        if (stageRun.ballActive[s] <= 0) continue;
        stageRun.ballX[s] = float(double(stageRun.ballX[s]) + dx);
        stageRun.ballY[s] = float(double(stageRun.ballY[s]) + dy);
        const float x = stageRun.ballX[s], y = stageRun.ballY[s];
        if (x < -10 || x > 810 || y < -10 || y > 778) {
            stageRun.ballActive[s] = 0;
            if (stageRun.live.ballStock < INT_MAX) stageRun.live.ballStock += 1;
            stageRun.ballsInPlay -= 1;
        }
    }
}
