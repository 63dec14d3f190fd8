// Balls: movement, the paddle's two faces, trigger touches, block strikes with the catalogue of
// block types and the reflection table, the three walls and the open bottom.
// SPDX-License-Identifier: MIT
#include "play/ball.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "base/assets.h"
#include "base/scene.h"
#include "bullets/bullets.h"
#include "kit/kit.h"
#include "play/feedback.h"
#include "play/play_state.h"
#include "play/scroll.h"
#include "play/slot_scan.h"
#include "stage/stage_record.h"

namespace {

constexpr double kBallSpeed = 5.0;

using A = BlockAction;

// ---- contact zones and the reflection table ----

enum Zone { kZoneLeft, kZoneRight, kZoneTop, kZoneBottom, kZoneCount };

struct ZoneRow {
    // The zone relative to the centre, all bounds inclusive.
    double dxLo, dxHi, dyLo, dyHi;
    int neighbourFlag;  // index into blockNeighbours: the face is covered when that flag is set
    int placeAxis;      // kAxisX or kAxisY: the ball is put at the fixed distance on this axis
    double placeOffset;
    // Two angle bands (inclusive) tested one after the other; a band that holds gives
    // base + Random(50).
    double band1Lo, band1Hi, base1;
    double band2Lo, band2Hi, base2;
};

// clang-format off
constexpr ZoneRow kZones[kZoneCount] = {
    // dxLo  dxHi  dyLo  dyHi  flag  axis    place  band 1            band 2
    {  -25,  -16,  -20,   20,  1,    kAxisX, -30,     0,  90, 110,    270, 360, 200},  // left
    {   16,   25,  -20,   20,  0,    kAxisX,  30,    90, 180,  20,    180, 270, 290},  // right
    {  -20,   20,  -25,  -16,  3,    kAxisY, -30,    90, 180, 200,      0,  90, 290},  // top
    {  -20,   20,   16,   25,  2,    kAxisY,  30,   270, 360,  20,    180, 270, 110},  // bottom
};
// clang-format on

bool InZone(const ZoneRow& z, double x, double y, double cx, double cy) {
    return cx + z.dxLo <= x && x <= cx + z.dxHi && cy + z.dyLo <= y && y <= cy + z.dyHi;
}

// First zone of a block that holds the ball and whose face is not covered, or -1.
int FirstBlockZone(double x, double y, double sx, double sy, const uint8_t* neighbours) {
    for (int z = 0; z < kZoneCount; ++z)
        if (neighbours[kZones[z].neighbourFlag] == 0 && InZone(kZones[z], x, y, sx, sy)) return z;
    return -1;
}

bool InAnyZone(double x, double y, double cx, double cy) {
    for (const ZoneRow& z : kZones)
        if (InZone(z, x, y, cx, cy)) return true;
    return false;
}

// ---- the per-frame index of what is in view ----

// Blocks in view are bucketed by their screen centre into 32-pixel cells; a ball can only strike
// a block whose centre is within 25 pixels on both axes, so it looks at no more than 3 x 3 cells.
constexpr int kCellSize = 32;
constexpr int kGridCols = 26;  // centres -16 < x < 816
constexpr int kGridRows = 25;  // centres -16 < y < 784

struct BallPassIndex {
    bool wanted = false;  // between BeginBallPass and EndBallPass
    bool ready = false;   // built, on the pass's first look-up
    float viewX = 0, viewY = 0;
    // Each cell that holds anything has a run of its own in cellSlot, in the order the cells were
    // first met; an empty cell has a count of 0 and a start that means nothing.
    int cellStart[kGridCols * kGridRows] = {};
    int cellCount[kGridCols * kGridRows] = {};
    int16_t cellSlot[kBlockSlots] = {};
    float cellX[kBlockSlots] = {}, cellY[kBlockSlots] = {};
    int triggerCount = 0;
    int16_t triggerSlot[kTriggerSlots] = {};
    // The same cells for the triggers in view: positions k in triggerSlot, ascending per cell.
    int triggerCellStart[kGridCols * kGridRows] = {};
    int triggerCellCount[kGridCols * kGridRows] = {};
    int16_t triggerCellK[kTriggerSlots] = {};
    int16_t viewSlot[kBlockSlots] = {};  // scratch while building: used slots in view
    int cellOf[kBlockSlots] = {};        // and their cells
};
BallPassIndex ballPass;

int CellCol(double x) {
    double c = std::floor((x + 16.0) / kCellSize);
    if (c < 0) return 0;
    if (c > kGridCols - 1) return kGridCols - 1;
    return int(c);
}
int CellRow(double y) {
    double r = std::floor((y + 16.0) / kCellSize);
    if (r < 0) return 0;
    if (r > kGridRows - 1) return kGridRows - 1;
    return int(r);
}

bool BlockInView(float sx, float sy) { return -16 < sx && sx < 816 && -16 < sy && sy < 784; }

int FindStrikeByWalk(double x, double y, int* zone) {
    for (int c = 0; c < kBlockSlots; ++c) {
        if (stageRun.live.blockUsed[c] != 1) continue;
        float sx = stageRun.live.blockX[c] + stageRun.viewX;
        float sy = stageRun.live.blockY[c] + stageRun.viewY;
        if (!BlockInView(sx, sy)) continue;
        int z = FirstBlockZone(x, y, sx, sy, stageRun.live.blockNeighbours[c]);
        if (z >= 0) {
            *zone = z;
            return c;
        }
    }
    return -1;
}

int FindStrikeByIndex(double x, double y, int* zone) {
    const BallPassIndex& ix = ballPass;
    if (!(std::isfinite(x) && std::isfinite(y))) return -1;  // such a ball can touch nothing
    if (x + 25 <= -16 || x - 25 >= 816 || y + 25 <= -16 || y - 25 >= 784) return -1;
    int c0 = CellCol(x - 25), c1 = CellCol(x + 25);
    int r0 = CellRow(y - 25), r1 = CellRow(y + 25);
    int best = INT_MAX, bestZone = -1;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            int cell = r * kGridCols + c;
            const int end = ix.cellStart[cell] + ix.cellCount[cell];
            for (int k = ix.cellStart[cell]; k < end; ++k) {
                int slot = ix.cellSlot[k];
                if (slot >= best) break;  // cells hold their slots in ascending order
                if (stageRun.live.blockUsed[slot] != 1) continue;
                int z = FirstBlockZone(x, y, ix.cellX[k], ix.cellY[k],
                                       stageRun.live.blockNeighbours[slot]);
                if (z >= 0) {
                    best = slot;
                    bestZone = z;
                    break;
                }
            }
        }
    }
    if (bestZone < 0) return -1;
    *zone = bestZone;
    return best;
}

void BuildBallPass();

// A pass in which no ball moves (none in play, or the view gliding) never builds its index.
bool IndexUsable() {
    if (ballPass.wanted && !ballPass.ready) BuildBallPass();
    return ballPass.ready && ballPass.viewX == stageRun.viewX && ballPass.viewY == stageRun.viewY;
}

// ---- what a strike does ----

void SetAngle(int slot, double degrees) { stageRun.ballAngle[slot] = float(degrees); }

// Asked only when a band held and the heading changed.
void ContactSound(const BlockTypeRow& row, int blockSlot) {
    if (row.pulses) stageRun.blockAnim[blockSlot] = 0.3f;
    if (row.sound == kContactBounce) stageRun.bounceSoundRequest = 1;
}

void Reflect(int slot, int blockSlot, const BlockTypeRow& row, int zone, float sx, float sy) {
    const ZoneRow& z = kZones[zone];
    double a = stageRun.ballAngle[slot];
    if (z.band1Lo <= a && a <= z.band1Hi) {
        SetAngle(slot, z.base1 + Random(50));
        ContactSound(row, blockSlot);
    }
    a = stageRun.ballAngle[slot];
    if (z.band2Lo <= a && a <= z.band2Hi) {
        SetAngle(slot, z.base2 + Random(50));
        ContactSound(row, blockSlot);
    }
    if (z.placeAxis == kAxisX)
        stageRun.ballX[slot] = float(double(sx) + z.placeOffset);
    else
        stageRun.ballY[slot] = float(double(sy) + z.placeOffset);
}

void ExtraBall(float x, float y) {
    int slot = FreeBallSlot();
    if (slot < 0) return;
    stageRun.ballX[slot] = x;
    stageRun.ballY[slot] = y;
    SetAngle(slot, Random(360));
    stageRun.ballActive[slot] = 1;
    stageRun.ballsInPlay += 1;
    PlaySound(SoundEffect[kSoundBall], kPlayOnce);
}

void SpecialAction(BlockAction action, int slot, float sx, float sy) {
    switch (action) {
        case A::None:
            break;
        case A::StartClear:
            if (stageRun.playPhase == kPhaseRunning) stageRun.playPhase = kPhaseClearMet;
            break;
        case A::OneBall:
            ExtraBall(sx, sy);
            break;
        case A::TenBalls:
            for (int k = 0; k < 10; ++k) ExtraBall(sx, sy);
            break;
        case A::TurnUp:
            stageRun.ballX[slot] = sx;
            SetAngle(slot, 270);
            break;
        case A::TurnDown:
            stageRun.ballX[slot] = sx;
            SetAngle(slot, 90);
            break;
        case A::TurnLeft:
            stageRun.ballY[slot] = sy;
            SetAngle(slot, 180);
            break;
        case A::TurnRight:
            stageRun.ballY[slot] = sy;
            SetAngle(slot, 0);
            break;
        case A::LivesToOne:
            stageRun.live.lives = 1;
            break;
        case A::LifeUp:
            if (stageRun.live.lives < 99) stageRun.live.lives += 1;
            break;
        case A::Damage:
            stageRun.damageState = kDamageRequested;
            break;
    }
}

void Strike(int slot, int c, int zone) {
    float sx = stageRun.live.blockX[c] + stageRun.viewX;
    float sy = stageRun.live.blockY[c] + stageRun.viewY;
    int32_t t = stageRun.live.blockType[c];
    const BlockTypeRow& row = BlockRow(t);
    if (row.reflects) Reflect(slot, c, row, zone, sx, sy);
    FirePatternAtPaddle(t, sx, sy);
    if (row.breaks) {
        stageRun.blocksDestroyed += 1;
        stageRun.blockAnim[c] = 1;
        stageRun.live.blockUsed[c] = 0;
        FeedbackBlockBroken(sx, sy, t);
    } else {
        FeedbackBlockStruck(c);
    }
    SpecialAction(row.action, slot, sx, sy);
}

// ---- the steps of one ball's frame ----

void Move(int slot) {
    float r = float(double(stageRun.ballAngle[slot]) * double(kPi) / 180.0);
    stageRun.ballX[slot] = float(stageRun.ballX[slot] + std::cos(double(r)) * kBallSpeed);
    stageRun.ballY[slot] = float(stageRun.ballY[slot] + std::sin(double(r)) * kBallSpeed);
}

void Paddle(int slot) {
    double px = play.paddleX, py = play.paddleY;
    double x = stageRun.ballX[slot];
    if (!(px - 50 <= x && x <= px + 50)) return;
    double y = stageRun.ballY[slot];
    double a = stageRun.ballAngle[slot];
    if (py - 15 <= y && y <= py - 3) {  // top face, struck from above
        if (0 <= a && a <= 180) {
            SetAngle(slot, 270 + (x - px));
            FeedbackBallReturned();
        }
        stageRun.ballY[slot] = float(py - 17);
    }
    y = stageRun.ballY[slot];
    a = stageRun.ballAngle[slot];
    if (py + 3 <= y && y <= py + 15) {  // bottom face, struck from below
        if (180 <= a && a <= 360) {
            SetAngle(slot, 90 - (x - px));
            FeedbackBallReturned();
        }
        stageRun.ballY[slot] = float(py + 17);
    }
}

// A ball found in a live trigger's zone; true when the look at further triggers stops.
bool TouchTrigger(int j) {
    switch (stageRun.live.triggerKind[j]) {
        case kTriggerTouch:
            FireTrigger(j);
            return true;
        case kTriggerAfter:
            if (stageRun.live.triggerValue[j] != stageRun.lastTrigger) return false;
            FireTrigger(j);
            return true;
        case kTriggerTouchCount:
            if (stageRun.live.triggerHits[j] < stageRun.live.triggerValue[j]) {
                stageRun.live.triggerHits[j] += 1;
            } else {
                stageRun.live.triggerHits[j] = 0;
                FireTrigger(j);
            }
            return true;
        default:
            return false;
    }
}

// In view, of a kind a ball sets off, and holding the ball in one of its four zones.
bool InTriggerZone(int j, double x, double y) {
    float wx = stageRun.live.triggerX[j] + stageRun.viewX;
    float wy = stageRun.live.triggerY[j] + stageRun.viewY;
    if (!(-16 < wx && wx < 800 && -16 < wy && wy < 784)) return false;
    return IsTouchTrigger(stageRun.live.triggerKind[j]) && InAnyZone(x, y, wx, wy);
}

void Triggers(int slot) {
    int found[kTriggerSlots];
    const int n =
        TriggerCandidates(stageRun.ballX[slot], stageRun.ballY[slot], IndexUsable(), found);
    // A trigger that says no changes nothing, so the first that says yes is the one.
    for (int i = 0; i < n; ++i)
        if (TouchTrigger(found[i])) return;
}

void Blocks(int slot) {
    int zone = -1;
    int c = FindStrike(stageRun.ballX[slot], stageRun.ballY[slot], &zone, IndexUsable());
    if (c >= 0) Strike(slot, c, zone);
}

void Walls(int slot) {
    double a = stageRun.ballAngle[slot];
    if (stageRun.ballX[slot] <= 9) {
        if (90 <= a && a <= 180) SetAngle(slot, 20 + Random(50));
        a = stageRun.ballAngle[slot];
        if (180 <= a && a <= 270) SetAngle(slot, 290 + Random(50));
        stageRun.bounceSoundRequest = 1;
    }
    a = stageRun.ballAngle[slot];
    if (stageRun.ballX[slot] >= 791) {
        if (0 <= a && a <= 90) SetAngle(slot, 110 + Random(50));
        a = stageRun.ballAngle[slot];
        if (270 <= a && a <= 360) SetAngle(slot, 200 + Random(50));
        stageRun.bounceSoundRequest = 1;
    }
    a = stageRun.ballAngle[slot];
    if (stageRun.ballY[slot] <= 9) {
        if (270 <= a && a <= 360) SetAngle(slot, 20 + Random(50));
        a = stageRun.ballAngle[slot];
        if (180 <= a && a <= 270) SetAngle(slot, 110 + Random(50));
        stageRun.bounceSoundRequest = 1;
    }
    if (stageRun.ballY[slot] >= 780) {  // the open bottom
        stageRun.ballsInPlay -= 1;
        stageRun.ballActive[slot] = 0;
    }
}

}  // namespace

bool BlockBreaks(int32_t type) { return BlockRow(type).breaks; }
bool BlockReflects(int32_t type) { return BlockRow(type).reflects; }

int FreeBallSlot() {
    for (int s = 0; s < kBallLaunchSlots; ++s)
        if (stageRun.ballActive[s] <= 0) return s;
    return -1;
}

void BeginBallPass() {
    ballPass.ready = false;
    ballPass.wanted = true;
}

void EndBallPass() {
    ballPass.ready = false;
    ballPass.wanted = false;
}

namespace {

// Gives each of the `used` cells (those with a count, in the order they were first met) its
// run: starts at `start`, and the same starts in `fill` for the placing walk. Only the cells in
// use are touched, not all 650.
void PlaceRuns(const int* used, int usedCount, const int* count, int* start, int* fill) {
    int sum = 0;
    for (int i = 0; i < usedCount; ++i) {
        const int cell = used[i];
        start[cell] = fill[cell] = sum;
        sum += count[cell];
    }
}

void BuildBallPass() {
    BallPassIndex& ix = ballPass;
    ix.viewX = stageRun.viewX;
    ix.viewY = stageRun.viewY;
    constexpr int kCells = kGridCols * kGridRows;
    int used[kCells], usedCount = 0, fill[kCells];
    std::memset(ix.cellCount, 0, sizeof ix.cellCount);
    // The slots in view, in slot order, with their cells; the second walk covers only those.
    int inView = 0;
    for (int c = NextBlockInPlay(0); c < kBlockSlots; c = NextBlockInPlay(c + 1)) {
        float sx = stageRun.live.blockX[c] + stageRun.viewX;
        float sy = stageRun.live.blockY[c] + stageRun.viewY;
        if (!BlockInView(sx, sy)) continue;
        int cell = CellRow(sy) * kGridCols + CellCol(sx);
        ix.viewSlot[inView] = int16_t(c);
        ix.cellOf[inView++] = cell;
        if (ix.cellCount[cell]++ == 0) used[usedCount++] = cell;
    }
    PlaceRuns(used, usedCount, ix.cellCount, ix.cellStart, fill);
    // Each cell's run keeps its slots in ascending order, as the walk met them.
    for (int v = 0; v < inView; ++v) {
        const int c = ix.viewSlot[v];
        int k = fill[ix.cellOf[v]]++;
        ix.cellSlot[k] = int16_t(c);
        ix.cellX[k] = stageRun.live.blockX[c] + stageRun.viewX;
        ix.cellY[k] = stageRun.live.blockY[c] + stageRun.viewY;
    }
    ix.triggerCount = 0;
    for (int j = 0; j < kTriggerSlots; ++j) {
        float wx = stageRun.live.triggerX[j] + stageRun.viewX;
        float wy = stageRun.live.triggerY[j] + stageRun.viewY;
        if (-16 < wx && wx < 800 && -16 < wy && wy < 784)
            ix.triggerSlot[ix.triggerCount++] = int16_t(j);
    }
    // With no trigger in view nothing is looked up in the trigger cells.
    if (ix.triggerCount > 0) {
        std::memset(ix.triggerCellCount, 0, sizeof ix.triggerCellCount);
        usedCount = 0;
        int triggerCell[kTriggerSlots];
        for (int k = 0; k < ix.triggerCount; ++k) {
            const int j = ix.triggerSlot[k];
            // The sum in float, as the zone test makes it.
            const float wx = stageRun.live.triggerX[j] + stageRun.viewX,
                        wy = stageRun.live.triggerY[j] + stageRun.viewY;
            triggerCell[k] = CellRow(wy) * kGridCols + CellCol(wx);
            if (ix.triggerCellCount[triggerCell[k]]++ == 0) used[usedCount++] = triggerCell[k];
        }
        PlaceRuns(used, usedCount, ix.triggerCellCount, ix.triggerCellStart, fill);
        for (int k = 0; k < ix.triggerCount; ++k)
            ix.triggerCellK[fill[triggerCell[k]]++] = int16_t(k);
    }
    ix.ready = true;
}

}  // namespace

int TriggerCandidates(double x, double y, bool useIndex, int* out) {
    int n = 0;
    if (!(useIndex && IndexUsable())) {
        for (int j = 0; j < kTriggerSlots; ++j)
            if (InTriggerZone(j, x, y)) out[n++] = j;
        return n;
    }
    // Only a trigger whose centre is within 25 pixels on both axes can hold the ball, so only
    // the cells around it are looked at, and what they hold is put back in slot order.
    if (!(std::isfinite(x) && std::isfinite(y))) return 0;  // such a ball is in no zone
    const BallPassIndex& ix = ballPass;
    if (ix.triggerCount == 0) return 0;
    int near[kTriggerSlots];
    int count = 0;
    const int c0 = CellCol(x - 25), c1 = CellCol(x + 25);
    const int r0 = CellRow(y - 25), r1 = CellRow(y + 25);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const int cell = r * kGridCols + c;
            const int end = ix.triggerCellStart[cell] + ix.triggerCellCount[cell];
            for (int i = ix.triggerCellStart[cell]; i < end; ++i)
                near[count++] = ix.triggerSlot[ix.triggerCellK[i]];
        }
    std::sort(near, near + count);
    for (int i = 0; i < count; ++i)
        if (InTriggerZone(near[i], x, y)) out[n++] = near[i];
    return n;
}

int FindStrike(double x, double y, int* zone, bool useIndex) {
    int z = -1;
    int c = (useIndex && IndexUsable()) ? FindStrikeByIndex(x, y, &z) : FindStrikeByWalk(x, y, &z);
    if (zone) *zone = z;
    return c;
}

void StepBall(int slot) {
    if (slot < 0 || slot >= kBallSlots) return;
    Move(slot);
    Paddle(slot);
    Triggers(slot);
    Blocks(slot);
    Walls(slot);
}
