// The play scene: paddle, balls and block strikes, triggers and the view glide, launching, pause,
// the panel and the end tests, told as stories on the fake kit.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "app/shell.h"
#include "base/assets.h"
#include "base/settings.h"
#include "base/system_files.h"
#include "bullets/bullets.h"
#include "front/front_state.h"
#include "kit/fake/fake_kit.h"
#include "kit/kit.h"
#include "play/ball.h"
#include "play/play_state.h"
#include "play/scroll.h"
#include "play/slot_scan.h"
#include "play/stage_end.h"
#include "stage/stage_record.h"
#include "tests/play_harness.h"
#include "tests/support.h"

namespace {

using playtest::Story;

class PlayTest : public ::testing::Test {
   protected:
    std::optional<Story> story;
    void SetUp() override {
        ResetGame();
        story.emplace();
    }
    Story& S() { return *story; }

    // Puts a ball where one step at `angle` brings it to (x, y).
    int BallArriving(double x, double y, float angle) {
        double r = double(float(angle * double(kPi) / 180.0));
        return S().Ball(float(x - std::cos(r) * 5), float(y - std::sin(r) * 5), angle);
    }
    // Keeps the paddle out of the way, up in the top-left corner, from the next frame on.
    void PaddleAside() { S().Mouse(60, 40); }

    static int DigitAt(int x, int y) {
        for (const auto& d : fake::K().draws) {
            if (d.kind != fake::DrawKind::Image || int(d.x) != x || int(d.y) != y) continue;
            for (int k = 0; k < 13; ++k)
                if (DigitImage[k] == d.handle) return k;
        }
        return -1;
    }
    static int Figure(int x0, int y, int digits) {
        int n = 0;
        for (int k = 0; k < digits; ++k) {
            int d = DigitAt(x0 + 24 * k, y);
            if (d < 0 || d > 9) return -1;
            n = n * 10 + d;
        }
        return n;
    }
};

// ---- the paddle ----

TEST_F(PlayTest, PaddleSteersTheBallByWhereItIsStruck) {
    struct Case {
        int offset;    // ball x minus paddle x
        bool fromTop;  // falling onto the top face, or rising into the bottom face
        float angle;   // heading afterwards
        float y;       // ball y afterwards, relative to the paddle
    };
    const Case cases[] = {
        {0, true, 270, -17}, {30, true, 300, -17},  {-50, true, 220, -17},
        {51, true, 90, -15}, {-51, true, 90, -15},  {0, false, 90, 17},
        {20, false, 70, 17}, {-50, false, 140, 17}, {51, false, 270, 15},
    };
    S().EnterReady();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "offset " << c.offset << (c.fromTop ? " top" : " bottom"));
        const int py = c.fromTop ? 760 : 500;
        S().Mouse(400, py);
        for (int& a : stageRun.ballActive) a = 0;
        stageRun.ballsInPlay = 0;
        int s =
            S().Ball(400.0f + c.offset, c.fromTop ? py - 20.0f : py + 20.0f, c.fromTop ? 90 : 270);
        S().Frames(1);
        EXPECT_FLOAT_EQ(stageRun.ballAngle[s], c.angle);
        EXPECT_NEAR(stageRun.ballY[s], py + c.y, 1e-3);
    }
}

TEST_F(PlayTest, LaunchedBallRisesToSeventeenAboveThePaddleKeepingItsAngle) {
    S().EnterReady();
    S().PaddleAt(400, 762);
    S().Tap(kKeyZ);
    ASSERT_EQ(stageRun.ballActive[0], 1);
    EXPECT_FLOAT_EQ(stageRun.ballY[0], 762);
    S().Frames(1);
    EXPECT_FLOAT_EQ(stageRun.ballAngle[0], 220);
    EXPECT_FLOAT_EQ(stageRun.ballY[0], 745);
    EXPECT_NEAR(stageRun.ballX[0], 400 + 5 * std::cos(220 * M_PI / 180), 1e-3);
}

TEST_F(PlayTest, KeyboardTakesOverFromAStillMouseAndMouseMovementTakesItBack) {
    S().EnterReady();
    S().PaddleAt(400, 700);
    S().Press(kKeyRight);
    S().Frames(1);
    EXPECT_EQ(play.keyboardSteering, 1);
    EXPECT_FLOAT_EQ(play.paddleX, 410);
    S().Frames(1);
    EXPECT_FLOAT_EQ(play.paddleX, 420);
    S().Press(kKeyLShift);
    S().Press(kKeyUp);
    S().Frames(1);
    EXPECT_FLOAT_EQ(play.paddleX, 424);
    EXPECT_FLOAT_EQ(play.paddleY, 696);
    S().Release(kKeyLShift);
    S().Release(kKeyUp);
    // Moving the mouse hands the paddle back, but the keys still count in that frame.
    S().Mouse(100, 100);
    S().Frames(1);
    EXPECT_EQ(play.keyboardSteering, 0);
    EXPECT_FLOAT_EQ(play.paddleX, 434);
    S().Release(kKeyRight);
    S().Frames(1);
    EXPECT_FLOAT_EQ(play.paddleX, 100);
    EXPECT_FLOAT_EQ(play.paddleY, 100);
    // The field's edges hold the paddle.
    S().PaddleAt(-50, 900);
    EXPECT_FLOAT_EQ(play.paddleX, 0);
    EXPECT_FLOAT_EQ(play.paddleY, 762);
    S().PaddleAt(2000, -5);
    EXPECT_FLOAT_EQ(play.paddleX, 800);
    EXPECT_FLOAT_EQ(play.paddleY, 6);
}

// ---- block strikes ----

TEST_F(PlayTest, ReflectionBandsByZone) {
    struct Case {
        const char* name;
        float dx, dy;          // where the ball arrives, relative to the block centre
        float angle;           // heading before
        float lo, hi;          // heading afterwards lies in lo..hi
        float placeX, placeY;  // where the ball is put, relative to the block (NAN: unchanged)
    };
    const float keep = NAN;
    const Case cases[] = {
        {"left, up-right", -20, 0, 300, 200, 250, -30, keep},
        {"left, down-right", -20, 0, 30, 110, 160, -30, keep},
        {"left, moving away", -20, 0, 180, 180, 180, -30, keep},
        {"right, down-left", 20, 0, 150, 20, 70, 30, keep},
        {"right, up-left", 20, 0, 200, 290, 340, 30, keep},
        {"top, down-right", 0, -20, 45, 290, 340, keep, -30},
        {"top, down-left", 0, -20, 135, 200, 250, keep, -30},
        {"bottom, up-right", 0, 20, 300, 20, 70, keep, 30},
        {"bottom, up-left", 0, 20, 200, 110, 160, keep, 30},
        {"bottom, moving away", 0, 20, 90, 90, 90, keep, 30},
    };
    S().Block(0, 1, 400, 300);
    S().EnterReady();
    PaddleAside();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int& a : stageRun.ballActive) a = 0;
        stageRun.ballsInPlay = 0;
        int s = BallArriving(400 + c.dx, 300 + c.dy, c.angle);
        const float before = c.angle;
        S().MarkSounds();
        S().Frames(1);
        // The next frame's step moves the ball on; look at the heading it left with.
        EXPECT_GE(stageRun.ballAngle[s], c.lo);
        EXPECT_LE(stageRun.ballAngle[s], c.hi);
        const bool turned = stageRun.ballAngle[s] != before;
        EXPECT_EQ(S().EffectPlays(4), turned ? 1 : 0) << "type 1 bounces with a sound";
        if (!std::isnan(c.placeX)) {
            EXPECT_FLOAT_EQ(stageRun.ballX[s], 400 + c.placeX);
        }
        if (!std::isnan(c.placeY)) {
            EXPECT_FLOAT_EQ(stageRun.ballY[s], 300 + c.placeY);
        }
        EXPECT_EQ(stageRun.live.blockUsed[0], 1);
    }
}

TEST_F(PlayTest, BlockCatalogueOnAStrike) {
    struct Case {
        int type;
        bool breaks;
        bool bounceSound;
        float pulse;  // blockAnim right after the strike
    };
    const Case cases[] = {
        {0, false, true, 0},   {9, false, true, 0},   {10, false, false, 0.3f},
        {11, true, false, 1},  {12, false, false, 0}, {20, true, false, 1},
        {79, true, false, 1},  {80, false, true, 0},  {89, false, true, 0},
        {90, true, false, 1},  {143, true, false, 1}, {199, true, false, 1},
        {200, true, false, 1}, {-7, true, false, 1},  {123456, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        ResetGame();
        story.emplace();
        S().Block(0, c.type, 400, 300);
        S().EnterReady();
        PaddleAside();
        BallArriving(380, 300, 20);  // into the left face, moving right and down
        S().MarkSounds();
        S().Frames(1);
        EXPECT_EQ(stageRun.live.blockUsed[0], c.breaks ? 0 : 1);
        EXPECT_EQ(stageRun.blocksDestroyed, c.breaks ? 1 : 0);
        EXPECT_NEAR(stageRun.blockAnim[0], c.pulse, 1e-6);
        EXPECT_EQ(S().EffectPlays(4), c.bounceSound ? 1 : 0);
        EXPECT_FLOAT_EQ(stageRun.ballX[0], 370);
    }
}

TEST_F(PlayTest, DirectionBlocksTurnTheBallOntoTheirCentreLine) {
    struct Case {
        int type;
        float dx, dy, angle;  // arrival relative to the block, heading before
        float x, y, after;    // ball afterwards (NAN: not checked)
    };
    const Case cases[] = {
        {16, -20, 5, 300, 400, NAN, 270},
        {17, 20, -5, 200, 400, NAN, 90},
        {18, 3, -20, 80, NAN, 300, 180},
        {19, -3, 20, 260, NAN, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        ResetGame();
        story.emplace();
        S().Block(0, c.type, 400, 300);
        S().EnterReady();
        PaddleAside();
        BallArriving(400 + c.dx, 300 + c.dy, c.angle);
        S().Frames(1);
        EXPECT_FLOAT_EQ(stageRun.ballAngle[0], c.after);
        if (!std::isnan(c.x)) {
            EXPECT_FLOAT_EQ(stageRun.ballX[0], c.x);
        }
        if (!std::isnan(c.y)) {
            EXPECT_FLOAT_EQ(stageRun.ballY[0], c.y);
        }
        EXPECT_EQ(stageRun.live.blockUsed[0], 1);
        EXPECT_EQ(stageRun.blocksDestroyed, 0);
        int live = 0;
        for (const Bullet& b : bullets.pool) live += b.active == 1;
        EXPECT_EQ(live, 0) << "a direction block fires nothing";
    }
}

TEST_F(PlayTest, SpecialBlocksChangeLivesDamageAndTheClear) {
    struct Case {
        int type;
        int livesBefore, livesAfter;
        int damageBefore, damageAfter;
        int phaseAfter;
    };
    const Case cases[] = {
        {140, 7, 1, 0, 0, 0}, {141, 3, 4, 0, 0, 0}, {141, 99, 99, 0, 0, 0},
        {142, 3, 3, 0, 1, 0}, {142, 3, 3, 3, 1, 0}, {13, 3, 3, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " lives " << c.livesBefore);
        ResetGame();
        story.emplace();
        S().Block(0, c.type, 400, 300).Block(1, 1, 40, 40).Rule(7);
        S().EnterReady();
        PaddleAside();
        stageRun.live.lives = c.livesBefore;
        BallArriving(380, 300, 20);
        stageRun.damageState = c.damageBefore;
        // Step the ball alone, so the damage and clear sequences do not move on in this frame.
        StepBall(0);
        EXPECT_EQ(stageRun.live.lives, c.livesAfter);
        EXPECT_EQ(stageRun.damageState, c.damageAfter);
        EXPECT_EQ(stageRun.playPhase, c.phaseAfter);
        EXPECT_EQ(stageRun.live.blockUsed[0], 0);
    }
}

TEST_F(PlayTest, ExtraBallBlocksFillOnlyTheFreeSlotsAmongTheFirst250) {
    struct Case {
        int type, ballsBefore, added;
    };
    const Case cases[] = {{14, 1, 1}, {15, 1, 10}, {15, 245, 5}, {14, 250, 0}, {15, 250, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " with " << c.ballsBefore);
        ResetGame();
        story.emplace();
        S().Block(0, c.type, 400, 300).Start(5, 3, 7);
        S().EnterReady();
        PaddleAside();
        BallArriving(380, 300, 20);
        for (int k = 1; k < c.ballsBefore; ++k) S().Ball(600, 500, 180);
        S().MarkSounds();
        S().Frames(1);
        EXPECT_EQ(stageRun.ballsInPlay, c.ballsBefore + c.added);
        EXPECT_EQ(stageRun.live.ballStock, 7) << "extra balls never touch the stock";
        EXPECT_EQ(S().EffectPlays(4), c.added);
        int active = 0;
        for (int s = 0; s < kBallSlots; ++s) active += stageRun.ballActive[s] > 0;
        EXPECT_EQ(active, c.ballsBefore + c.added);
        for (int s = kBallLaunchSlots; s < kBallSlots; ++s) EXPECT_EQ(stageRun.ballActive[s], 0);
    }
}

TEST_F(PlayTest, CoveredFacesNeverCountEvenAfterTheNeighbourIsGone) {
    // Two blocks side by side, as the editor saves them: the faces towards each other covered.
    S().Block(0, 20, 400, 300).Block(1, 20, 432, 300);
    stage.blockNeighbours[0][0] = 1;  // slot 0 has a right neighbour
    stage.blockNeighbours[1][1] = 1;  // slot 1 has a left neighbour
    S().EnterReady();
    PaddleAside();
    // A ball running down the seam between them strikes neither.
    S().Ball(416, 280, 90);
    S().Frames(4);
    EXPECT_EQ(stageRun.blocksDestroyed, 0);
    EXPECT_FLOAT_EQ(stageRun.ballAngle[0], 90);
    // With the first block gone the flags stay as saved, so the second's left face still never
    // counts.
    stageRun.live.blockUsed[0] = 0;
    for (int& a : stageRun.ballActive) a = 0;
    stageRun.ballsInPlay = 0;
    S().Ball(410, 270, 90);
    S().Frames(4);
    EXPECT_EQ(stageRun.live.blockUsed[1], 1);
    // The uncovered top face still counts.
    for (int& a : stageRun.ballActive) a = 0;
    stageRun.ballsInPlay = 0;
    BallArriving(432, 280, 80);
    S().Frames(1);
    EXPECT_EQ(stageRun.live.blockUsed[1], 0);
}

TEST_F(PlayTest, OneStrikePerFrameAndTheLowestSlotWins) {
    S().Block(5, 20, 400, 300).Block(2, 20, 400, 340);
    S().EnterReady();
    PaddleAside();
    // (400, 320) lies in slot 5's bottom zone and slot 2's top zone: slot 2 comes first.
    BallArriving(400, 320, 90);
    S().Frames(1);
    EXPECT_EQ(stageRun.live.blockUsed[2], 0);
    EXPECT_EQ(stageRun.live.blockUsed[5], 1);
    EXPECT_EQ(stageRun.blocksDestroyed, 1);
}

TEST_F(PlayTest, TheIndexOfBlocksInViewFindsTheSameStrikeAsTheSlotWalk) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-100, 900);
    std::uniform_int_distribution<int> flag(0, 3);
    int strikes = 0;
    for (int round = 0; round < 6; ++round) {
        stageRun.live = StageRecord{};
        for (int c = 0; c < kBlockSlots; ++c) {
            stageRun.live.blockUsed[c] = (rng() % 3) ? 1 : (rng() % 2 ? 0 : 2);
            stageRun.live.blockType[c] = int(rng() % 200);
            // Many on the 32-pixel grid, some anywhere.
            if (rng() % 2) {
                stageRun.live.blockX[c] = 32.0f * int(rng() % 30) - 16;
                stageRun.live.blockY[c] = 32.0f * int(rng() % 28) - 16;
            } else {
                stageRun.live.blockX[c] = pos(rng);
                stageRun.live.blockY[c] = pos(rng);
            }
            for (int k = 0; k < 4; ++k) stageRun.live.blockNeighbours[c][k] = flag(rng) == 0;
        }
        stageRun.viewX = float(int(rng() % 64)) - 32.5f;
        stageRun.viewY = float(int(rng() % 64)) - 32.25f;
        BeginBallPass();
        for (int k = 0; k < 1000; ++k) {
            double x = pos(rng), y = pos(rng);
            int zoneWalk = -9, zoneIndex = -9;
            int walk = FindStrike(x, y, &zoneWalk, false);
            int index = FindStrike(x, y, &zoneIndex, true);
            ASSERT_EQ(walk, index) << "at " << x << ", " << y;
            ASSERT_EQ(zoneWalk, zoneIndex);
            strikes += walk >= 0;
        }
        EndBallPass();
    }
    EXPECT_GT(strikes, 1000) << "most probes should strike something";
}

TEST_F(PlayTest, TheIndexOfTriggersInViewFindsTheSameTriggersAsTheSlotWalk) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-60, 860);
    int held = 0, several = 0;
    for (int round = 0; round < 6; ++round) {
        stageRun.live = StageRecord{};
        for (int j = 0; j < kTriggerSlots; ++j) {
            stageRun.live.triggerKind[j] =
                int(rng() % 7) - 2;  // spent, none, view, and the ball kinds
            // Some on the cell grid, some anywhere, some piled on one spot.
            if (rng() % 3 == 0) {
                stageRun.live.triggerX[j] = 32.0f * int(rng() % 27) - 16;
                stageRun.live.triggerY[j] = 32.0f * int(rng() % 26) - 16;
            } else if (rng() % 2) {
                stageRun.live.triggerX[j] = pos(rng);
                stageRun.live.triggerY[j] = pos(rng);
            } else {
                stageRun.live.triggerX[j] = 300.5f;
                stageRun.live.triggerY[j] = 200.25f;
            }
        }
        stageRun.viewX = float(int(rng() % 64)) - 32.5f;
        stageRun.viewY = float(int(rng() % 64)) - 32.25f;
        BeginBallPass();
        for (int k = 0; k < 2000; ++k) {
            const double x = k % 4 ? pos(rng) : 300.5 + stageRun.viewX + pos(rng) / 20;
            const double y = k % 4 ? pos(rng) : 200.25 + stageRun.viewY + pos(rng) / 20;
            int walk[kTriggerSlots], index[kTriggerSlots];
            const int nWalk = TriggerCandidates(x, y, false, walk);
            const int nIndex = TriggerCandidates(x, y, true, index);
            ASSERT_EQ(std::vector<int>(walk, walk + nWalk), std::vector<int>(index, index + nIndex))
                << "at " << x << ", " << y;
            held += nWalk > 0;
            several += nWalk > 1;
        }
        const double nan = std::nan("");
        int out[kTriggerSlots];
        EXPECT_EQ(TriggerCandidates(nan, 100, true, out), 0);
        EXPECT_EQ(TriggerCandidates(1e30, -1e30, true, out), 0);
        EndBallPass();
    }
    EXPECT_GT(held, 1000) << "many probes should be in some trigger's zone";
    EXPECT_GT(several, 300) << "and many in several at once";
}

// The frame's walks go from one slot worth a look to the next instead of over every slot; a slot
// passed over must be one the plain walk would have passed over too.
TEST_F(PlayTest, TheSlotScansFindEverySlotThePlainWalkLooksAt) {
    const float nan = std::nanf("");
    std::mt19937 rng(5);
    for (int round = 0; round < 8; ++round) {
        stageRun.live = StageRecord{};
        stageRun = StageRunState{};
        bullets = BulletPoolState{};
        // Sparse rounds leave whole groups of slots empty; dense ones have few such groups.
        const unsigned sparseness = round < 4 ? 40 : 3;
        for (int c = 0; c < kBlockSlots; ++c) {
            if (rng() % sparseness == 0)
                stageRun.live.blockUsed[c] = uint8_t(rng() % 3 ? 1 : rng());
            if (rng() % sparseness == 0) {
                const float shrinks[] = {1.0f, 0.3f, 0.02f, 0.0f, -0.0f, -0.05f, nan, 1e-30f};
                stageRun.blockAnim[c] = shrinks[rng() % 8];
            }
        }
        // A damaged record: every used byte set, few of them 1 (only 1 puts a block in play), next
        // to the values a word-at-a-time test could mistake for it.
        if (round >= 6) {
            const uint8_t near1[] = {0, 2, 3, 0x7F, 0x80, 0x81, 0xFE, 0xFF};
            for (uint8_t& used : stageRun.live.blockUsed)
                used = rng() % 40 == 0 ? 1 : rng() % 2 ? near1[rng() % 8] : uint8_t(rng());
        }
        for (int s = 0; s < kBulletSlots; ++s)
            if (rng() % sparseness == 0) bullets.pool[s].active = uint8_t(rng() % 2 ? 1 : rng());
        // The ends of both tables.
        stageRun.live.blockUsed[kBlockSlots - 1] = uint8_t(round % 2);
        stageRun.blockAnim[0] = round % 3 == 0 ? 0.5f : 0.0f;
        bullets.pool[0].active = uint8_t(round % 2);
        bullets.pool[kBulletSlots - 1].active = uint8_t(round % 3 == 0);

        std::vector<int> awake, scanned, used, scannedUsed, live, scannedLive;
        for (int c = 0; c < kBlockSlots; ++c) {
            if (stageRun.live.blockUsed[c] == 1 || stageRun.blockAnim[c] > 0) awake.push_back(c);
            if (stageRun.live.blockUsed[c] == 1) used.push_back(c);
        }
        for (int c = NextAwakeBlock(0); c < kBlockSlots; c = NextAwakeBlock(c + 1))
            scanned.push_back(c);
        EXPECT_EQ(scanned, awake) << "round " << round;
        for (int c = NextBlockInPlay(0); c < kBlockSlots; c = NextBlockInPlay(c + 1))
            scannedUsed.push_back(c);
        EXPECT_EQ(scannedUsed, used) << "round " << round;
        for (int s = 0; s < kBulletSlots; ++s)
            if (bullets.pool[s].active == 1) live.push_back(s);
        for (int s = NextLiveBullet(0); s < kBulletSlots; s = NextLiveBullet(s + 1))
            scannedLive.push_back(s);
        EXPECT_EQ(scannedLive, live) << "round " << round;
        // From any slot, not only the start of a group, and from outside the tables.
        // The first slot of an ascending list at or after `from`; `none` when there is none.
        auto firstFrom = [](const std::vector<int>& slots, int from, int none) {
            const auto it = std::lower_bound(slots.begin(), slots.end(), from);
            return it == slots.end() ? none : *it;
        };
        for (int from : {-5, 1, 7, 9, 4093, kBlockSlots, kBlockSlots + 3}) {
            EXPECT_EQ(NextAwakeBlock(from), firstFrom(awake, from, kBlockSlots)) << "from " << from;
            EXPECT_EQ(NextBlockInPlay(from), firstFrom(used, from, kBlockSlots)) << "from " << from;
            EXPECT_EQ(NextLiveBullet(from), firstFrom(live, from, kBulletSlots)) << "from " << from;
        }
    }
}

// ---- walls and the open bottom ----

TEST_F(PlayTest, WallsTurnOnlyBallsMovingIntoThemButAlwaysAskForTheSound) {
    struct Case {
        float x, y, angle;
        float lo, hi;
    };
    const Case cases[] = {
        {8 + 5, 400, 0, 0, 0},      // at x 8 already moving right: kept
        {12, 400, 150, 20, 70},     // into the left wall, downwards
        {12, 400, 200, 290, 340},   // into the left wall, upwards
        {788, 400, 30, 110, 160},   // right wall
        {788, 400, 330, 200, 250},  // right wall, upwards
        {400, 12, 300, 20, 70},     // top wall
        {400, 12, 240, 110, 160},   // top wall, leftwards
    };
    S().EnterReady();
    PaddleAside();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " at " << c.angle);
        for (int& a : stageRun.ballActive) a = 0;
        stageRun.ballsInPlay = 0;
        int s = S().Ball(c.x, c.y, c.angle);
        if (c.angle == 0) stageRun.ballX[s] = 3;  // ends at x 8 after its step
        S().MarkSounds();
        S().Frames(1);
        EXPECT_GE(stageRun.ballAngle[s], c.lo);
        EXPECT_LE(stageRun.ballAngle[s], c.hi);
        EXPECT_EQ(S().EffectPlays(4), 1);
    }
}

TEST_F(PlayTest, ABallReachingTheBottomIsLostAtOnce) {
    S().Block(0, 20, 40, 40);
    S().EnterReady();
    PaddleAside();
    S().Ball(400, 776, 90);
    S().Frames(1);
    EXPECT_EQ(stageRun.ballActive[0], 0);
    EXPECT_EQ(stageRun.ballsInPlay, 0);
    EXPECT_EQ(fake::DrawsOf(BallImage).size(), 1u) << "drawn once more in the frame it is lost";
    S().Frames(1);
    EXPECT_EQ(fake::DrawsOf(BallImage).size(), 0u);
}

// ---- launching ----

TEST_F(PlayTest, LaunchingNeedsThePaddleAtTheBottomEdgeAndBallsInStock) {
    struct Case {
        int paddleY, stock;
        bool launches;
    };
    const Case cases[] = {{759, 5, false}, {760, 5, true}, {762, 5, true}, {762, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "paddle y " << c.paddleY << " stock " << c.stock);
        ResetGame();
        story.emplace();
        S().Block(0, 20, 40, 40).Start(5, 3, c.stock);
        S().EnterReady();
        S().PaddleAt(300, c.paddleY);
        S().MarkSounds();
        S().Press(kKeyZ);
        S().Press(kKeyX);
        S().Frames(1);
        S().Release(kKeyZ);
        S().Release(kKeyX);
        const int n = c.launches ? 2 : 0;
        EXPECT_EQ(stageRun.ballsInPlay, n);
        EXPECT_EQ(stageRun.live.ballStock, c.stock - n);
        EXPECT_EQ(S().EffectPlays(4), n);
        if (c.launches) {
            EXPECT_FLOAT_EQ(stageRun.ballAngle[0], 220);
            EXPECT_FLOAT_EQ(stageRun.ballAngle[1], 320);
        }
        // Holding the key does not launch again.
        S().Frames(1);
        EXPECT_EQ(stageRun.ballsInPlay, n);
    }
}

TEST_F(PlayTest, NoLaunchDuringTheFadeInWhilePausedOrWithoutAFreeSlot) {
    S().Block(0, 20, 40, 40).Start(5, 3, 300);
    S().Enter();
    S().Mouse(300, 762);
    S().Tap(kKeyZ);
    EXPECT_EQ(stageRun.ballsInPlay, 0);
    S().EnterReady();
    S().Tap(kKeySpace);
    ASSERT_EQ(stageRun.paused, 1);
    S().Tap(kKeyZ);
    EXPECT_EQ(stageRun.ballsInPlay, 0);
    S().Tap(kKeySpace);
    ASSERT_EQ(stageRun.paused, 0);
    for (int k = 0; k < kBallLaunchSlots; ++k) S().Ball(600, 100, 0);
    stageRun.ballsInPlay = 250;
    const int stock = stageRun.live.ballStock;
    // Freeze the balls so that none is lost against the wall during the test.
    stageRun.scrolling = 0;
    S().Tap(kKeyX);
    EXPECT_EQ(stageRun.live.ballStock, stock);
    EXPECT_EQ(stageRun.ballActive[250], 0);
}

// ---- triggers and the view glide ----

std::vector<int> GlideSteps(Story& s, int axis, int limit = 400) {
    std::vector<int> steps;
    float* view = axis == kAxisX ? &stageRun.viewX : &stageRun.viewY;
    while (stageRun.scrolling && int(steps.size()) < limit) {
        float before = *view;
        s.Frames(1);
        steps.push_back(int(*view - before));
    }
    return steps;
}

TEST_F(PlayTest, AGlideOf320PixelsTakes54FramesAfterItsStartFrame) {
    std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int k = 0; k < 31; ++k) expected.push_back(8);
    for (int v = 7; v >= 1; --v) expected.push_back(v);
    for (int k = 0; k < 8; ++k) expected.push_back(1);
    struct Case {
        int cellsX, cellsY, axis, sign;
    };
    const Case cases[] = {
        {10, 0, kAxisX, 1}, {-10, 0, kAxisX, -1}, {0, 10, kAxisY, 1}, {0, -10, kAxisY, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cellsX << ", " << c.cellsY);
        ResetGame();
        story.emplace();
        S().Block(0, 1, 40, 40).Trigger(3, kTriggerTouch, 600, 600, c.cellsX, c.cellsY);
        S().EnterReady();
        PaddleAside();
        FireTrigger(3);
        EXPECT_EQ(stageRun.lastTrigger, 3);
        EXPECT_EQ(stageRun.live.triggerKind[3], -kTriggerTouch) << "a one-shot trigger is spent";
        std::vector<int> steps = GlideSteps(S(), c.axis);
        std::vector<int> want;
        for (int v : expected) want.push_back(v * c.sign);
        EXPECT_EQ(steps, want);
        EXPECT_FLOAT_EQ(stageRun.viewX, 32.0f * c.cellsX);
        EXPECT_FLOAT_EQ(stageRun.viewY, 32.0f * c.cellsY);
        EXPECT_EQ(stageRun.scrollStep[kAxisX], 0);
        EXPECT_EQ(stageRun.scrollStep[kAxisY], 0);
    }
}

TEST_F(PlayTest, AGlideStopsAtTheLastWholeCell) {
    S().Block(0, 1, 40, 40).Trigger(0, kTriggerTouch, 600, 600, 3, 0);
    S().EnterReady();
    PaddleAside();
    stageRun.viewX = -4;  // the target is then 32 x 3 + 4 = 100 pixels away
    FireTrigger(0);
    EXPECT_EQ(stageRun.scrollTarget[kAxisX], 100);
    GlideSteps(S(), kAxisX);
    EXPECT_EQ(stageRun.scrolling, 0);
    EXPECT_FLOAT_EQ(stageRun.viewX, 92);
    EXPECT_EQ(stageRun.scrollDone[kAxisX], 96);
}

TEST_F(PlayTest, AGlideAtTheCurrentOffsetEndsTheFrameAfterItFires) {
    S().Block(0, 1, 40, 40).Trigger(0, kTriggerTouch, 600, 600, 0, 0);
    S().EnterReady();
    FireTrigger(0);
    S().Frames(1);
    EXPECT_EQ(stageRun.scrolling, 0);
    EXPECT_FLOAT_EQ(stageRun.viewX, 0);
}

TEST_F(PlayTest, AnyStoredTopSpeedStillEndsTheGlide) {
    // A top speed of 1 is already at the creeping speed when the stop window opens 40 pixels
    // short, so it stops at the cell boundary inside the window.
    struct Case {
        int stored;
        float endX, endY;
    };
    const Case cases[] = {{0, 288, -64},       {-5, 288, -64},      {1, 288, -64},
                          {9, 320, -96},       {41, 320, -96},      {1000, 320, -96},
                          {INT_MIN, 288, -64}, {INT_MAX, 320, -96}, {8, 320, -96}};
    for (const Case& c : cases) {
        const int m = c.stored;
        SCOPED_TRACE(testing::Message() << "scrollSpeedMax " << m);
        ResetGame();
        story.emplace();
        S().Block(0, 1, 40, 40).Start(5, 3, 10, m).Trigger(0, kTriggerTouch, 600, 600, 10, -3);
        S().EnterReady();
        FireTrigger(0);
        std::vector<int> steps = GlideSteps(S(), kAxisX, 2000);
        EXPECT_EQ(stageRun.scrolling, 0);
        EXPECT_FLOAT_EQ(stageRun.viewX, c.endX);
        EXPECT_FLOAT_EQ(stageRun.viewY, c.endY);
        for (int v : steps) EXPECT_LE(std::abs(v), 8);
        EXPECT_EQ(stageRun.live.scrollSpeedMax, m) << "the record keeps what the file holds";
    }
}

TEST_F(PlayTest, TheGlideCarriesBallsAndReturnsThoseItPushesOut) {
    S().Block(0, 1, 40, 40).Start(5, 3, 4).Trigger(0, kTriggerTouch, 600, 600, 10, 0);
    S().EnterReady();
    PaddleAside();
    S().Ball(790, 400, 45);
    S().Ball(300, 400, 45);
    FireTrigger(0);
    S().Frames(1);  // the start frame moves nothing
    EXPECT_FLOAT_EQ(stageRun.ballX[0], 790);
    S().Frames(5);  // 1 + 2 + 3 + 4 + 5: at 805, still in
    EXPECT_FLOAT_EQ(stageRun.ballX[0], 805);
    EXPECT_EQ(stageRun.ballActive[0], 1);
    EXPECT_FLOAT_EQ(stageRun.ballY[0], 400) << "balls hang still while the view glides";
    S().Frames(1);  // + 6: 811, out
    EXPECT_EQ(stageRun.ballActive[0], 0);
    EXPECT_EQ(stageRun.live.ballStock, 5);
    EXPECT_EQ(stageRun.ballsInPlay, 1);
    EXPECT_FLOAT_EQ(stageRun.ballX[1], 321);
}

TEST_F(PlayTest, KindOneTriggerWaitsForTheLastBulletBlockInView) {
    // Class 1 and 2 blocks in view do not hold it back; a class-0 block out of view does not.
    S().Block(0, 20, 400, 300).Block(1, 1, 200, 200).Block(2, 11, 250, 200).Block(3, 20, 2000, 300);
    S().Trigger(5, kTriggerView, 700, 700, 5, 0).Trigger(6, kTriggerView, 1500, 700, 9, 0);
    S().EnterReady();
    PaddleAside();
    S().Frames(3);
    EXPECT_EQ(stageRun.scrolling, 0);
    stageRun.live.blockUsed[0] = 0;
    S().Frames(1);
    EXPECT_EQ(stageRun.scrolling, 1);
    EXPECT_EQ(stageRun.lastTrigger, 5) << "the trigger out of view does not fire";
    EXPECT_EQ(stageRun.live.triggerKind[5], kTriggerFree);
    EXPECT_EQ(stageRun.scrollTarget[kAxisX], 160);
}

TEST_F(PlayTest, TouchTriggersOfKindTwoThreeAndFour) {
    // Trigger 4 (kind 2) glides nowhere, so its glide ends at once; trigger 7 (kind 3) answers
    // only to trigger 4; trigger 9 (kind 4, value 3) fires on the fourth frame a ball is in a
    // zone.
    S().Block(0, 1, 40, 40);
    S().Trigger(7, kTriggerAfter, 200, 300, 0, 0, 4, 1);
    S().Trigger(4, kTriggerTouch, 500, 300, 0, 0, 0, 1);
    S().Trigger(9, kTriggerTouchCount, 650, 300, 0, 0, 3, 0);
    S().EnterReady();
    PaddleAside();

    // Kind 3 at stage start: the last trigger is -1, so it cannot fire first.
    S().Ball(180, 278, 90);
    S().Frames(3);
    EXPECT_EQ(stageRun.scrolling, 0);
    EXPECT_EQ(stageRun.lastTrigger, -1);

    // Kind 2, repeatable: fires, keeps its kind.
    for (int& a : stageRun.ballActive) a = 0;
    stageRun.ballsInPlay = 0;
    S().Ball(480, 278, 90);
    S().Frames(1);
    EXPECT_EQ(stageRun.scrolling, 1);
    EXPECT_EQ(stageRun.lastTrigger, 4);
    EXPECT_EQ(stageRun.live.triggerKind[4], kTriggerTouch);
    // The glide to where the view already is ends in the next frame, and the ball, stepped
    // again in that frame and still in the zone, fires it once more.
    const float ballY = stageRun.ballY[0];
    S().Frames(1);
    EXPECT_FLOAT_EQ(stageRun.ballY[0], ballY + 5);
    EXPECT_EQ(stageRun.scrolling, 1);
    for (int& a : stageRun.ballActive) a = 0;
    stageRun.ballsInPlay = 0;
    S().Frames(1);
    EXPECT_EQ(stageRun.scrolling, 0);

    // Now kind 3 answers.
    for (int& a : stageRun.ballActive) a = 0;
    stageRun.ballsInPlay = 0;
    S().Ball(180, 278, 90);
    S().Frames(1);
    EXPECT_EQ(stageRun.lastTrigger, 7);
    S().Frames(1);

    // Kind 4 counts 1, 2, 3, then fires and returns to 0.
    for (int& a : stageRun.ballActive) a = 0;
    stageRun.ballsInPlay = 0;
    S().Ball(630, 278, 90);
    std::vector<int> hits;
    for (int f = 0; f < 4; ++f) {
        S().Frames(1);
        hits.push_back(stageRun.live.triggerHits[9]);
    }
    EXPECT_EQ(hits, (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(stageRun.lastTrigger, 9);
    EXPECT_EQ(stageRun.live.triggerKind[9], -kTriggerTouchCount);
}

TEST_F(PlayTest, NoSecondTriggerFiresWhileGliding) {
    S().Block(0, 1, 40, 40)
        .Trigger(0, kTriggerTouch, 300, 300, 5, 0)
        .Trigger(1, kTriggerTouch, 500, 300, -5, 0);
    S().EnterReady();
    PaddleAside();
    S().Ball(280, 290, 90);
    S().Ball(480, 290, 90);
    S().Frames(1);
    EXPECT_EQ(stageRun.lastTrigger, 0) << "the ball after it in slot order is not stepped";
    EXPECT_FLOAT_EQ(stageRun.ballY[1], 290);
    S().Frames(10);
    EXPECT_EQ(stageRun.lastTrigger, 0);
}

// ---- pause, the end tests and the panel ----

TEST_F(PlayTest, SpacePausesOnlyWhileTheStageRunsOrWaits) {
    struct Case {
        int phase;
        bool ready;
        int paused;
    };
    const Case cases[] = {{0, false, 0}, {0, true, 1}, {3, true, 0}, {-1, true, 1}, {10, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << (c.ready ? "" : " fade-in"));
        ResetGame();
        story.emplace();
        S().BlockRow(0, 3, 20, 100, 100).Rule(7);
        if (c.ready)
            S().EnterReady();
        else
            S().Enter();
        stageRun.playPhase = c.phase;
        S().Tap(kKeySpace);
        EXPECT_EQ(stageRun.paused, c.paused);
    }
}

TEST_F(PlayTest, PauseFreezesTheFieldAndEnterLeavesWithoutAResult) {
    S().BlockRow(0, 3, 20, 100, 100);
    S().EnterReady();
    PaddleAside();
    S().Ball(400, 400, 45);
    S().Tap(kKeySpace);
    ASSERT_EQ(stageRun.paused, 1);
    const float x = stageRun.ballX[0];
    S().Mouse(200, 300);
    S().Frames(5);
    EXPECT_FLOAT_EQ(stageRun.ballX[0], x);
    EXPECT_FLOAT_EQ(play.paddleX, 200) << "the paddle follows the input while paused";
    EXPECT_TRUE(fake::DrawsOf(BallImage).empty());
    EXPECT_TRUE(fake::DrawsOf(BlockImage[20]).empty());
    EXPECT_EQ(fake::DrawsOf(EffectImage[kEffectPause]).size(), 1u);
    EXPECT_EQ(fake::DrawsOf(EffectImage[kEffectStarField]).size(), 1u);
    S().Tap(kKeyEnter);
    EXPECT_EQ(stageRun.paused, 0);
    EXPECT_EQ(stageRun.playPhase, 101);
}

// The pointer would sit on the paddle's hit point: it is gone for the whole stage, intro pages
// and pause included, and back as soon as play hands over to the menus.
TEST_F(PlayTest, ThePointerIsHiddenWhileAStageIsPlayedAndBackInTheMenus) {
    S().BlockRow(0, 3, 20, 100, 100);
    play.introPage = 0;
    S().Enter();
    S().Frames(1);
    EXPECT_EQ(fake::K().pointerShown, 0) << "fade-in";
    S().Frames(30);
    ASSERT_LE(play.introPage, 2);
    EXPECT_EQ(fake::K().pointerShown, 0) << "intro pages";
    for (int page = 0; page < 3; ++page) {
        S().Tap(kKeyEnter);
        S().Frames(1);
    }
    ASSERT_GT(play.introPage, 2);
    S().Frames(3);
    EXPECT_EQ(fake::K().pointerShown, 0) << "running";
    S().Tap(kKeySpace);
    ASSERT_EQ(stageRun.paused, 1);
    EXPECT_EQ(fake::K().pointerShown, 0) << "paused";
    S().Tap(kKeyEnter);
    for (int f = 0; f < 100 && SceneId == kScenePlay; ++f) {
        EXPECT_EQ(fake::K().pointerShown, 0) << "leaving, frame " << f;
        S().Frames(1);
    }
    ASSERT_EQ(SceneId, kSceneStageSelect);
    EXPECT_EQ(fake::K().pointerShown, 1);
}

TEST_F(PlayTest, TheStagesOwnFieldDriftsWhereTheStarryOneWouldAndAStageFileKeepsTheStars) {
    S().BlockRow(0, 3, 20, 100, 100);
    StageField = LoadImage("image\\MainGame\\StageBack\\Field02.png");
    S().EnterReady();
    play.backdropAngle = 90;
    S().Frames(1);
    ASSERT_EQ(fake::DrawsOf(StageField).size(), 1u);
    EXPECT_TRUE(fake::DrawsOf(EffectImage[kEffectStarField]).empty());
    const fake::DrawCall field = fake::DrawsOf(StageField)[0];
    EXPECT_EQ(field.kind, fake::DrawKind::ImageF);
    EXPECT_FLOAT_EQ(field.x, 0);
    EXPECT_NEAR(field.y, 0, 1e-3) << "384 x sin 90 - 384";
    EXPECT_EQ(field.transparent, 0);
    StageField = 0;  // as after a stage file's image set
    S().Frames(1);
    EXPECT_EQ(fake::DrawsOf(EffectImage[kEffectStarField]).size(), 1u);
}

TEST_F(PlayTest, ClearRules) {
    struct Case {
        int rule, target;
        int bullet, special, destroyed;  // blocks left of class 0 and 2, blocks destroyed
        int phase;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 1}, {0, 0, 0, 1, 0, 0},  {0, 0, 1, 0, 0, 0},  {1, 0, 0, 1, 0, 1},
        {1, 0, 1, 0, 0, 0}, {2, 5, 15, 0, 5, 1}, {2, 5, 16, 0, 4, 0}, {2, 30, 0, 0, 20, 10},
        {3, 0, 0, 0, 9, 0}, {-1, 0, 0, 0, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rule " << c.rule << " left " << c.bullet << "/"
                                        << c.special << " destroyed " << c.destroyed);
        ResetGame();
        story.emplace();
        S().Rule(c.rule, c.target).Start(5, 3, 5).Block(4000, 1, 40, 40);
        for (int k = 0; k < c.bullet; ++k)
            S().Block(k, 20, 100 + 32 * (k % 20), 100 + 32 * (k / 20));
        for (int k = 0; k < c.special; ++k) S().Block(100 + k, 11, 100 + 32 * k, 400);
        S().EnterReady();
        PaddleAside();
        stageRun.blocksDestroyed = c.destroyed;
        S().MarkSounds();
        S().Frames(1);
        if (c.phase == 1) {
            EXPECT_TRUE(stageRun.playPhase >= 1 && stageRun.playPhase <= 7) << stageRun.playPhase;
        } else {
            EXPECT_EQ(stageRun.playPhase, c.phase);
        }
        EXPECT_EQ(S().EffectPlays(9), c.phase == 10 ? 1 : 0);
    }
}

TEST_F(PlayTest, RuleTwoStartsTheBannersAtTheTargetAndPlayGoesOn) {
    S().Rule(kClearCount, 5).Start(5, 3, 5);
    S().BlockRow(0, 20, 20, 100, 100);
    S().EnterReady();
    PaddleAside();
    for (int k = 0; k < 4; ++k) {
        stageRun.live.blockUsed[k] = 0;
        stageRun.blocksDestroyed += 1;
    }
    S().Frames(1);
    EXPECT_EQ(stageRun.playPhase, 0);
    // The fifth falls to a real strike.
    BallArriving(100 + 32 * 4, 100 + 20, 270);
    S().Frames(1);
    EXPECT_EQ(stageRun.blocksDestroyed, 5);
    S().Frames(1);
    EXPECT_GE(stageRun.playPhase, 1);
    EXPECT_LE(stageRun.playPhase, 7);
    const float y = stageRun.ballY[0];
    S().Frames(1);
    EXPECT_NE(stageRun.ballY[0], y) << "the stage keeps running under the banners";
}

TEST_F(PlayTest, TheLastBallFallingOutAsTheLastBlockBreaksIsAGameOver) {
    S().Rule(kClearAll).Start(5, 3, 0).Block(0, 20, 400, 760);
    S().EnterReady();
    PaddleAside();
    BallArriving(400, 782, 90);  // strikes the block's bottom face and is put at y 790
    S().MarkSounds();
    S().Frames(1);
    EXPECT_EQ(stageRun.live.blockUsed[0], 0);
    EXPECT_EQ(stageRun.ballsInPlay, 0);
    EXPECT_EQ(stageRun.playPhase, 100);
    EXPECT_EQ(S().EffectPlays(10), 1);
    EXPECT_EQ(S().EffectPlays(9), 0);
}

// Play spends a copy of the stage: the record as loaded stays as loaded (the editor gets its stage
// back, the records and replays know it by its content), and the stage entered again starts the
// same as the first time.
TEST_F(PlayTest, PlaySpendsItsOwnCopyAndTheStageEnteredAgainStartsTheSame) {
    S().Block(0, 155, 400, 300).Block(1, 20, 40, 40).Start(4, 2, 6);
    S().Trigger(3, kTriggerTouch, 600, 600, 1, 0);
    auto bytes = [](const StageRecord& r) {
        const auto* b = reinterpret_cast<const unsigned char*>(&r);
        return std::vector<unsigned char>(b, b + sizeof r);
    };
    const std::vector<unsigned char> loaded = bytes(stage);
    for (int entry = 1; entry <= 2; ++entry) {
        SCOPED_TRACE(testing::Message() << "entry " << entry);
        S().EnterReady();
        ASSERT_EQ(bytes(stageRun.live), loaded) << "play starts from the record as loaded";
        S().PaddleAt(300, 762);
        S().Tap(kKeyZ);  // a ball from the stock
        S().Tap(kKeyC);  // a bomb
        BallArriving(380, 300, 0);
        S().Frames(1);   // breaks block 0
        FireTrigger(3);  // spends the one-shot trigger
        EXPECT_EQ(stageRun.live.blockUsed[0], 0);
        EXPECT_EQ(stageRun.live.ballStock, 5);
        EXPECT_EQ(stageRun.live.bombs, 1);
        EXPECT_EQ(stageRun.live.triggerKind[3], -kTriggerTouch);
        EXPECT_EQ(bytes(stage), loaded) << "the loaded record is untouched";
    }
}

TEST_F(PlayTest, TheFadeInRuns27FramesThenSetsTheStageUp) {
    S().BlockRow(0, 3, 20, 100, 100).Block(3, 11, 100, 200).Block(4, 300, 100, 250);
    stage.triggerHits[8] = 6;
    stageRun.lastTrigger = 9;
    stageRun.blocksDestroyed = 77;
    stageRun.blockAnim[2] = 0.5f;
    PendingNotice[1] = 1;
    S().Enter();
    std::vector<int> veils;
    for (int f = 0; f < 27; ++f) {
        ASSERT_EQ(stageRun.stageReady, 0) << "frame " << f;
        S().Frames(1);
        auto v = fake::DrawsOf(EffectImage[kEffectVeil]);
        veils.push_back(v.empty() ? -1 : v.back().blendLevel);
    }
    EXPECT_EQ(stageRun.stageReady, 1);
    EXPECT_EQ(veils.front(), 255);
    EXPECT_EQ(veils[1], 250);
    EXPECT_EQ(veils.back(), 0);
    EXPECT_EQ(stageRun.classAtStart[0], 3);
    EXPECT_EQ(stageRun.classAtStart[2], 1);
    EXPECT_EQ(stageRun.classAtStart[1], kBlockSlots - 4)
        << "free slots and unknown codes are class 1";
    EXPECT_EQ(stageRun.live.triggerHits[8], 0);
    EXPECT_EQ(stageRun.lastTrigger, -1);
    EXPECT_EQ(stageRun.blocksDestroyed, 0);
    EXPECT_EQ(stageRun.blockAnim[2], 0);
    EXPECT_EQ(PendingNotice[1], 0);
}

TEST_F(PlayTest, ThePanelShowsTheFiguresAndCutsTheStockTo9999) {
    S().Rule(kClearCount, 12345)
        .Start(7, 2, 10000)
        .BlockRow(0, 5, 20, 100, 100)
        .Block(5, 11, 100, 200);
    save.totalScore = 1234567;
    S().Enter();
    S().Frames(1);
    EXPECT_EQ(Figure(832, 160, 4), 0) << "zeros during the fade-in";
    EXPECT_EQ(Figure(808, 480, 9), 0);
    EXPECT_EQ(Figure(868, 670, 4), 0);
    EXPECT_EQ(stageRun.live.ballStock, 10000) << "not cut before the stage is set up";
    S().EnterReady();
    stageRun.live.blockUsed[1] = 0;
    stageRun.live.blockUsed[5] = 0;
    stageRun.blocksDestroyed = 2;
    S().Frames(1);
    EXPECT_EQ(Figure(832, 96, 2), 7);
    EXPECT_EQ(Figure(832, 160, 4), 9999);
    EXPECT_EQ(stageRun.live.ballStock, 9999);
    EXPECT_EQ(Figure(832, 224, 2), 2);
    EXPECT_EQ(Figure(832, 288, 4), 2);
    EXPECT_EQ(Figure(832, 352, 4), 1);
    EXPECT_EQ(Figure(832, 416, 4), 1);
    EXPECT_EQ(Figure(808, 480, 9), 1234569);
    EXPECT_EQ(Figure(868, 670, 4), 2345) << "the target shows its last four digits";
    EXPECT_EQ(fake::DrawsOf(ClearImage[2]).size(), 1u);
}

TEST_F(PlayTest, TheClearRuleBoxCountsWhatTheRuleStillWantsAsPlayGoesOn) {
    // Five breakable blocks (a real strike takes the first) and two special ones; two more
    // breakable blocks and a special one are gone by the time of the look.
    struct Case {
        int rule, target;
        int leftY;        // where the blocks-left figure stands
        int leftAtStart;  // before any block breaks
        int leftAfter;    // after the strike and the three removed blocks
        const char* what;
    };
    const Case cases[] = {
        {0, 0, 670, 7, 3, "every breakable and special block"},
        {1, 0, 670, 5, 2, "the breakable blocks only"},
        {2, 10, 626, 10, 6, "the destroyed count still to reach"},
        {2, 3, 626, 3, 0, "a reached target shows zero, never less"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetGame();
        story.emplace();
        S().Rule(c.rule, c.target).Start(5, 3, 5).BlockRow(0, 5, 20, 100, 100);
        S().Block(5, 11, 100, 300).Block(6, 11, 200, 300);
        S().Enter();
        S().Frames(1);
        EXPECT_EQ(Figure(868, c.leftY, 4), 0) << "zeros during the fade-in";
        S().EnterReady();
        PaddleAside();
        S().Frames(1);
        EXPECT_EQ(Figure(868, c.leftY, 4), c.leftAtStart);
        BallArriving(100, 100 + 20, 270);
        S().Frames(1);
        ASSERT_EQ(stageRun.live.blockUsed[0], 0) << "the ball breaks the first block";
        stageRun.live.blockUsed[1] = 0;
        stageRun.live.blockUsed[2] = 0;
        stageRun.live.blockUsed[5] = 0;
        stageRun.blocksDestroyed += 3;
        S().Frames(1);
        EXPECT_EQ(Figure(868, c.leftY, 4), c.leftAfter);
        if (c.rule == 2) {
            EXPECT_EQ(Figure(868, 670, 4), c.target) << "the target keeps its row";
        }
        EXPECT_EQ(Figure(832, 352, 4), 3) << "the destroyed counters stay as they were";
        EXPECT_EQ(Figure(832, 416, 4), 1);
    }
}

TEST_F(PlayTest, ThePanelNeverIndexesPastItsDigitsWhateverTheFileHolds) {
    S().Rule(99, -3).Start(1000, -4, 5).Block(0, 20, 100, 100);
    save.totalScore = INT_MAX;
    S().EnterReady();
    stageRun.blocksDestroyed = 4000;
    S().Frames(1);
    EXPECT_EQ(Figure(832, 96, 2), 99);
    EXPECT_EQ(Figure(832, 224, 2), 0);
    EXPECT_EQ(Figure(808, 480, 9), int((2147483647LL + 4000) % 1000000000));
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(fake::DrawsOf(ClearImage[k]).empty());
    EXPECT_EQ(Figure(868, 670, 4), -1) << "a rule that never clears has nothing left to show";
    EXPECT_EQ(Figure(868, 626, 4), -1);
}

TEST_F(PlayTest, StrangeTypeCodesAreNeitherDrawnNorLookedUp) {
    S().Block(0, -1, 300, 300)
        .Block(1, 200, 400, 300)
        .Block(2, INT_MAX, 500, 300)
        .Block(3, 20, 600, 300);
    S().EnterReady();
    PaddleAside();
    EXPECT_EQ(stageRun.classLeft[1], 3) << "unknown codes count as unbreakable";
    BallArriving(280, 300, 10);
    S().Frames(1);
    EXPECT_EQ(stageRun.live.blockUsed[0], 0) << "an unknown code breaks";
    S().Frames(30);  // its shrinking picture has nothing to draw
    EXPECT_EQ(stageRun.blockAnim[0], 0);
}

TEST_F(PlayTest, DestroyedBlocksShrinkAwayIn20FramesSpinningFaster) {
    S().Block(0, 20, 400, 300).Block(1, 20, 40, 40);
    S().EnterReady();
    PaddleAside();
    BallArriving(380, 300, 20);
    S().Frames(1);
    ASSERT_EQ(stageRun.live.blockUsed[0], 0);
    std::vector<double> scales, angles;
    for (int f = 0; f < 22; ++f) {
        S().Frames(1);
        for (const auto& d : fake::DrawsOf(BlockImage[20]))
            if (d.x == 400) {
                scales.push_back(d.scale);
                angles.push_back(d.angle);
            }
    }
    ASSERT_EQ(scales.size(), 20u);
    EXPECT_NEAR(scales.front(), 1.0, 1e-6);
    EXPECT_NEAR(scales.back(), 0.05, 1e-5);
    EXPECT_EQ(angles.front(), 0);
    for (size_t k = 2; k < angles.size(); ++k)
        EXPECT_GT(angles[k] - angles[k - 1], angles[k - 1] - angles[k - 2]);
}

TEST_F(PlayTest, AStruckTypeTenBlockPulsesAndComesBackToItsOwnSize) {
    S().Block(0, 10, 400, 300).Block(1, 20, 40, 40);
    S().EnterReady();
    PaddleAside();
    BallArriving(380, 300, 20);
    S().Frames(1);
    ASSERT_FLOAT_EQ(stageRun.blockAnim[0], 0.3f);
    for (int& a : stageRun.ballActive) a = 0;
    stageRun.ballsInPlay = 0;
    std::vector<double> scales;
    for (int f = 0; f < 20; ++f) {
        S().Frames(1);
        for (const auto& d : fake::DrawsOf(BlockImage[10])) scales.push_back(d.scale);
    }
    ASSERT_EQ(scales.size(), 20u);
    EXPECT_NEAR(scales[0], 0.7, 1e-6);
    EXPECT_NEAR(scales[15], 1.0, 1e-6);
    EXPECT_EQ(scales.back(), 1.0) << "never drawn larger than its own size";
    EXPECT_EQ(stageRun.blockAnim[0], 0.0f);
}

TEST_F(PlayTest, TouchingATypeTwelveBlockWithThePaddleRequestsDamage) {
    S().Block(0, 12, 400, 300).Block(1, 20, 40, 40);
    S().EnterReady();
    S().Mouse(415, 300);
    S().Frames(1);
    EXPECT_NE(stageRun.damageState, 0);
    ResetGame();
    story.emplace();
    S().Block(0, 12, 400, 300).Block(1, 20, 40, 40);
    S().EnterReady();
    S().Mouse(416, 300);  // on the edge: not strictly inside
    S().Frames(1);
    EXPECT_EQ(stageRun.damageState, 0);
}

TEST_F(PlayTest, IntroPagesStepWithEnterOrZ) {
    S().Block(0, 20, 40, 40);
    play.introPage = 0;
    S().EnterReady();
    std::vector<int> shown;
    for (int k = 0; k < 4; ++k) {
        S().Frames(1);
        int page = -1;
        for (int p = 0; p < 3; ++p)
            if (!fake::DrawsOf(EffectImage[kEffectIntroPage + p]).empty()) page = p;
        shown.push_back(page);
        S().Tap(k % 2 ? kKeyZ : kKeyEnter);
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, -1}));
}

}  // namespace

// ---- whole stages ----

namespace {

// Plays like a steady player: keeps the paddle at the bottom edge under the lowest falling
// ball, striking it a little off centre (the offset sweeps so the balls fan out), and launches
// a new ball whenever none is in play.
class Bot {
   public:
    explicit Bot(Story& s) : s_(s) {}
    // Runs until the play scene hands over or the limit passes; the frames run.
    int PlayUntilLeft(int limit, bool defend) {
        int f = 0;
        for (; f < limit && SceneId == kScenePlay; ++f) {
            int x = 400;
            if (defend) {
                float lowest = -1000;
                for (int k = 0; k < kBallSlots; ++k) {
                    if (stageRun.ballActive[k] <= 0 || stageRun.ballY[k] < lowest) continue;
                    lowest = stageRun.ballY[k];
                    x = int(stageRun.ballX[k]) - ((f / 9) % 41 - 20);
                }
            }
            s_.Mouse(defend ? x : 700, 762);
            if (stageRun.ballsInPlay == 0 && f % 2 == 0)
                s_.Press(kKeyZ);
            else
                s_.Release(kKeyZ);
            if (!s_.Frames(1)) break;
        }
        s_.Release(kKeyZ);
        return f;
    }

   private:
    Story& s_;
};

// The game speed stretches play's passes and nothing else: on the fake kit, whose clock moves
// only by the loop's waits, play runs at the chosen share of 40 passes a second.
TEST_F(PlayTest, TheGameSpeedSetsPlaysPassesASecond) {
    const struct {
        int speed;
        double passes;
    } cases[] = {{100, 40}, {90, 36}, {80, 32}, {70, 28}, {60, 24}, {50, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        ResetGame();
        story.emplace();
        S().Rule(kClearAll).Start(3, 1, 5).Block(0, 150, 400, 100);
        settings.gameSpeed = c.speed;
        S().EnterReady();
        const int started = NowMs();
        ASSERT_TRUE(S().Frames(400));
        ASSERT_EQ(SceneId, kScenePlay);
        EXPECT_NEAR(400 * 1000.0 / (NowMs() - started), c.passes, 0.05);
    }
}

// The dimmer draws the field's backdrop partly see-through over the black screen: darker by
// the chosen share, with no drawing added.
TEST_F(PlayTest, TheDimmerDarkensTheBackdropByItsShare) {
    const struct {
        int dim, blendMode, level;
    } cases[] = {{0, kBlendNone, 255}, {30, kBlendAlpha, 178}, {80, kBlendAlpha, 51}};
    S().Rule(kClearAll).Start(3, 1, 5).Block(0, 150, 400, 100);
    S().EnterReady();
    const int field = StageField > 0 ? StageField : EffectImage[kEffectStarField];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dim);
        settings.backdropDim = c.dim;
        ASSERT_TRUE(S().Frames(1));
        const auto backdrop = S().Draws(field);
        ASSERT_EQ(backdrop.size(), 1u);
        EXPECT_EQ(backdrop[0].blendMode, c.blendMode);
        if (c.blendMode != kBlendNone) {
            EXPECT_EQ(backdrop[0].blendLevel, c.level);
        }
    }
}

}  // namespace

TEST_F(PlayTest, AStagePlaysThroughToAClear) {
    S().Rule(kClearAll).Start(99, 0, 20);
    S().BlockRow(0, 6, 150, 240, 160).BlockRow(6, 2, 20, 300, 260).Block(8, 1, 600, 300);
    front.rowSelection[0] = 0;
    front.rowSelection[1] = 1;
    save.totalScore = 40;
    S().EnterReady();
    Bot bot(S());
    const int frames = bot.PlayUntilLeft(40000, true);
    ASSERT_EQ(SceneId, kSceneResults)
        << "after " << frames << " frames, phase " << stageRun.playPhase << ", blocks "
        << stageRun.classLeft[0] << " left";
    EXPECT_EQ(save.totalScore, 48) << "the stage's eight breakable blocks add to the total";
    EXPECT_EQ(save.unlocked[StageFlatIndex(0, 0, 2)], 1) << "the clear of stage 1 opens stage 2";
    EXPECT_EQ(stageRun.stageReady, 0);
    EXPECT_EQ(stageRun.playPhase, 0);
    for (int k = 0; k < kBallSlots; ++k) EXPECT_EQ(stageRun.ballActive[k], 0);
}

TEST_F(PlayTest, AStagePlaysThroughToAGameOver) {
    S().Rule(kClearAll).Start(5, 0, 3).BlockRow(0, 6, 150, 240, 160);
    front.rowSelection[1] = 1;
    save.totalScore = 40;
    S().EnterReady();
    Bot bot(S());
    bot.PlayUntilLeft(5000, false);
    ASSERT_EQ(SceneId, kSceneStageSelect);
    EXPECT_EQ(stageRun.live.ballStock, 0);
    EXPECT_EQ(save.totalScore, 40) << "a game over adds nothing";
    EXPECT_EQ(save.unlocked[StageFlatIndex(0, 0, 2)], 0);
}

TEST_F(PlayTest, AStageRecordOfRandomBytesPlaysWithoutHarm) {
    // Whatever a damaged file holds (codes, positions that are no numbers, huge targets and
    // counters), play must neither read outside its tables nor hang in a glide.
    std::mt19937 rng(11);
    int framesRun = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        ResetGame();
        story.emplace();
        auto* bytes = reinterpret_cast<unsigned char*>(&stage);
        for (size_t k = 0; k < sizeof stage; ++k) bytes[k] = static_cast<unsigned char>(rng());
        // Keep a share of the slots plausible so that balls meet blocks and triggers.
        for (int c = 0; c < kBlockSlots; c += 3) {
            stage.blockUsed[c] = 1;
            stage.blockX[c] = float(rng() % 900) - 50;
            stage.blockY[c] = float(rng() % 900) - 50;
        }
        for (int j = 0; j < kTriggerSlots; j += 2) {
            stage.triggerX[j] = float(rng() % 800);
            stage.triggerY[j] = float(rng() % 768);
        }
        stage.ballStock = int(rng() % 40) + 1;
        S().EnterReady();
        // Pause and Enter would leave the stage at once; the rest keep it busy.
        const int keys[] = {kKeyZ, kKeyX, kKeyC, kKeyLeft, kKeyUp};
        for (int f = 0; f < 400 && SceneId == kScenePlay; ++f) {
            S().Mouse(int(rng() % 900) - 50, 700 + int(rng() % 80));
            for (int key : keys) {
                if (rng() % 6 == 0)
                    S().Press(key);
                else
                    S().Release(key);
            }
            ASSERT_TRUE(S().Frames(1));
            ASSERT_LE(stageRun.ballsInPlay, kBallLaunchSlots);
            framesRun += 1;
        }
        fake::ReleaseAll();
    }
    EXPECT_GT(framesRun, 800) << "the stages should mostly keep running";
}
