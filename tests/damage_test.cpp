// Tests of paddle damage (lives, rings, grace time) and of the bomb.
// SPDX-License-Identifier: MIT
#include "play/damage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/shell.h"
#include "base/assets.h"
#include "base/settings.h"
#include "base/system_files.h"
#include "bullets/bullets.h"
#include "kit/fake/fake_kit.h"
#include "kit/kit.h"
#include "play/play_state.h"
#include "play/stage_end.h"
#include "stage/stage_record.h"
#include "tests/play_harness.h"
#include "tests/support.h"

namespace {

class Damage : public ::testing::Test {
   protected:
    void SetUp() override {
        ResetGame();
        fake::K().pretendAssets = true;
        for (int k = 1; k < kEffectSlots; ++k) EffectImage[k] = LoadImage("image\\effect.png");
        for (int k = 1; k <= 13; ++k) SoundEffect[k] = LoadSound("image\\se.wav", 1);
        SceneId = kScenePlay;
        stageRun.stageReady = 1;
        play.paddleX = 400.7f;
        play.paddleY = 761.9f;
        stageRun.live.lives = 3;
        stageRun.live.bombs = 2;
    }
    // One frame's share of this module: damage first, the bomb later in the frame.
    static void Frame() {
        UpdateDamage();
        UpdateBomb();
    }
};

// ---- damage ----

TEST_F(Damage, AHitCostsALifeShowsRingsForFortyFramesThenFortyFramesOfGrace) {
    stageRun.damageState = 1;
    std::vector<int> ringDraws(4, 0);
    std::vector<int> firstDrawFrame(4, -1);
    int frames = 0;
    while (frames < 200) {
        fake::K().draws.clear();
        UpdateDamage();
        ++frames;
        for (int k = 0; k < 4; ++k) {
            auto draws = fake::DrawsOf(EffectImage[kEffectDamageRing + k]);
            for (const auto& d : draws) {
                EXPECT_EQ(d.x, 400);
                EXPECT_EQ(d.y, 761);
                EXPECT_NEAR(d.angle, k * (5 * k + 38) * 3.1415927 / 180, 1e-6);
                EXPECT_EQ(d.blendMode, 1);
                if (firstDrawFrame[k] < 0) firstDrawFrame[k] = frames;
            }
            ringDraws[k] += int(draws.size());
        }
        if (stageRun.damageState != 2) break;
    }
    // One frame takes the hit, the rings run 40 frames.
    EXPECT_EQ(frames, 41);
    EXPECT_EQ(stageRun.damageState, 3);
    EXPECT_EQ(stageRun.live.lives, 2);
    EXPECT_EQ(stageRun.damageCount, 1);
    EXPECT_EQ(fake::PlaysOf(SoundEffect[7]), 1);
    // The rings start one after another.
    EXPECT_EQ(firstDrawFrame, (std::vector<int>{2, 5, 10, 11}));
    EXPECT_EQ(ringDraws, (std::vector<int>{40, 37, 32, 31}));
    EXPECT_EQ(fake::K().blendMode, 0);

    int grace = 0;
    while (stageRun.damageState == 3 && grace < 200) {
        UpdateDamage();
        ++grace;
    }
    EXPECT_EQ(grace, 40);
    EXPECT_EQ(stageRun.damageState, 0);
    EXPECT_EQ(stageRun.live.lives, 2);
}

TEST_F(Damage, AStrikeDuringTheRingsOrTheGraceTimeCostsAnotherLifeAndRestartsTheRings) {
    // A type-142 strike requests damage whatever the state; bullets and type-12 blocks do not.
    for (int after : {1, 20, 41, 60, 80}) {
        SCOPED_TRACE(after);
        ResetGame();
        SetUp();
        stageRun.damageState = 1;
        for (int n = 0; n < after; ++n) UpdateDamage();
        ASSERT_NE(stageRun.damageState, 0);
        play.paddleX = 100;
        play.paddleY = 200;
        stageRun.damageState = 1;  // the strike
        fake::K().draws.clear();
        UpdateDamage();
        EXPECT_EQ(stageRun.live.lives, 1);
        EXPECT_EQ(stageRun.damageCount, 2);
        EXPECT_EQ(fake::PlaysOf(SoundEffect[7]), 2);
        EXPECT_EQ(stageRun.damageState, 2);
        EXPECT_EQ(stageRun.ringAlpha[3], 400);
        EXPECT_FLOAT_EQ(stageRun.ringScale[1], -0.1f);
        EXPECT_EQ(stageRun.damageX, 100);
        EXPECT_EQ(stageRun.damageY, 200);
        // The whole ring and grace time runs again from the start.
        int frames = 0;
        while (stageRun.damageState != 0 && frames < 200) {
            UpdateDamage();
            ++frames;
        }
        EXPECT_EQ(frames, 80);
    }
}

TEST_F(Damage, BulletsCannotHurtDuringTheRingsAndGraceTime) {
    // A bullet sitting on the paddle the whole time: only the first touch costs a life until
    // the grace time is over.
    SpawnBullet(play.paddleX, play.paddleY, 1, 1, 0.0f, 0.0f, 0.0f, 0);
    ASSERT_EQ(bullets.pool[0].active, 1) << "SpawnBullet is not in place yet";
    int livesLost = 0;
    for (int n = 0; n < 200; ++n) {
        int livesBefore = stageRun.live.lives;
        UpdateDamage();
        if (stageRun.live.lives != livesBefore) ++livesLost;
        if (n > 0 && stageRun.damageState == 0) break;
        UpdatePlayBullets();
    }
    // Requested in the first frame, taken in the second, then the rings and the grace time.
    EXPECT_EQ(livesLost, 1);
    EXPECT_EQ(stageRun.live.lives, 2);
    EXPECT_EQ(stageRun.damageState, 0);
    // Once the grace time is over the same bullet hurts again.
    UpdatePlayBullets();
    EXPECT_EQ(stageRun.damageState, 1);
}

TEST_F(Damage, HitsDuringTheStageEndAreDropped) {
    for (int phase : {1, 4, 7, 10, 11, 100, 101}) {
        SCOPED_TRACE(phase);
        stageRun.playPhase = phase;
        stageRun.damageState = 1;
        UpdateDamage();
        EXPECT_EQ(stageRun.damageState, 0);
        EXPECT_EQ(stageRun.live.lives, 3);
        EXPECT_EQ(stageRun.damageCount, 0);
        EXPECT_EQ(stageRun.playPhase, phase);
        EXPECT_EQ(fake::PlaysOf(SoundEffect[7]), 0);
    }
}

TEST_F(Damage, TheLastLifeEndsTheStageByPhase) {
    struct Case {
        const char* name;
        int phase, lives;
        int nextPhase, jingle;
    } cases[] = {
        {"running", 0, 1, 100, 10},
        {"cleared and waiting", -1, 1, 10, 9},
        {"lives already zero in the file", 0, 0, 100, 10},
        {"lives left", 0, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetGame();
        SetUp();
        stageRun.live.lives = c.lives;
        stageRun.playPhase = c.phase;
        stageRun.resultAlpha = 77;
        stageRun.resultAngle = -3;
        stageRun.damageState = 1;
        UpdateDamage();
        EXPECT_EQ(stageRun.playPhase, c.nextPhase == 0 ? c.phase : c.nextPhase);
        if (c.jingle) {
            EXPECT_EQ(fake::PlaysOf(SoundEffect[c.jingle]), 1);
            EXPECT_EQ(stageRun.resultAlpha, 0);
            EXPECT_EQ(stageRun.resultAngle, 0);
        } else {
            EXPECT_EQ(fake::PlaysOf(SoundEffect[9]) + fake::PlaysOf(SoundEffect[10]), 0);
        }
    }
}

TEST_F(Damage, AnUnknownStateGoesIdle) {
    stageRun.damageState = 7;
    UpdateDamage();
    EXPECT_EQ(stageRun.damageState, 0);
    EXPECT_EQ(stageRun.live.lives, 3);
}

// ---- bomb ----

TEST_F(Damage, BombStartsOnlyOnAPressWithBombsLeft) {
    struct Case {
        const char* name;
        int bombs, hold;
        bool starts;
    } cases[] = {
        {"pressed", 2, 1, true},
        {"held", 2, 3, false},
        {"no bombs", 0, 1, false},
        {"negative bombs", -4, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetGame();
        SetUp();
        stageRun.live.bombs = c.bombs;
        KeyHold[kKeyC] = c.hold;
        UpdateBomb();
        EXPECT_EQ(stageRun.bombState, c.starts ? 1 : 0);
        EXPECT_EQ(stageRun.live.bombs, c.starts ? c.bombs - 1 : c.bombs);
    }
}

TEST_F(Damage, BombRuns205FramesAndCannotBeRestartedMeanwhile) {
    KeyHold[kKeyC] = 1;
    UpdateBomb();
    ASSERT_EQ(stageRun.bombState, 1);
    fake::K().draws.clear();
    UpdateBomb();  // the start frame: the sound, nothing drawn
    EXPECT_EQ(stageRun.bombState, 2);
    EXPECT_EQ(fake::PlaysOf(SoundEffect[12]), 1);
    EXPECT_TRUE(fake::K().draws.empty());

    int running = 0;
    while (stageRun.bombState == 2 && running < 1000) {
        KeyHold[kKeyC] = 1;  // pressing again changes nothing while it runs
        UpdateBomb();
        ++running;
    }
    EXPECT_EQ(running, 205);
    EXPECT_EQ(stageRun.live.bombs, 1);
    EXPECT_EQ(stageRun.bombAlpha, 0);
    // Three flashes, each with its sound.
    EXPECT_EQ(fake::PlaysOf(SoundEffect[13]), 3);
    int blackRects = 0;
    for (const auto& d : fake::K().draws)
        if (d.kind == fake::DrawKind::Rect && d.colour == GetColour(0, 0, 0)) ++blackRects;
    EXPECT_EQ(blackRects, 3);
    EXPECT_EQ(fake::K().blendMode, 0);
}

TEST_F(Damage, BombClearsBulletsFiredDuringItsFirst131RunningFrames) {
    for (int i = 0; i < 50; ++i) SpawnBullet(100.0f + i, 100, 1, 1, 1.0f, 0.0f, 0.0f, 0);
    ASSERT_EQ(bullets.pool[49].active, 1) << "SpawnBullet is not in place yet";
    KeyHold[kKeyC] = 1;
    UpdateBomb();
    KeyHold[kKeyC] = 0;
    UpdateBomb();
    // Not yet: the start frame clears nothing.
    EXPECT_EQ(bullets.pool[0].active, 1);

    // In each running frame a ball strike fires a bullet before the bomb's turn.
    for (int frame = 1; frame <= 131; ++frame) {
        int slot = bullets.nextBulletSlot;
        SpawnBullet(300, 300, 1, 1, 1.0f, 0.0f, 0.0f, 0);
        UpdateBomb();
        ASSERT_EQ(bullets.pool[slot].active, 0) << "running frame " << frame;
        if (frame == 1) {
            for (int i = 0; i < 50; ++i) ASSERT_EQ(bullets.pool[i].active, 0);
        }
    }
    int slot = bullets.nextBulletSlot;
    SpawnBullet(300, 300, 1, 1, 1.0f, 0.0f, 0.0f, 0);
    UpdateBomb();
    EXPECT_EQ(stageRun.bombState, 2);
    EXPECT_EQ(bullets.pool[slot].active, 1);
}

TEST_F(Damage, BombLeavesSlotsThatAreNotLiveAlone) {
    bullets.pool[3].active = 2;  // not exactly 1: not a live bullet, left as it is
    bullets.pool[4].active = 1;
    stageRun.bombState = 1;
    UpdateBomb();
    UpdateBomb();
    EXPECT_EQ(bullets.pool[3].active, 2);
    EXPECT_EQ(bullets.pool[4].active, 0);
}

TEST_F(Damage, BombPicturesFollowTheCharacter) {
    struct Case {
        int character, shown;  // the character whose pictures are drawn
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}, {99999, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        ResetGame();
        SetUp();
        save.character = c.character;
        stageRun.bombState = 1;
        UpdateBomb();
        fake::K().draws.clear();
        UpdateBomb();
        const int cutIn = kEffectCharacter + c.shown, orbit = kEffectBombOrbit + c.shown;
        EXPECT_EQ(fake::DrawsOf(EffectImage[cutIn]).size(), 1u);
        EXPECT_EQ(fake::DrawsOf(EffectImage[orbit]).size(), 4u);
        for (int k = kEffectCharacter; k < kEffectBombOrbit + 3; ++k) {
            if (k != cutIn && k != orbit) {
                EXPECT_TRUE(fake::DrawsOf(EffectImage[k]).empty());
            }
        }
    }
}

TEST_F(Damage, BombFirstFrameDrawsWashOrbitsAndCutIn) {
    stageRun.bombState = 1;
    UpdateBomb();
    fake::K().draws.clear();
    UpdateBomb();
    const auto& draws = fake::K().draws;
    ASSERT_EQ(draws.size(), 6u);
    // The white wash at the brightness before this frame's rise.
    EXPECT_EQ(draws[0].kind, fake::DrawKind::Rect);
    EXPECT_EQ(draws[0].colour, GetColour(255, 255, 255));
    EXPECT_EQ(draws[0].x2, 800);
    EXPECT_EQ(draws[0].y2, 768);
    EXPECT_EQ(draws[0].blendMode, 1);
    EXPECT_EQ(draws[0].blendLevel, 0);
    // The first bomb of the run draws its orbiting pictures at (0, 0), at the start angles.
    const float startAngles[4] = {100, 200, 300, 350};
    for (int k = 0; k < 4; ++k) {
        const auto& d = draws[1 + k];
        EXPECT_EQ(d.kind, fake::DrawKind::RotatedF);
        EXPECT_EQ(d.x, 0);
        EXPECT_EQ(d.y, 0);
        EXPECT_EQ(d.blendMode, 2);
        double a = startAngles[k] * 3.1415927 / 180;
        EXPECT_NEAR(d.angle, a, 1e-6);
        EXPECT_NEAR(d.scale, std::sin(a) * 0.5 + (2 - 0.1 * k), 1e-6);
    }
    // Then they move for the next frame.
    EXPECT_NEAR(play.orbitX[0], std::cos(100 * 3.1415927 / 180) * 80 + 300, 1e-3);
    EXPECT_NEAR(play.orbitY[3], std::sin(350 * 3.1415927 / 180) * 180 + 140, 1e-3);
    EXPECT_NEAR(play.orbitAngle[1], 207.2, 1e-4);
    // The cut-in: brightness 2 after the rise, slid up by one.
    const auto& cut = draws[5];
    EXPECT_EQ(cut.kind, fake::DrawKind::ImageF);
    EXPECT_EQ(cut.blendMode, 1);
    EXPECT_EQ(cut.blendLevel, int(2.0 / 150 * 255));
    EXPECT_NEAR(cut.x, std::sin(2.0 / 150 * 90 * 3.1415927 / 180) * 550 - 185, 1e-3);
    EXPECT_FLOAT_EQ(cut.y, 169);
}

TEST_F(Damage, OrbitAnglesWrapAndCarryOverToTheNextBomb) {
    play.orbitAngle[2] = 359;
    play.orbitAngle[0] = 361;
    stageRun.bombState = 1;
    UpdateBomb();
    UpdateBomb();
    EXPECT_NEAR(play.orbitAngle[0], 1 + 4.1, 1e-4);
    EXPECT_NEAR(play.orbitAngle[2], 359 + 3.2, 1e-4);
    UpdateBomb();
    EXPECT_NEAR(play.orbitAngle[2], 2.2 + 3.2, 1e-4);
}

TEST_F(Damage, CutInShakesWithTheFirstDrawForY) {
    stageRun.bombState = 2;
    stageRun.bombTimer = 79;  // becomes 80 before the cut-in is drawn
    stageRun.bombAlpha = 150;
    stageRun.bombSlide = 90;
    SeedRandom(4242);
    int first = CosmeticRandom(10);
    int second = CosmeticRandom(10);
    int nextForPlay = Random(50);
    SeedRandom(4242);
    fake::K().draws.clear();
    UpdateBomb();
    auto cut = fake::DrawsOf(EffectImage[kEffectCharacter]);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_NEAR(cut[0].x, 550 - 185 + second - 5, 1e-3);
    EXPECT_NEAR(cut[0].y, 89 + first - 5, 1e-3);
    EXPECT_EQ(fake::PlaysOf(SoundEffect[13]), 0);
    // The shake is looks only: the play stream (ball reflections) is where it was.
    EXPECT_EQ(Random(50), nextForPlay);
}

// "Reduce flashing": the bomb strikes with its sounds but without the three dark full-field
// flashes, and the cut-in glides without shaking.
TEST_F(Damage, ReducedFlashingDropsTheDarkFlashesAndTheShake) {
    settings.reduceFlashing = true;
    KeyHold[kKeyC] = 1;
    UpdateBomb();
    KeyHold[kKeyC] = 0;
    fake::K().draws.clear();
    std::vector<float> cutInY;
    while (stageRun.bombState != 0) {
        const size_t before = fake::K().draws.size();
        UpdateBomb();
        for (size_t i = before; i < fake::K().draws.size(); ++i)
            if (fake::K().draws[i].handle == EffectImage[kEffectCharacter])
                cutInY.push_back(fake::K().draws[i].y);
    }
    EXPECT_EQ(fake::PlaysOf(SoundEffect[13]), 3) << "the strikes still sound";
    for (const auto& d : fake::K().draws)
        EXPECT_FALSE(d.kind == fake::DrawKind::Rect && d.colour == GetColour(0, 0, 0));
    ASSERT_GT(cutInY.size(), 100u);
    for (size_t i = 1; i < cutInY.size(); ++i)
        ASSERT_FLOAT_EQ(cutInY[i], cutInY[i - 1] - 1) << "frame " << i << ": a steady glide";
}

TEST_F(Damage, BombWorksThroughTheStageEnd) {
    // The stage end resets the bomb with the rest of the play state.
    stageRun.playPhase = 11;
    KeyHold[kKeyC] = 1;
    UpdateBomb();
    EXPECT_EQ(stageRun.bombState, 1);
    KeyHold[kKeyC] = 2;
    UpdateBomb();
    UpdateBomb();
    EXPECT_EQ(stageRun.bombState, 2);
    TransitionAlpha = 255;
    RunClearSequence();
    EXPECT_EQ(SceneId, kSceneResults);
    EXPECT_EQ(stageRun.bombState, 0);
    EXPECT_EQ(stageRun.live.bombs, 1);
}

}  // namespace

// ---- stories through the play scene ----

namespace {

class DamageStory : public ::testing::Test {
   protected:
    void SetUp() override { ResetGame(); }

    // Runs frames until the ball has struck (the destroyed count moves); returns the frames run.
    static int RunUntilStrike(playtest::Story& story, int limit = 60) {
        int before = stageRun.blocksDestroyed;
        for (int n = 1; n <= limit; ++n) {
            story.Frames(1);
            if (stageRun.blocksDestroyed != before) return n;
        }
        return -1;
    }
    static int LiveBullets() {
        int n = 0;
        for (const Bullet& b : bullets.pool) n += b.active == 1;
        return n;
    }
    static int BulletDraws() {
        int n = 0;
        for (int k = 1; k <= 20; ++k) n += int(fake::DrawsOf(BulletImage[k]).size());
        return n;
    }
};

TEST_F(DamageStory, BulletsFiredDuringTheBombsFirst131FramesAreNeverSeen) {
    playtest::Story story;
    // Bullet blocks stacked up the field, each struck by its own ball at a chosen moment.
    story.Block(0, 20, 400, 200).Block(1, 20, 100, 200).Start(3, 1, 10);
    story.EnterReady();
    story.PaddleAt(400, 700);

    story.Tap(kKeyC);  // bomb requested
    story.Frames(1);   // bomb starts
    ASSERT_EQ(stageRun.bombState, 2);

    // A strike while the bomb clears: the pattern is fired and gone in the same frame.
    story.Ball(400, 240, 270);
    int slotBefore = bullets.nextBulletSlot;
    ASSERT_GT(RunUntilStrike(story), 0);
    ASSERT_NE(bullets.nextBulletSlot, slotBefore) << "the block fired nothing";
    EXPECT_EQ(LiveBullets(), 0);
    story.Frames(1);
    EXPECT_EQ(BulletDraws(), 0);

    // After the first 131 running frames a strike's bullets stay and fly.
    while (stageRun.bombTimer <= 131) story.Frames(1);
    ASSERT_EQ(stageRun.bombState, 2);
    story.Ball(100, 240, 270);
    ASSERT_GT(RunUntilStrike(story), 0);
    EXPECT_GT(LiveBullets(), 0);
    story.Frames(1);
    EXPECT_GT(BulletDraws(), 0);
}

TEST_F(DamageStory, ATypeStrikeDuringTheGraceTimeCostsAnotherLife) {
    playtest::Story story;
    story.Block(0, 142, 400, 200).Block(1, 30, 40, 40).Start(3, 0, 10);
    story.EnterReady();
    story.PaddleAt(600, 700);
    // A bullet resting on the paddle: one life, then nothing during the rings and grace time.
    SpawnBullet(600, 700, 1, 1, 0.0f, 0.0f, 0.0f, 0);
    story.Frames(30);
    EXPECT_EQ(stageRun.live.lives, 2);
    EXPECT_NE(stageRun.damageState, 0);
    bullets = BulletPoolState();
    while (stageRun.damageState != 3) story.Frames(1);
    story.Frames(5);
    ASSERT_EQ(stageRun.damageState, 3);
    // The strike on the type-142 block still hurts.
    story.Ball(400, 240, 270);
    ASSERT_GT(RunUntilStrike(story), 0);
    story.Frames(1);
    EXPECT_EQ(stageRun.live.lives, 1);
    EXPECT_EQ(stageRun.damageCount, 2);
    EXPECT_EQ(stageRun.damageState, 2);
}

TEST_F(DamageStory, TheBombWorksDuringTheFadeInButNotWhilePaused) {
    playtest::Story story;
    story.Block(0, 30, 40, 40).Start(3, 2, 10);
    story.Enter();
    story.Tap(kKeyC);
    EXPECT_EQ(stageRun.stageReady, 0);
    EXPECT_EQ(stageRun.bombState, 1);
    EXPECT_EQ(stageRun.live.bombs, 1);
    while (stageRun.bombState != 0) story.Frames(1);
    while (stageRun.stageReady == 0) story.Frames(1);
    story.Tap(kKeySpace);
    ASSERT_EQ(stageRun.paused, 1);
    story.Tap(kKeyC);
    EXPECT_EQ(stageRun.bombState, 0);
    EXPECT_EQ(stageRun.live.bombs, 1);
}

}  // namespace
