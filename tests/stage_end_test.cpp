// Tests of the stage end: banners, result pictures, the fade-out and leave, and clear records.
// SPDX-License-Identifier: MIT
#include "play/stage_end.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/shell.h"
#include "base/assets.h"
#include "base/system_files.h"
#include "bullets/bullets.h"
#include "front/front_state.h"
#include "kit/fake/fake_kit.h"
#include "kit/kit.h"
#include "play/damage.h"
#include "play/play_state.h"
#include "stage/stage_record.h"
#include "tests/play_harness.h"
#include "tests/support.h"

namespace {

// Distinct loaded handles for every effect picture and sound the stage end uses.
void LoadEndAssets() {
    // The flag is set before any load, so the fake kit treats these paths as present and returns
    // loaded handles. Effect slot 0 is skipped; effect slots 1 to kEffectSlots-1 and sound slots 1
    // to 13 are filled, and the music gets its own handle.
    fake::K().pretendAssets = true;
    for (int k = 1; k < kEffectSlots; ++k) EffectImage[k] = LoadImage("image\\effect.png");
    for (int k = 1; k <= 13; ++k) SoundEffect[k] = LoadSound("image\\se.wav", 1);
    MusicHandle = LoadSound("image\\music.mp3", 1);
}

// One frame of the stage end runs the clear sequence and then the game-over sequence. The tests
// call both every frame whatever the phase, and OtherPhasesDoNothing checks that neither acts
// outside the phases they drive.
void EndFrame() {
    RunClearSequence();
    RunGameOverSequence();
}

// Runs frames until the scene is handed over; returns how many it took (or -1 after `limit`).
int RunUntilLeft(int limit = 2000) {
    // Counting starts at 1, so the result is the number of the frame on which SceneId left
    // kScenePlay. A handover on the first call returns 1.
    for (int n = 1; n <= limit; ++n) {
        EndFrame();
        if (SceneId != kScenePlay) return n;
    }
    return -1;
}

int Flat(int kind, int area, int stageNo) { return StageFlatIndex(kind, area, stageNo); }

class StageEnd : public ::testing::Test {
   protected:
    // ResetGame comes first because it wipes the state set after it. Tests that loop over cases
    // repeat these steps themselves for the same reason.
    void SetUp() override {
        ResetGame();
        LoadEndAssets();
        SceneId = kScenePlay;
        stageRun.stageReady = 1;
        stageRun.live.lives = 3;
        stageRun.live.bombs = 2;
    }
};

// ---- RecordClear ----

struct Unlock {
    // The three fields passed to StageFlatIndex to address one unlock flag in save.unlocked.
    int kind, area, stageNo;
};

// damageCount and class0Left go into stageRun before the clear. notices is compared entry by entry
// with PendingNotice[0..3] afterwards.
struct RecordCase {
    const char* name;
    int area, stageNo;
    int damageCount, class0Left;
    std::vector<Unlock> before;  // flags already set
    std::vector<Unlock> opens;   // flags the clear must set, and no others
    int notices[4];
};

// Example, "area0 stage1 all bullets": there is no damage, class 0 has 0 blocks left and no flags
// are set before. The clear opens (0,0,2) and (2,0,0) and raises notices 0 and 2. The "again" row
// shows that flags already set open nothing and raise no notice. The last rows, up to INT_MAX,
// must touch no flag at all.
const RecordCase kRecordCases[] = {
    {"area0 stage0 opens nothing", 0, 0, 0, 0, {}, {}, {0, 0, 0, 0}},
    {"area0 stage1 all bullets", 0, 1, 0, 0, {}, {{0, 0, 2}, {2, 0, 0}}, {1, 0, 1, 0}},
    {"area0 stage1 again", 0, 1, 0, 0, {{0, 0, 2}, {2, 0, 0}}, {}, {0, 0, 0, 0}},
    {"area0 stage1 bullets left", 0, 1, 0, 4, {}, {{0, 0, 2}}, {1, 0, 0, 0}},
    {"area0 stage1 only hidden new", 0, 1, 0, 0, {{0, 0, 2}}, {{2, 0, 0}}, {0, 0, 1, 0}},
    {"area0 stage2", 0, 2, 3, 9, {}, {{0, 0, 3}}, {1, 0, 0, 0}},
    {"area0 stage3 hit taken", 0, 3, 1, 0, {{2, 0, 0}}, {{0, 0, 4}}, {1, 0, 0, 0}},
    {"area0 stage3 needs hidden0", 0, 3, 0, 0, {}, {{0, 0, 4}}, {1, 0, 0, 0}},
    {"area0 stage3 no damage", 0, 3, 0, 5, {{2, 0, 0}}, {{0, 0, 4}, {2, 0, 1}}, {1, 0, 1, 0}},
    {"area0 stage4", 0, 4, 0, 0, {}, {{0, 0, 5}}, {1, 0, 0, 0}},
    {"area0 stage5 new area", 0, 5, 0, 0, {{2, 0, 1}}, {{0, 1, 0}, {2, 0, 2}}, {0, 1, 1, 0}},
    {"area0 stage5 hit taken", 0, 5, 2, 0, {{2, 0, 1}}, {{0, 1, 0}}, {0, 1, 0, 0}},
    {"area0 stage6 not in table", 0, 6, 0, 0, {}, {}, {0, 0, 0, 0}},
    {"area1 stage0", 1, 0, 0, 0, {}, {{0, 1, 1}}, {1, 0, 0, 0}},
    {"area1 stage1 no damage", 1, 1, 0, 0, {}, {{0, 1, 2}, {2, 1, 0}}, {1, 0, 1, 0}},
    {"area1 stage1 hit taken", 1, 1, 1, 0, {}, {{0, 1, 2}}, {1, 0, 0, 0}},
    {"area1 stage2", 1, 2, 0, 0, {}, {{0, 1, 3}}, {1, 0, 0, 0}},
    {"area1 stage5", 1, 5, 0, 0, {}, {{0, 1, 6}}, {1, 0, 0, 0}},
    {"area1 stage6 all bullets", 1, 6, 0, 0, {{2, 1, 0}}, {{0, 1, 7}, {2, 1, 1}}, {1, 0, 1, 0}},
    {"area1 stage6 needs hidden0", 1, 6, 0, 0, {}, {{0, 1, 7}}, {1, 0, 0, 0}},
    {"area1 stage7 new area", 1, 7, 0, 0, {{2, 1, 1}}, {{0, 2, 0}, {2, 1, 2}}, {0, 1, 1, 0}},
    {"area1 stage7 bullets left", 1, 7, 0, 1, {{2, 1, 1}}, {{0, 2, 0}}, {0, 1, 0, 0}},
    {"area2 stage0 no damage", 2, 0, 0, 3, {}, {{0, 2, 1}, {2, 2, 0}}, {1, 0, 1, 0}},
    {"area2 stage1 all bullets", 2, 1, 1, 0, {{2, 2, 0}}, {{0, 2, 2}, {2, 2, 1}}, {1, 0, 1, 0}},
    {"area2 stage2", 2, 2, 0, 0, {}, {{0, 2, 3}}, {1, 0, 0, 0}},
    {"area2 stage3 all bullets", 2, 3, 0, 0, {{2, 2, 1}}, {{0, 2, 4}, {2, 2, 2}}, {1, 0, 1, 0}},
    {"area2 stage4", 2, 4, 0, 0, {}, {{0, 2, 5}}, {1, 0, 0, 0}},
    {"area2 stage6", 2, 6, 0, 0, {}, {{0, 2, 7}}, {1, 0, 0, 0}},
    {"area2 stage7 new area", 2, 7, 0, 0, {}, {{0, 3, 0}}, {0, 1, 0, 0}},
    {"area3 stage0", 3, 0, 0, 0, {}, {{0, 3, 1}}, {1, 0, 0, 0}},
    {"area3 stage7", 3, 7, 0, 0, {}, {{0, 3, 8}}, {1, 0, 0, 0}},
    {"area3 stage9 not in table", 3, 9, 0, 0, {}, {}, {0, 0, 0, 0}},
    {"area4 not in table", 4, 0, 0, 0, {}, {}, {0, 0, 0, 0}},
    {"negative area", -1, 1, 0, 0, {}, {}, {0, 0, 0, 0}},
    {"negative stage", 0, -1, 0, 0, {}, {}, {0, 0, 0, 0}},
    {"stage past ten", 0, 11, 0, 0, {}, {}, {0, 0, 0, 0}},
    {"huge area", INT_MAX, INT_MAX, 0, 0, {}, {}, {0, 0, 0, 0}},
};

TEST_F(StageEnd, RecordClearFollowsTheTable) {
    for (const RecordCase& c : kRecordCases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh game, so flags and notices from the previous row cannot
        // leak into it.
        ResetGame();
        for (const Unlock& u : c.before) save.unlocked[Flat(u.kind, u.area, u.stageNo)] = 1;
        // A known score, checked afterwards, shows that RecordClear leaves totalScore alone.
        save.totalScore = 77;
        stageRun.damageCount = c.damageCount;
        stageRun.classLeft[0] = c.class0Left;
        // A copy taken before the call, so every flag outside the expected set can be checked as
        // unchanged rather than as zero.
        SaveRecord before = save;

        RecordClear(c.area, c.stageNo);

        std::set<int> expected;
        for (const Unlock& u : c.opens) expected.insert(Flat(u.kind, u.area, u.stageNo));
        // Every flat index is checked. Expected flags must be 1; all others must equal their value
        // before the call.
        for (int i = 0; i < kStageFlatCount; ++i) {
            if (expected.count(i)) {
                EXPECT_EQ(save.unlocked[i], 1) << "flag " << i << " not opened";
            } else {
                EXPECT_EQ(save.unlocked[i], before.unlocked[i]) << "flag " << i << " touched";
            }
        }
        EXPECT_EQ(save.totalScore, 77);
        for (int n = 0; n < 4; ++n) EXPECT_EQ(PendingNotice[n], c.notices[n]) << "notice " << n;
    }
}

TEST_F(StageEnd, LastStageOfArea3OpensEverySlotOfAreas0To3) {
    // Flag (0,0,0) is preset and (0,4,0) is cleared, so the sweep shows both an already-open slot
    // and a slot outside areas 0 to 3.
    save.unlocked[Flat(0, 0, 0)] = 1;
    save.unlocked[Flat(0, 4, 0)] = 0;
    RecordClear(3, 8);
    for (int i = 0; i < kStageFlatCount; ++i) {
        // The expectation counts an index as inside when it falls in the first 40 of its block of
        // 1000. Each such flag must end at 1 and each other flag at 0.
        bool inside = (i % 1000) < 40;
        EXPECT_EQ(save.unlocked[i], inside ? 1 : 0) << "flag " << i;
    }
    EXPECT_EQ(PendingNotice[0], 0);
    EXPECT_EQ(PendingNotice[1], 0);
    EXPECT_EQ(PendingNotice[2], 0);
    // Only notice 3 is raised by this clear.
    EXPECT_EQ(PendingNotice[3], 1);
}

// ---- banners and the wait ----

TEST_F(StageEnd, BannersRun239FramesThenWait) {
    // Phase 1 starts the banners. Class 0 keeps 5 blocks, so the wait that follows cannot end by
    // itself and the loop stops on reaching phase -1.
    stageRun.playPhase = 1;
    stageRun.classLeft[0] = 5;
    int frames = 0;
    int drawn22 = 0, drawn23 = 0;
    std::vector<float> firstYs;
    while (stageRun.playPhase != -1 && frames < 1000) {
        fake::K().draws.clear();
        EndFrame();
        ++frames;
        for (const auto& d : fake::DrawsOf(EffectImage[kEffectClearBanner1])) {
            ++drawn22;
            // Only the first three positions are kept. They show the first banner entering at y
            // -40 and moving 20 a frame while x stays at 512.
            if (firstYs.size() < 3) firstYs.push_back(d.y);
            EXPECT_EQ(d.x, 512);
        }
        drawn23 += int(fake::DrawsOf(EffectImage[kEffectClearBanner2]).size());
    }
    // The banners take 239 frames before phase -1. Each banner picture is drawn on 119 of those
    // frames.
    EXPECT_EQ(frames, 239);
    EXPECT_EQ(drawn22, 119);
    EXPECT_EQ(drawn23, 119);
    EXPECT_EQ(firstYs, (std::vector<float>{-40, -20, 0}));
    EXPECT_EQ(fake::PlaysOf(SoundEffect[8]), 1);
    // The music is lowered during the banners and back to full once they are gone.
    std::vector<int> volumes;
    // The music's volume calls are collected in order: lowered to 25, then restored to 255.
    for (const auto& s : fake::K().sounds)
        if (s.op == fake::SoundCall::Volume && s.handle == MusicHandle) volumes.push_back(s.mode);
    EXPECT_EQ(volumes, (std::vector<int>{25, 255}));

    // The wait holds while breakable blocks are left and Enter is held from before.
    KeyHold[kKeyEnter] = 2;
    for (int n = 0; n < 50; ++n) EndFrame();
    EXPECT_EQ(stageRun.playPhase, -1);
    EXPECT_EQ(fake::PlaysOf(SoundEffect[9]), 0);
}

// Class 1 is 40 in every case, so only classes 0 and 2 decide. A wait that ends moves to phase 10,
// zeroes the picture's alpha and angle, and plays sound 9.
TEST_F(StageEnd, WaitEndsOnEnterOrWhenTheBreakableBlocksAreGone) {
    struct Case {
        const char* name;
        int enterHold, class0, class2;
        bool ends;
    } cases[] = {
        {"enter pressed", 1, 3, 3, true},         {"enter held", 5, 3, 3, false},
        {"only unbreakable left", 0, 0, 0, true}, {"special left", 0, 0, 1, false},
        {"bullet blocks left", 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetGame();
        LoadEndAssets();
        SceneId = kScenePlay;
        stageRun.playPhase = -1;
        // Odd starting values, so the reset to 0 on leaving the wait is visible.
        stageRun.resultAlpha = 99;
        stageRun.resultAngle = -5;
        KeyHold[kKeyEnter] = c.enterHold;
        stageRun.classLeft[0] = c.class0;
        stageRun.classLeft[1] = 40;
        stageRun.classLeft[2] = c.class2;
        EndFrame();
        if (c.ends) {
            EXPECT_EQ(stageRun.playPhase, 10);
            EXPECT_EQ(stageRun.resultAlpha, 0);
            EXPECT_EQ(stageRun.resultAngle, 0);
            EXPECT_EQ(fake::PlaysOf(SoundEffect[9]), 1);
        } else {
            EXPECT_EQ(stageRun.playPhase, -1);
            EXPECT_EQ(fake::PlaysOf(SoundEffect[9]), 0);
        }
    }
}

// ---- the result pictures ----

TEST_F(StageEnd, ClearPictureTurnsShrinksAndFadesIn27Frames) {
    // Entering the clear picture sets phase 10 at once, without going through the banners or the
    // wait.
    EnterClearPicture();
    ASSERT_EQ(stageRun.playPhase, 10);
    int frames = 0;
    while (stageRun.playPhase == 10 && frames < 100) {
        fake::K().draws.clear();
        EndFrame();
        ++frames;
        // On the first frame the fill is drawn with blend mode 1 at level 0 and scale 1.5 at the
        // screen centre (512, 360). The glow is drawn with blend mode 2 at full level.
        if (frames == 1) {
            auto fill = fake::DrawsOf(EffectImage[kEffectClearFill]);
            auto glow = fake::DrawsOf(EffectImage[kEffectClearGlow]);
            ASSERT_EQ(fill.size(), 1u);
            ASSERT_EQ(glow.size(), 1u);
            EXPECT_EQ(fill[0].blendMode, 1);
            EXPECT_EQ(fill[0].blendLevel, 0);
            EXPECT_EQ(glow[0].blendMode, 2);
            EXPECT_EQ(glow[0].blendLevel, 255);
            EXPECT_DOUBLE_EQ(fill[0].scale, 1.5);
            EXPECT_EQ(fill[0].x, 512);
            EXPECT_EQ(fill[0].y, 360);
        }
    }
    // Phase 11 is reached after 27 frames, with resultAlpha at 260 and the angle at -31.2. The
    // kit's blend mode is back at 0 afterwards.
    EXPECT_EQ(frames, 27);
    EXPECT_EQ(stageRun.playPhase, 11);
    EXPECT_EQ(stageRun.resultAlpha, 260);
    EXPECT_NEAR(stageRun.resultAngle, -31.2, 1e-4);
    EXPECT_EQ(fake::K().blendMode, 0);

    // The last drawn picture is at full alpha, turned -31.2 degrees and nearly at scale 1.
    fake::K().draws.clear();
    // One more frame in phase 11. The fill is drawn at level 255 although resultAlpha is 260, and
    // its angle is the -31.2 degrees converted to radians.
    EndFrame();
    auto fill = fake::DrawsOf(EffectImage[kEffectClearFill]);
    ASSERT_EQ(fill.size(), 1u);
    EXPECT_EQ(fill[0].blendLevel, 255);
    EXPECT_NEAR(fill[0].scale, 1.0, 0.001);
    EXPECT_NEAR(fill[0].angle, -31.2 * 3.1415927 / 180, 1e-5);
}

TEST_F(StageEnd, GameOverPictureFadesInThenWaitsForItsJingle) {
    // Entering the game-over picture plays sound 10. Marking that sound as playing makes the scene
    // wait for it.
    EnterGameOverPicture();
    EXPECT_EQ(fake::PlaysOf(SoundEffect[10]), 1);
    fake::K().soundPlaying[SoundEffect[10]] = true;
    for (int n = 0; n < 27; ++n) EndFrame();
    EXPECT_EQ(stageRun.playPhase, 101);
    // While the jingle plays, phase 101 holds past 300 frames and the veil stays at 0. Once it
    // stops, the fade-out leaves on its 27th frame.
    for (int n = 0; n < 300; ++n) EndFrame();
    EXPECT_EQ(stageRun.playPhase, 101);
    EXPECT_EQ(TransitionAlpha, 0);
    auto pics = fake::DrawsOf(EffectImage[kEffectGameOver]);
    ASSERT_FALSE(pics.empty());
    EXPECT_EQ(pics.back().blendMode, 1);
    EXPECT_EQ(pics.back().blendLevel, 255);

    fake::K().soundPlaying[SoundEffect[10]] = false;
    EXPECT_EQ(RunUntilLeft(), 27);
}

// The game over says how far the run got toward its rule, and says nothing for a rule that never
// clears.
TEST_F(StageEnd, TheGameOverSaysHowFarTheRunGot) {
    // Worked numbers for kClearAll: blocks at start are 10 in class 0 and 2 in class 2, with 4 and
    // 1 left. That gives 7 / 12 at 58 %, since class 1 is not counted. kClearBullets uses class 0
    // only: 6 / 10 at 60 %. A count rule shows destroyed blocks capped at the target, so 80
    // against 50 reads 50 / 50.
    const struct Case {
        const char* name;
        int rule, target, destroyed;
        int atStart[3], left[3];
        const char* jp;  // "" when nothing is said
    } cases[] = {
        {"every block", kClearAll, 0, 9, {10, 5, 2}, {4, 5, 1}, "ここまで 7 / 12（58 %）"},
        {"bullet blocks", kClearBullets, 0, 9, {10, 5, 2}, {4, 5, 1}, "ここまで 6 / 10（60 %）"},
        {"a count, passed", kClearCount, 50, 80, {90, 0, 0}, {10, 0, 0}, "ここまで 50 / 50（100 %）"},
        {"a count", kClearCount, 50, 20, {90, 0, 0}, {70, 0, 0}, "ここまで 20 / 50（40 %）"},
        {"a rule that never clears", 7, 0, 3, {10, 0, 0}, {7, 0, 0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stageRun.live.clearRule = c.rule;
        stageRun.live.clearTarget = c.target;
        stageRun.blocksDestroyed = c.destroyed;
        for (int k = 0; k < 3; ++k) {
            stageRun.classAtStart[k] = c.atStart[k];
            stageRun.classLeft[k] = c.left[k];
        }
        fake::K().draws.clear();
        EnterGameOverPicture();
        EndFrame();
        std::vector<std::string> texts;
        for (const auto& d : fake::K().draws)
            if (d.kind == fake::DrawKind::Text) texts.push_back(d.text);
        // When a line is expected there are exactly two texts: the given one first, then one
        // beginning "Reached ".
        if (*c.jp) {
            ASSERT_EQ(texts.size(), 2u);
            EXPECT_EQ(texts[0], c.jp);
            EXPECT_EQ(texts[1].rfind("Reached ", 0), 0u) << texts[1];
        } else {
            EXPECT_TRUE(texts.empty());
        }
    }
}

TEST_F(StageEnd, AJingleThatCannotPlayDoesNotHoldTheScene) {
    struct Case {
        const char* name;
        int handle;
    } cases[] = {{"missing file", -1}, {"never loaded", 0}, {"freed", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetGame();
        LoadEndAssets();
        SceneId = kScenePlay;
        if (std::strcmp(c.name, "freed") == 0) {
            fake::K().soundPlaying[SoundEffect[9]] = true;
            FreeSound(SoundEffect[9]);
        } else {
            SoundEffect[9] = c.handle;
        }
        EnterClearPicture();
        // With no playable jingle the wait is skipped. That leaves 27 frames to phase 11 and 27
        // more for the fade-out.
        EXPECT_EQ(RunUntilLeft(), 27 + 27);
    }
}

TEST_F(StageEnd, AJingleReportedPlayingForeverStillEnds) {
    EnterClearPicture();
    fake::K().soundPlaying[SoundEffect[9]] = true;
    int frames = RunUntilLeft(5000);
    ASSERT_GT(frames, 0);
    // A jingle that never stops holds the scene for exactly kJingleWaitLimit extra frames.
    EXPECT_EQ(frames, 27 + kJingleWaitLimit + 27);
}

// ---- fade out and leave ----

struct LeaveCase {
    const char* name;
    bool cleared;
    // Non-zero selects PlaySource::StageFile(); zero selects the built-in stage (0,0,2), whose
    // clear opens flag (0,0,3).
    int stageFile;
    int scene;
    int scoreAdded;
    // Whether the clear must set flag (0,0,3) and notice 0.
    bool recorded;
};

TEST_F(StageEnd, FadeOutLeavesToTheRightSceneWithTheRightRecord) {
    const LeaveCase cases[] = {
        {"clear from the stage select", true, 0, kSceneResults, 123, true},
        {"game over from the stage select", false, 0, kSceneStageSelect, 0, false},
        {"clear of a stage file", true, 1, kSceneResults, 123, false},
        {"game over of a stage file", false, 1, kSceneTitle, 0, false},
    };
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetGame();
        LoadEndAssets();
        SceneId = kScenePlay;
        stageRun.source = c.stageFile ? PlaySource::StageFile() : PlaySource::Builtin(0, 0, 2);
        save.totalScore = 1000;
        stageRun.blocksDestroyed = 123;
        stageRun.stageReady = 1;
        // Leftover view, scroll, damage, bomb, ball and bullet state, so the reset after the
        // handover can be checked field by field.
        stageRun.viewX = -300;
        stageRun.viewY = 200;
        stageRun.scrolling = 1;
        stageRun.scrollStep[0] = 2;
        stageRun.scrollStep[1] = -1;
        stageRun.scrollTarget[0] = 320;
        stageRun.scrollTarget[1] = -100;
        stageRun.damageState = 3;
        stageRun.bombState = 2;
        for (int i = 0; i < kBallSlots; i += 7) stageRun.ballActive[i] = 1;
        // Every 100th bullet slot up to 1900 is made active.
        for (int i = 0; i < 20; ++i) bullets.pool[i * 100].active = 1;
        // Both endings start in their waiting phase (11 or 101) with the picture at alpha 260, so
        // only the fade-out is left.
        if (c.cleared) {
            stageRun.playPhase = 11;
            stageRun.resultAlpha = 260;
        } else {
            stageRun.playPhase = 101;
            stageRun.resultAlpha = 260;
        }

        // The veil rises by 10 a frame from 0; nothing is handed over before it is full.
        for (int n = 0; n < 26; ++n) {
            EndFrame();
            ASSERT_EQ(SceneId, kScenePlay) << "frame " << n;
            EXPECT_EQ(TransitionAlpha, (n + 1) * 10);
        }
        EXPECT_EQ(fake::K().presents, 0);
        EXPECT_EQ(save.totalScore, 1000);
        fake::K().draws.clear();
        // The handover frame presents once, with the loading picture at (5, 705). It adds
        // blocksDestroyed to the score only on a clear, and records only for a built-in clear.
        EndFrame();

        EXPECT_EQ(SceneId, c.scene);
        EXPECT_EQ(fake::K().presents, 1);
        auto loading = fake::DrawsOf(EffectImage[kEffectLoading]);
        ASSERT_EQ(loading.size(), 1u);
        EXPECT_EQ(loading[0].x, 5);
        EXPECT_EQ(loading[0].y, 705);
        EXPECT_EQ(save.totalScore, 1000 + c.scoreAdded);
        EXPECT_EQ(save.unlocked[Flat(0, 0, 3)], c.recorded ? 1 : 0);
        EXPECT_EQ(PendingNotice[0], c.recorded ? 1 : 0);
        EXPECT_EQ(fake::K().windowTitle, "ミルトヴァン Ver1.0.1");
        // After a clear the results screen fades the title menu in.
        EXPECT_EQ(EntryVeilAlpha, c.stageFile && !c.cleared ? 255 : 0);

        // Ready for the next stage.
        EXPECT_EQ(stageRun.stageReady, 0);
        EXPECT_EQ(stageRun.playPhase, 0);
        EXPECT_EQ(stageRun.viewX, 0);
        EXPECT_EQ(stageRun.viewY, 0);
        EXPECT_EQ(stageRun.scrolling, 0);
        for (int axis = 0; axis < 2; ++axis) {
            EXPECT_EQ(stageRun.scrollStep[axis], 0);
            EXPECT_EQ(stageRun.scrollTarget[axis], 0);
        }
        EXPECT_EQ(stageRun.damageState, 0);
        EXPECT_EQ(stageRun.bombState, 0);
        EXPECT_EQ(stageRun.resultAlpha, 0);
        for (int i = 0; i < kBallSlots; ++i) EXPECT_EQ(stageRun.ballActive[i], 0) << "ball " << i;
        // Bullets are checked as not active (not equal to 1), rather than as 0.
        for (int i = 0; i < kBulletSlots; ++i)
            EXPECT_NE(bullets.pool[i].active, 1) << "bullet " << i;
    }
}

TEST_F(StageEnd, ScoreIsAddedWithoutWrappingAround) {
    // 100 added to INT_MAX-5 must stop at INT_MAX. Starting the veil at 255 makes this single
    // frame the handover.
    save.totalScore = INT_MAX - 5;
    stageRun.blocksDestroyed = 100;
    stageRun.playPhase = 11;
    TransitionAlpha = 255;
    EndFrame();
    EXPECT_EQ(SceneId, kSceneResults);
    EXPECT_EQ(save.totalScore, INT_MAX);
}

TEST_F(StageEnd, EnterWhilePausedLeavesWithoutRecordOrScore) {
    // The play scene turns Enter during a pause into phase 101 without resetting the picture:
    // here the stage had been cleared and was waiting.
    stageRun.source = PlaySource::Builtin(0, 0, 1);
    stageRun.classLeft[0] = 0;
    stageRun.blocksDestroyed = 50;
    save.totalScore = 10;
    // Phase 101 with resultAlpha still 0 leads to the stage select in 27 frames. No score, flag or
    // notice is recorded, even though class 0 is empty.
    stageRun.playPhase = 101;
    int frames = RunUntilLeft();
    EXPECT_EQ(frames, 27);
    EXPECT_EQ(SceneId, kSceneStageSelect);
    EXPECT_EQ(save.totalScore, 10);
    EXPECT_EQ(save.unlocked[Flat(0, 0, 2)], 0);
    EXPECT_EQ(save.unlocked[Flat(2, 0, 0)], 0);
    for (uint8_t n : PendingNotice) EXPECT_EQ(n, 0);
    // The picture stays invisible: it fades out at the alpha it had.
    for (const auto& d : fake::DrawsOf(EffectImage[kEffectGameOver])) EXPECT_EQ(d.blendLevel, 0);
}

TEST_F(StageEnd, OtherPhasesDoNothing) {
    // Each phase here, with a fresh Enter press, must leave the phase and the scene unchanged and
    // draw nothing.
    for (int phase : {0, 8, 9, 12, 50, 99, 102, -2}) {
        SCOPED_TRACE(phase);
        fake::K().draws.clear();
        stageRun.playPhase = phase;
        KeyHold[kKeyEnter] = 1;
        EndFrame();
        EXPECT_EQ(stageRun.playPhase, phase);
        EXPECT_TRUE(fake::K().draws.empty());
        EXPECT_EQ(SceneId, kScenePlay);
    }
}

// ---- whole endings ----

TEST_F(StageEnd, LastLifeLostDuringTheWaitEndsInARecordedClear) {
    stageRun.source = PlaySource::Builtin(0, 0, 1);
    stageRun.classLeft[0] = 0;
    stageRun.classLeft[2] = 2;
    stageRun.blocksDestroyed = 40;
    save.totalScore = 500;
    stageRun.live.lives = 1;
    stageRun.playPhase = -1;
    // Damage state 1 with one life left makes UpdateDamage take the last life. Since the wait has
    // started, it turns to the clear (sound 9) rather than the game over.
    stageRun.damageState = 1;

    UpdateDamage();
    EXPECT_EQ(stageRun.live.lives, 0);
    EXPECT_EQ(stageRun.playPhase, 10);
    EXPECT_EQ(fake::PlaysOf(SoundEffect[9]), 1);
    EXPECT_EQ(fake::PlaysOf(SoundEffect[10]), 0);

    EXPECT_EQ(RunUntilLeft(), 27 + 27);
    EXPECT_EQ(SceneId, kSceneResults);
    // The score is 500 + 40 destroyed. Flags (0,0,2) and (2,0,0) open because class 0 is empty,
    // even with class 2 blocks left.
    EXPECT_EQ(save.totalScore, 540);
    EXPECT_EQ(save.unlocked[Flat(0, 0, 2)], 1);
    EXPECT_EQ(save.unlocked[Flat(2, 0, 0)], 1);
    EXPECT_EQ(PendingNotice[0], 1);
    EXPECT_EQ(PendingNotice[2], 1);
}

TEST_F(StageEnd, LastLifeLostWhileRunningEndsInAGameOverThatRecordsNothing) {
    stageRun.source = PlaySource::Builtin(0, 0, 1);
    stageRun.blocksDestroyed = 40;
    save.totalScore = 500;
    stageRun.live.lives = 1;
    stageRun.damageState = 1;

    UpdateDamage();
    // With the phase still at 0 from the reset, losing the last life enters game-over phase 100.
    // It leaves to the stage select without adding score or opening any flag.
    EXPECT_EQ(stageRun.playPhase, 100);
    EXPECT_EQ(fake::PlaysOf(SoundEffect[10]), 1);
    EXPECT_EQ(RunUntilLeft(), 27 + 27);
    EXPECT_EQ(SceneId, kSceneStageSelect);
    EXPECT_EQ(save.totalScore, 500);
    for (int i = 0; i < kStageFlatCount; ++i) ASSERT_EQ(save.unlocked[i], 0);
}

}  // namespace

// ---- stories through the play scene ----

namespace {

class StageEndStory : public ::testing::Test {
   protected:
    void SetUp() override {
        ResetGame();
        // The row selections pick area 0, stage 1, whose clear opens flag (0,0,2).
        front.rowSelection[0] = 0;
        front.rowSelection[1] = 1;
        save.totalScore = 300;
    }
    // Runs frames until the scene is handed over; the frames it took, -1 past the limit.
    static int RunUntilLeft(playtest::Story& story, int limit = 1000) {
        for (int n = 1; n <= limit; ++n) {
            story.Frames(1);
            if (SceneId != kScenePlay) return n;
        }
        return -1;
    }
    // A stage that clears at once under rule 2 (target 0) and keeps a bullet block in place,
    // so the wait after the banners lasts until Enter.
    static void WaitingStage(playtest::Story& story, int lives) {
        story.Block(0, 30, 100, 100).Rule(kClearCount, 0).Start(lives, 0, 5);
        story.EnterReady();
        story.PaddleAt(600, 700);
        for (int n = 0; n < 400 && stageRun.playPhase != -1; ++n) story.Frames(1);
        // A failed ASSERT here returns only from this helper; the calling test continues.
        ASSERT_EQ(stageRun.playPhase, -1);
    }
};

TEST_F(StageEndStory, EnterDuringTheWaitShowsTheClearPictureAndRecordsTheClear) {
    playtest::Story story;
    WaitingStage(story, 3);
    // Tapping Enter in the wait enters the clear picture at once. Flag (2,0,0) stays closed
    // because the bullet block remains.
    story.Tap(kKeyEnter);
    EXPECT_EQ(stageRun.playPhase, 10);
    EXPECT_GT(RunUntilLeft(story), 0);
    EXPECT_EQ(SceneId, kSceneResults);
    EXPECT_EQ(save.unlocked[Flat(0, 0, 2)], 1);
    EXPECT_EQ(save.unlocked[Flat(2, 0, 0)], 0);  // a bullet block was left
    EXPECT_EQ(stageRun.stageReady, 0);
}

TEST_F(StageEndStory, PauseDuringTheWaitThenEnterLeavesWithoutRecordingTheClear) {
    playtest::Story story;
    WaitingStage(story, 3);
    // Space pauses. Enter while paused unpauses and sends the run to phase 101, so the clear is
    // dropped and the score stays at 300.
    story.Tap(kKeySpace);
    ASSERT_EQ(stageRun.paused, 1);
    story.Tap(kKeyEnter);
    EXPECT_EQ(stageRun.paused, 0);
    EXPECT_EQ(stageRun.playPhase, 101);
    EXPECT_EQ(RunUntilLeft(story), 26);
    EXPECT_EQ(SceneId, kSceneStageSelect);
    EXPECT_EQ(save.totalScore, 300);
    for (int i = 0; i < kStageFlatCount; ++i) ASSERT_EQ(save.unlocked[i], 0) << i;
    for (uint8_t n : PendingNotice) EXPECT_EQ(n, 0);
}

TEST_F(StageEndStory, TheLastLifeLostDuringTheWaitEndsInARecordedClear) {
    playtest::Story story;
    WaitingStage(story, 1);
    // A bullet spawned on the paddle takes the last life within two frames of the wait. The run
    // still ends in a recorded clear, and every bullet is inactive afterwards.
    SpawnBullet(600, 700, 1, 1, 0.0f, 0.0f, 0.0f, 0);  // resting on the paddle
    story.Frames(2);
    EXPECT_EQ(stageRun.live.lives, 0);
    EXPECT_EQ(stageRun.playPhase, 10);
    EXPECT_GT(RunUntilLeft(story), 0);
    EXPECT_EQ(SceneId, kSceneResults);
    EXPECT_EQ(save.unlocked[Flat(0, 0, 2)], 1);
    EXPECT_EQ(PendingNotice[0], 1);
    for (const Bullet& b : bullets.pool) ASSERT_NE(b.active, 1);
}

// A run from a stage file goes to the results screen and opens no flag.
TEST_F(StageEndStory, AStageFileReturnsToTheTitleMenuAndOpensNothing) {
    playtest::Story story;
    story.FromStageFile();
    WaitingStage(story, 3);
    story.Tap(kKeyEnter);
    EXPECT_GT(RunUntilLeft(story), 0);
    // The results screen comes first and goes on to the title menu (ResultsScreen tests).
    EXPECT_EQ(SceneId, kSceneResults);
    for (int i = 0; i < kStageFlatCount; ++i) ASSERT_EQ(save.unlocked[i], 0) << i;
}

}  // namespace
