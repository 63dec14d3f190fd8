// Impact feedback: it shows what happens, and a stage played with it plays out exactly as one
// played with the plain look.
// SPDX-License-Identifier: MIT
#include "play/feedback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

#include "app/shell.h"
#include "base/assets.h"
#include "base/system_files.h"
#include "bullets/bullets.h"
#include "kit/fake/fake_kit.h"
#include "kit/kit.h"
#include "play/damage.h"
#include "play/play_state.h"
#include "play/stage_end.h"
#include "stage/stage_record.h"
#include "tests/play_harness.h"
#include "tests/support.h"

namespace {

using playtest::Story;

// FNV-1a over the bytes of the values fed to it.
class Digest {
   public:
    template <typename T>
    void Add(const T& v) {
        Bytes(&v, sizeof v);
    }
    template <typename T, size_t N>
    void Add(const T (&a)[N]) {
        for (const T& v : a) Add(v);
    }
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h_ = (h_ ^ b[i]) * 1099511628211ull;
    }
    uint64_t value() const { return h_; }

   private:
    uint64_t h_ = 1469598103934665603ull;
};

// Everything a rule of play can reach, field by field (no struct padding is read): the play
// state, the stage record, the bullet pool, damage and bomb, the stage end, the save record, the
// scene, the kit's random numbers and the sounds played.
uint64_t PlayDigest() {
    Digest d;
    const PlayState& p = play;
    const StageRunState& r = stageRun;
    d.Add(p.paddleX), d.Add(p.paddleY), d.Add(p.keyboardSteering), d.Add(p.mouseX);
    d.Add(p.mouseY), d.Add(p.prevMouseX), d.Add(p.prevMouseY), d.Add(p.backdropAngle);
    d.Add(p.introPage), d.Add(r.ballX), d.Add(r.ballY), d.Add(r.ballAngle), d.Add(r.ballActive);
    d.Add(r.ballsInPlay), d.Add(r.viewX), d.Add(r.viewY), d.Add(r.scrolling);
    d.Add(r.scrollStep), d.Add(r.scrollVelocity), d.Add(r.scrollDone), d.Add(r.scrollTarget);
    d.Add(r.paused), d.Add(r.bounceSoundRequest), d.Add(r.blockAnim), d.Add(r.blockSpin);
    d.Add(r.blocksDestroyed), d.Add(r.classAtStart), d.Add(r.classLeft), d.Add(r.stageReady);
    d.Add(r.playPhase), d.Add(r.lastTrigger), d.Add(r.damageState), d.Add(r.damageCount);
    d.Bytes(&r.live, sizeof r.live);  // the stage in play, a packed file record
    for (const Bullet& b : bullets.pool) {
        d.Add(b.active), d.Add(b.kind), d.Add(b.image), d.Add(b.x), d.Add(b.y);
        d.Add(b.angle), d.Add(b.speed), d.Add(b.spin), d.Add(b.counter);
    }
    d.Add(bullets.nextBulletSlot);
    const StageRunState& q = stageRun;
    d.Add(q.damageX), d.Add(q.damageY), d.Add(q.ringAlpha), d.Add(q.ringScale);
    d.Add(q.bombState), d.Add(q.bombTimer), d.Add(q.bombAlpha), d.Add(q.bombSlide);
    d.Add(play.orbitAngle), d.Add(play.orbitX), d.Add(play.orbitY);
    d.Add(stageRun.bannerY), d.Add(stageRun.resultAlpha), d.Add(stageRun.resultAngle);
    d.Add(stageRun.jingleWaitFrames);
    // The save record is a packed file record; its plain-look byte is what the two runs differ in.
    d.Bytes(&save, offsetof(SaveRecord, plainLook));
    d.Bytes(&save.reserved2, sizeof save.reserved2);
    d.Add(SceneId), d.Add(TransitionAlpha), d.Add(EntryVeilAlpha);
    d.Add(PlayRandomState());
    for (const fake::SoundCall& s : fake::K().sounds) d.Add(s.op), d.Add(s.handle), d.Add(s.mode);
    return d.value();
}

// A stage with something of every kind: plain, bullet, hard and pulsing blocks, an extra ball,
// a life, a turning block, and a second screen to the right that a kind-1 trigger glides to.
void BuildBusyStage(Story& s) {
    s.Rule(kClearAll).Start(99, 2, 60);
    s.BlockRow(0, 20, 150, 96, 128);
    s.BlockRow(20, 10, 20, 96, 192).BlockRow(30, 5, 45, 480, 192);
    s.Block(40, 1, 160, 320).Block(41, 3, 400, 320).Block(42, 83, 640, 320);
    s.Block(43, 10, 288, 288).Block(44, 10, 528, 288);
    s.Block(45, 14, 64, 288).Block(46, 141, 736, 288).Block(47, 16, 48, 448);
    s.BlockRow(48, 12, 160, 928, 160).BlockRow(60, 6, 62, 992, 224);
    s.Trigger(0, kTriggerView, 400, 64, -25, 0);
    s.Trigger(1, kTriggerTouch, 720, 420, -25, 0, 0, 1)
        .Trigger(2, kTriggerTouch, 880, 420, 0, 0, 0, 1);
    ComputeNeighbours(&stage);
}

struct BusyRun {
    std::vector<uint64_t> digests;
    std::set<int> picturesDrawn;  // feedback pictures seen
    int shardDraws = 0;           // small turned copies of block pictures
    bool glided = false, paused = false;
    int damage = 0, bombsUsed = 0;
};

// Plays the busy stage for `frames` passes: a bot follows the lowest falling ball, launches
// whenever few balls are out, bombs twice and pauses once.
BusyRun PlayBusyStage(bool plainLook, int frames) {
    ResetGame();
    save.plainLook = plainLook ? 1 : 0;
    Story s;
    BuildBusyStage(s);
    s.EnterReady();
    BusyRun run;
    int launches = 0;
    for (int f = 0; f < frames && SceneId == kScenePlay; ++f) {
        fake::ReleaseAll();
        int target = -1;
        for (int b = 0; b < kBallSlots; ++b) {
            if (stageRun.ballActive[b] <= 0 || stageRun.ballAngle[b] <= 0 ||
                stageRun.ballAngle[b] >= 180)
                continue;
            if (target < 0 || stageRun.ballY[b] > stageRun.ballY[target]) target = b;
        }
        const int x = target >= 0 ? int(stageRun.ballX[target]) + ((f / 50) % 2 ? 14 : -14) : 400;
        fake::MoveMouse(x, 767);
        if (stageRun.ballsInPlay < 3 && f % 20 == 0) fake::Press(launches++ % 2 ? kKeyZ : kKeyX);
        if (f == 700 || f == 2100) fake::Press(kKeyC);
        if (f == 1300 || f == 1320) fake::Press(kKeySpace);
        s.Frames(1);
        run.digests.push_back(PlayDigest());
        run.glided = run.glided || stageRun.scrolling;
        run.paused = run.paused || stageRun.paused;
        for (const fake::DrawCall& d : fake::K().draws) {
            for (int k = 0; k < kFeedbackPictures; ++k)
                if (d.handle == FeedbackImage[k]) run.picturesDrawn.insert(k);
            if (d.blendMode == 1 && std::fabs(d.scale - 0.28) < 1e-9)
                for (int t = 0; t < kBlockTypes; ++t)
                    if (d.handle == BlockImage[t]) ++run.shardDraws;
        }
    }
    run.damage = stageRun.damageCount;
    run.bombsUsed = 2 - stageRun.live.bombs;
    return run;
}

TEST(Feedback, AStagePlaysTheSameFrameByFrameWithAndWithoutIt) {
    constexpr int kFrames = 3000;
    const BusyRun shown = PlayBusyStage(false, kFrames);
    const BusyRun plain = PlayBusyStage(true, kFrames);

    // Not a test of nothing: the stage ran long enough for every kind of feedback to show.
    ASSERT_EQ(shown.digests.size(), size_t(kFrames));
    EXPECT_EQ(shown.picturesDrawn.size(), size_t(kFeedbackPictures));
    EXPECT_GT(shown.shardDraws, 0);
    EXPECT_TRUE(shown.glided);
    EXPECT_TRUE(shown.paused);
    EXPECT_GT(shown.damage, 0);
    EXPECT_EQ(shown.bombsUsed, 2);
    EXPECT_TRUE(plain.picturesDrawn.empty());
    EXPECT_EQ(plain.shardDraws, 0);

    ASSERT_EQ(shown.digests.size(), plain.digests.size());
    for (size_t f = 0; f < shown.digests.size(); ++f)
        ASSERT_EQ(shown.digests[f], plain.digests[f]) << "first difference in frame " << f;
}

class FeedbackTest : public ::testing::Test {
   protected:
    std::optional<Story> story;
    void SetUp() override {
        ResetGame();
        story.emplace();
    }
    Story& S() { return *story; }
    int DrawsOf(FeedbackPicture k) { return int(fake::DrawsOf(FeedbackImage[k]).size()); }
};

TEST_F(FeedbackTest, ABreakingBlockBurstsIntoShardsOfItsOwnPictureAndScoresAPopUp) {
    S().Block(0, 155, 400, 300).Block(1, 20, 40, 40);
    S().EnterReady();
    S().Mouse(60, 40);
    S().Frames(1);
    S().Ball(375, 300, 0);  // one step into the block's left face
    S().Frames(1);
    ASSERT_EQ(stageRun.live.blockUsed[0], 0);
    EXPECT_EQ(DrawsOf(kFeedbackPop), 1) << "the pop-up shows in the frame of the break";
    S().Frames(1);  // the rest is drawn over the blocks, which come before the balls
    int shards = 0;
    for (const fake::DrawCall& d : fake::DrawsOf(BlockImage[155]))
        if (d.scale < 0.5) ++shards;
    EXPECT_EQ(shards, 5);
    EXPECT_EQ(DrawsOf(kFeedbackBurst), 1);
    EXPECT_EQ(DrawsOf(kFeedbackSpark), 3);
    // Everything fades and is gone within a second.
    S().Frames(40);
    EXPECT_EQ(DrawsOf(kFeedbackBurst) + DrawsOf(kFeedbackPop) + DrawsOf(kFeedbackSpark), 0);
    for (const fake::DrawCall& d : fake::DrawsOf(BlockImage[155])) EXPECT_GE(d.scale, 0.5);
}

TEST_F(FeedbackTest, AHardBlockFlashesWhereItStandsAndTheFlashFollowsAGlide) {
    S().Block(0, 1, 400, 300).Block(1, 20, 40, 40);
    S().EnterReady();
    S().Mouse(60, 40);
    S().Frames(1);
    S().Ball(375, 300, 0);
    S().Frames(2);
    ASSERT_EQ(stageRun.live.blockUsed[0], 1);
    std::vector<fake::DrawCall> flash = fake::DrawsOf(FeedbackImage[kFeedbackBlockFlash]);
    ASSERT_EQ(flash.size(), 1u);
    EXPECT_FLOAT_EQ(flash[0].x, 400);
    EXPECT_EQ(flash[0].blendMode, 1);
    stageRun.viewX = -32;  // the view moves on: the flash stays on its block
    S().Frames(1);
    flash = fake::DrawsOf(FeedbackImage[kFeedbackBlockFlash]);
    ASSERT_EQ(flash.size(), 1u);
    EXPECT_FLOAT_EQ(flash[0].x, 368);
    S().Frames(10);
    EXPECT_EQ(DrawsOf(kFeedbackBlockFlash), 0);
}

TEST_F(FeedbackTest, ThePaddleFlashesWhenABallComesBackAndWhenItIsHit) {
    S().Block(1, 20, 40, 40);
    S().EnterReady();
    S().PaddleAt(400, 700);
    S().Ball(400, 680, 90);  // falling onto the top face
    S().Frames(2);
    ASSERT_GT(stageRun.ballAngle[0], 180) << "the ball went back up";
    EXPECT_EQ(DrawsOf(kFeedbackPaddleCatch), 1);
    EXPECT_EQ(DrawsOf(kFeedbackPaddleHurt), 0);
    stageRun.damageState = 1;
    S().Frames(2);
    EXPECT_EQ(DrawsOf(kFeedbackPaddleHurt), 1);
    const std::vector<fake::DrawCall> hurt = fake::DrawsOf(FeedbackImage[kFeedbackPaddleHurt]);
    EXPECT_FLOAT_EQ(hurt[0].x, play.paddleX);
}

TEST_F(FeedbackTest, AMovingBallDrawsItsTrailBehindItAndANewOrStillBallNone) {
    S().Block(1, 20, 40, 40);
    S().EnterReady();
    S().Mouse(60, 40);
    S().Frames(1);
    S().Ball(400, 400, 0);  // moving right
    S().Frames(1);
    EXPECT_EQ(DrawsOf(kFeedbackTrail), 0) << "a ball's first frame has nothing behind it";
    S().Frames(1);
    std::vector<fake::DrawCall> trail = fake::DrawsOf(FeedbackImage[kFeedbackTrail]);
    ASSERT_EQ(trail.size(), 1u);
    EXPECT_LT(trail[0].x, stageRun.ballX[0]) << "behind a ball moving right";
    EXPECT_NEAR(trail[0].angle, 0.0, 1e-6);
    // A glide carries the balls along, but they hang still in it: no trail.
    stageRun.scrolling = 1;
    stageRun.scrollTarget[kAxisX] = 96;
    S().Frames(3);
    ASSERT_EQ(stageRun.scrolling, 1);
    EXPECT_EQ(DrawsOf(kFeedbackTrail), 0);
}

TEST_F(FeedbackTest, ThePlainLookDrawsNothingAndKeepsNoEffects) {
    save.plainLook = 1;
    S().Block(0, 155, 400, 300).Block(2, 1, 400, 400).Block(1, 20, 40, 40);
    S().EnterReady();
    S().Mouse(60, 40);
    S().Frames(1);
    S().Ball(375, 300, 0);
    S().Ball(375, 400, 0);
    S().Frames(3);
    for (int k = 0; k < kFeedbackPictures; ++k) EXPECT_EQ(DrawsOf(FeedbackPicture(k)), 0) << k;
    for (const FeedbackShard& s : feedback.shards) EXPECT_EQ(s.life, 0);
    for (const FeedbackFlash& f : feedback.flashes) EXPECT_EQ(f.life, 0);
}

TEST_F(FeedbackTest, PoolsNeverGrowPastTheirSlotsHoweverManyBlocksBreak) {
    // 200 breakable blocks struck in one frame by 200 balls: the pools take the newest effects.
    for (int k = 0; k < 200; ++k)
        S().Block(k, 155, float(48 + (k % 20) * 36), float(100 + (k / 20) * 48));
    S().Block(300, 20, 20, 740);
    S().EnterReady();
    S().Mouse(60, 40);
    S().Frames(1);
    for (int k = 0; k < 200; ++k)
        S().Ball(float(48 + (k % 20) * 36 - 25), float(100 + (k / 20) * 48), 0);
    S().Frames(1);
    int shards = 0;
    for (const FeedbackShard& s : feedback.shards) shards += s.life > 0;
    EXPECT_EQ(shards, kShardSlots);
    EXPECT_LE(DrawsOf(kFeedbackPop), kPopSlots);
}

}  // namespace
