// Scenes of the front end driven through the real frame loop on the fake kit: the opening, the
// title menu, the stage select, the menu background, the options and the picture pages.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/shell.h"
#include "base/assets.h"
#include "base/records.h"
#include "base/system_files.h"
#include "bullets/bullets.h"
#include "front/front_state.h"
#include "front/scenes.h"
#include "kit/fake/fake_kit.h"
#include "kit/kit.h"
#include "play/play_state.h"
#include "play/stage_end.h"
#include "stage/stage_record.h"
#include "stage/stage_text.h"
#include "tests/support.h"
#include "tools/campaign/stage_bot.h"

namespace {

class FrontTest : public ::testing::Test {
   protected:
    TempDir dir;
    bool ended = false;  // the loop reported the end of the program

    void SetUp() override {
        ResetGame();
        dir.Enter();
        mkdir("System", 0755);
        fake::K().pretendAssets = true;
        LoadAssets();
        FillMissingHandles();
    }
    void TearDown() override { dir.Leave(); }

    // Every picture and sound the front end draws gets a distinct handle, whatever the asset
    // catalogue loads at start-up, so that a draw call names its slot.
    static void FillMissingHandles() {
        for (int i = 1; i < kEffectSlots; ++i)
            if (i != kEffectUnused && EffectImage[i] <= 0) EffectImage[i] = LoadImage("test.png");
        for (int& h : AreaImage)
            if (h <= 0) h = LoadImage("area.png");
        for (int& h : StageCardImage)
            if (h <= 0) h = LoadImage("card.png");
        for (int i = 1; i <= 13; ++i)
            if (SoundEffect[i] <= 0) SoundEffect[i] = LoadSound("se.wav", 3);
        if (BackgroundModel <= 0) BackgroundModel = LoadModel("model.mqo");
    }

    // One pass of the real loop; false once the loop has ended.
    bool Pass() {
        bool endNow = false;
        const bool going = LoopPass(&endNow);
        if (endNow || !going) ended = true;
        return going;
    }
    void Passes(int n) {
        for (int i = 0; i < n; ++i) Pass();
    }
    // A key that goes down in one pass and is up in the next (two passes).
    void Tap(int key) {
        fake::Press(key);
        Pass();
        fake::Release(key);
        Pass();
    }
    // Passes until the scene changes; returns how many it took (or limit + 1).
    int PassesUntilSceneLeaves(int limit = 5000) {
        const int start = SceneId;
        for (int n = 1; n <= limit; ++n) {
            Pass();
            if (SceneId != start) return n;
        }
        return limit + 1;
    }
    // A whole built-in stage file whose lives tell it apart.
    static void WriteBuiltinStage(int kind, int area, int stageNo, int lives) {
        std::string host = BuiltinStagePath(kind, area, stageNo);
        host[6] = '/';
        StageRecord file{};
        file.lives = lives;
        std::ofstream(host, std::ios::binary)
            .write(reinterpret_cast<const char*>(&file), sizeof file);
    }
    static int Plays(int slot) { return fake::PlaysOf(SoundEffect[slot]); }
    static int DrawCount(int handle) { return int(fake::DrawsOf(handle).size()); }
    // Tracks whose music file was loaded, in order.
    static std::vector<std::string> MusicLoads() {
        std::vector<std::string> out;
        for (const auto& [handle, path] : fake::K().soundsLoaded)
            if (path.find("BGM") != std::string::npos) out.push_back(path);
        return out;
    }
    static int MusicPlaysFromTop() {
        int n = 0;
        for (const auto& c : fake::K().sounds)
            if (c.op == fake::SoundCall::Play && c.mode == kPlayLoop && c.fromTop) ++n;
        return n;
    }
};

// ---------------------------------------------------------------------------------------------
// Opening

TEST_F(FrontTest, OpeningRunsItsStepsAndEntersTheTitleAtVeil260) {
    SceneId = kSceneOpening;
    int ringFrames = 0;
    int frames = 0;
    while (SceneId == kSceneOpening && frames < 1000) {
        Pass();
        ++frames;
        if (front.openingStep == 1 || (front.openingStep == 2 && front.cardAlpha <= 0)) {
            // step 1 frames, counting the one that moves on to step 2
        }
        if (!fake::DrawsOf(EffectImage[kEffectOpeningCard]).empty()) ++ringFrames;
    }
    // 1 set-up frame, 178 frames of rings and card, 1 frame of swap, 27 frames of veil.
    EXPECT_EQ(ringFrames, 178);
    EXPECT_EQ(frames, 1 + 178 + 1 + 27);
    EXPECT_EQ(SceneId, kSceneTitle);
    EXPECT_EQ(EntryVeilAlpha, 260);
    EXPECT_EQ(front.openingStep, 0);
    int soundFiles = 0;
    for (const auto& c : fake::K().sounds)
        if (c.op == fake::SoundCall::PlayFile) {
            ++soundFiles;
            EXPECT_EQ(c.path, "image\\NSE\\NoMemSE01.mp3");
        }
    EXPECT_EQ(soundFiles, 1);
}

// A key, a pad button or a click skips the rest of the logo; a button already held when the
// logo began does not, until it is let go and pressed again.
TEST_F(FrontTest, AnyKeyPadButtonOrClickSkipsTheOpening) {
    struct Case {
        const char* what;
        int key;           // pressed on the eleventh pass, or -1
        int pad;           // pad buttons pressed then, or 0
        bool click;        // the left button pressed then
        bool heldBefore;   // the left button already down on the first pass
        int framesAtMost;  // to the title menu
    };
    const Case cases[] = {
        {"Z", kKeyZ, 0, false, false, 11 + 1 + 27},
        {"Enter", kKeyEnter, 0, false, false, 11 + 1 + 27},
        {"the pad's A", -1, kPadA, false, false, 11 + 1 + 27},
        {"a click", -1, 0, true, false, 11 + 1 + 27},
        {"a button held from before", -1, 0, false, true, 1 + 178 + 1 + 27},
    };
    for (const Case& c : cases) {
        ResetGame();
        SceneId = kSceneOpening;
        if (c.heldBefore) fake::SetButtons(kMouseLeft);
        int frames = 0;
        while (SceneId == kSceneOpening && frames < 1000) {
            if (frames == 10 && c.key >= 0) fake::Press(c.key);
            if (frames == 10 && c.pad) fake::PressPad(c.pad);
            if (frames == 10 && c.click) fake::SetButtons(kMouseLeft);
            Pass();
            ++frames;
            if (c.key >= 0) fake::Release(c.key);
            if (c.pad) fake::ReleasePad(c.pad);
        }
        fake::SetButtons(0);
        EXPECT_EQ(SceneId, kSceneTitle) << c.what;
        EXPECT_LE(frames, c.framesAtMost) << c.what;
        EXPECT_GE(frames, c.heldBefore ? c.framesAtMost : 10) << c.what;
    }
}

TEST_F(FrontTest, OpeningDrawsCardLogoAndSixGrowingRings) {
    SceneId = kSceneOpening;
    Pass();  // set-up, nothing drawn
    EXPECT_TRUE(fake::DrawsOf(EffectImage[kEffectOpeningRing]).empty());
    Pass();
    const auto card = fake::DrawsOf(EffectImage[kEffectOpeningCard]);
    const auto rings = fake::DrawsOf(EffectImage[kEffectOpeningRing]);
    ASSERT_EQ(card.size(), 1u);
    ASSERT_EQ(rings.size(), 7u);       // the logo and six rings
    EXPECT_EQ(card[0].blendLevel, 0);  // 255 - ring alpha 255
    EXPECT_DOUBLE_EQ(rings[0].scale, 0.5);
    EXPECT_FLOAT_EQ(rings[0].x, 512);
    EXPECT_FLOAT_EQ(rings[0].y, 420);
    EXPECT_DOUBLE_EQ(rings[0].angle, 0.0);  // the swing is set after the first draw
    for (int k = 1; k <= 6; ++k) EXPECT_DOUBLE_EQ(rings[k].scale, 0.5);
    Pass();
    const auto grown = fake::DrawsOf(EffectImage[kEffectOpeningRing]);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(grown[k + 1].scale, 0.5 + 0.005 * k + 0.005, 1e-6);
    EXPECT_EQ(fake::DrawsOf(EffectImage[kEffectOpeningCard])[0].blendLevel, 3);
    EXPECT_NEAR(grown[0].angle, 25.0 * kPi / 180.0, 1e-6);
    EXPECT_EQ(fake::K().blendMode, 0);
}

// ---------------------------------------------------------------------------------------------
// Title menu

class TitleTest : public FrontTest {
   protected:
    void SetUp() override {
        FrontTest::SetUp();
        SceneId = kSceneTitle;
        EntryVeilAlpha = 260;
    }
    // Enters the menu and lets the veil lift.
    void EnterMenu() {
        Passes(30);
        ASSERT_EQ(front.titleStep, 1);
        ASSERT_LE(EntryVeilAlpha, 0);
    }
    void MoveCursorTo(int item) {
        while (front.titleCursor < item) Tap(kKeyDown);
        while (front.titleCursor > item) Tap(kKeyUp);
    }
    void WriteStage(const char* path, int checkSumOffset) {
        ResetStageRecord(&stage);
        stage.blockUsed[0] = 1;
        stage.blockType[0] = 57;
        stage.blockX[0] = 100;
        stage.blockY[0] = 100;
        ComputeNeighbours(&stage);
        stage.checkSum = ComputeCheckSum(stage) + checkSumOffset;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(&stage), sizeof stage);
        out.close();
        std::memset(&stage, 0, sizeof stage);
    }
};

TEST_F(TitleTest, EntryShowsTheLoadingFrameOnceAndRestartsTheTitleMusic) {
    const int presents = fake::K().presents;
    Pass();
    EXPECT_EQ(fake::K().presents - presents, 2);  // the loading frame and the pass itself
    EXPECT_EQ(DrawCount(EffectImage[kEffectLoading]), 1);
    EXPECT_EQ(DrawCount(EffectImage[kEffectTitleItem]), 0);  // the items wait for the next frame
    EXPECT_EQ(front.titleStep, 1);
    for (double s : front.itemScale) EXPECT_DOUBLE_EQ(s, 0.8);
    ASSERT_EQ(MusicLoads(), (std::vector<std::string>{"image\\BGM\\BGM01.mp3"}));
    Pass();
    EXPECT_EQ(DrawCount(EffectImage[kEffectTitleItem]), 1);
    EXPECT_EQ(EntryVeilAlpha, 250);

    // Leaving for the options and coming back plays track 1 from the top again.
    MoveCursorTo(kItemOptions);
    Tap(kKeyEnter);
    ASSERT_LE(PassesUntilSceneLeaves(), 40);
    ASSERT_EQ(SceneId, kSceneOptions);
    EXPECT_EQ(MusicHandle, 0);  // the options are silent
    SceneId = kSceneTitle;
    EntryVeilAlpha = 255;
    const int playsBefore = MusicPlaysFromTop();
    Pass();
    EXPECT_EQ(MusicPlaysFromTop(), playsBefore + 1);
    EXPECT_EQ(MusicLoads().size(), 2u);
    EXPECT_EQ(DrawCount(EffectImage[kEffectLoading]), 1);
}

TEST_F(TitleTest, ARecordsFilePutAsideIsToldOnTheFirstVisitOnly) {
    auto told = [] {
        for (const fake::DrawCall& d : fake::K().draws)
            if (d.kind == fake::DrawKind::Text &&
                d.text.find("records.dat.damaged") != std::string::npos)
                return true;
        return false;
    };
    records.setAsideAs = "System/records.dat.damaged";
    Pass();
    Pass();
    EXPECT_TRUE(told());
    MoveCursorTo(kItemOptions);
    Tap(kKeyEnter);
    ASSERT_LE(PassesUntilSceneLeaves(), 40);
    SceneId = kSceneTitle;
    Pass();
    Pass();
    EXPECT_FALSE(told());
}

TEST_F(TitleTest, CursorStopsAtBothEndsWithoutSound) {
    EnterMenu();
    Tap(kKeyUp);
    EXPECT_EQ(front.titleCursor, 0);
    EXPECT_EQ(Plays(1), 0);
    for (int i = 0; i < 6; ++i) Tap(kKeyDown);
    EXPECT_EQ(front.titleCursor, 4);
    EXPECT_EQ(Plays(1), 4);
    // A held key moves once.
    fake::Press(kKeyUp);
    Passes(5);
    fake::Release(kKeyUp);
    EXPECT_EQ(front.titleCursor, 3);
    EXPECT_EQ(Plays(1), 5);
}

TEST_F(TitleTest, HighlightedItemGrowsAndTiltsOthersShrinkBack) {
    EnterMenu();
    EXPECT_NEAR(front.itemScale[0], 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(front.itemAngle[0], -20);
    Tap(kKeyDown);
    Passes(15);
    EXPECT_NEAR(front.itemScale[0], 0.8, 1e-9);
    EXPECT_DOUBLE_EQ(front.itemAngle[0], 0);
    EXPECT_NEAR(front.itemScale[1], 1.0, 1e-9);
    const auto item1 = fake::DrawsOf(EffectImage[kEffectTitleItem + 1]);
    ASSERT_EQ(item1.size(), 1u);
    EXPECT_FLOAT_EQ(item1[0].x, 230);
    EXPECT_FLOAT_EQ(item1[0].y, 254);
    EXPECT_NEAR(item1[0].angle, -20 * kPi / 180.0, 1e-6);
}

struct HandOver {
    int item;
    int scene;
    const char* music;  // track loaded on the hand-over, nullptr when silent
};

TEST_F(TitleTest, EveryItemFadesOutAndHandsOverOnItsTwentySeventhFrame) {
    const HandOver cases[] = {
        {kItemStageSelect, kSceneStageSelect, "image\\BGM\\BGM03.mp3"},
        {kItemPictures, kScenePictures, "image\\BGM\\BGM08.mp3"},
        {kItemEditor, kSceneEditor, "image\\BGM\\BGM02.mp3"},
        {kItemOptions, kSceneOptions, nullptr},
    };
    for (const HandOver& c : cases) {
        SCOPED_TRACE(c.item);
        ResetGame();
        FrontTest::SetUp();
        SceneId = kSceneTitle;
        EntryVeilAlpha = 260;
        EnterMenu();
        MoveCursorTo(c.item);
        const int confirms = Plays(2);
        fake::Press(kKeyZ);
        Pass();
        EXPECT_EQ(front.titleStep, kTitleFadeToItem + c.item);
        EXPECT_EQ(Plays(2), confirms + 1);
        // Holding or pressing again during the fade does nothing more.
        Pass();
        fake::Release(kKeyZ);
        Tap(kKeyEnter);
        EXPECT_EQ(Plays(2), confirms + 1);
        EXPECT_EQ(PassesUntilSceneLeaves() + 4, 27);
        EXPECT_EQ(SceneId, c.scene);
        EXPECT_EQ(front.titleStep, 0);
        EXPECT_EQ(TransitionAlpha, 260);
        if (c.music) {
            EXPECT_EQ(fake::K().soundsLoaded[MusicHandle], c.music);
        } else {
            EXPECT_EQ(MusicHandle, 0);
        }
        if (c.item == kItemEditor) {
            EXPECT_EQ(EntryVeilAlpha, 0);
            EXPECT_EQ(stage.lives, 5);  // an empty stage with the default start values
            EXPECT_EQ(stage.ballStock, 10);
        }
    }
}

// The mouse in the title menu: a pointer that moves onto an item highlights it, a click chooses
// it; where the pointer rests, or a button held since before the menu, chooses nothing.
TEST_F(TitleTest, TheMouseHighlightsAndChoosesItems) {
    fake::MoveMouse(230, 514);  // resting on the stage-file item while the menu opens
    fake::SetButtons(kMouseLeft);
    EnterMenu();
    EXPECT_EQ(front.titleCursor, 0) << "a resting pointer takes no cursor";
    EXPECT_EQ(front.titleStep, kTitleMenu) << "a held button chooses nothing";
    fake::SetButtons(0);
    Pass();
    Tap(kKeyDown);
    EXPECT_EQ(front.titleCursor, 1) << "the keys still move the cursor under a resting pointer";

    fake::MoveMouse(270, 400);  // onto the editor
    Pass();
    EXPECT_EQ(front.titleCursor, 2);
    fake::MoveMouse(600, 400);  // off every item: the cursor stays
    Pass();
    EXPECT_EQ(front.titleCursor, 2);
    fake::MoveMouse(200, 650);  // onto the options, and click
    fake::SetButtons(kMouseLeft);
    Pass();
    fake::SetButtons(0);
    EXPECT_EQ(front.titleCursor, 4);
    EXPECT_EQ(front.titleStep, kTitleFadeToItem + 4);
}

TEST_F(TitleTest, CursorMovesDuringTheFadeOut) {
    EnterMenu();
    Tap(kKeyEnter);
    ASSERT_EQ(front.titleStep, 10);
    Tap(kKeyDown);
    EXPECT_EQ(front.titleCursor, 1);
    EXPECT_EQ(Plays(1), 1);
    EXPECT_EQ(PassesUntilSceneLeaves(), 23);
    EXPECT_EQ(SceneId, kSceneStageSelect);  // the choice made before the move counts
}

TEST_F(TitleTest, CancelledStageFileChooserLeavesTheMenuAsItWas) {
    EnterMenu();
    MoveCursorTo(kItemStageFile);
    fake::K().chooserAnswers.push_back(std::nullopt);
    const int confirms = Plays(2);
    Tap(kKeyEnter);
    EXPECT_EQ(fake::K().chooserCalls.size(), 1u);
    EXPECT_EQ(SceneId, kSceneTitle);
    EXPECT_EQ(front.titleStep, 1);
    EXPECT_EQ(Plays(2), confirms);
    Passes(40);
    EXPECT_FALSE(ended);
    EXPECT_EQ(SceneId, kSceneTitle);
    EXPECT_TRUE(fake::K().errorBoxes.empty());
    // The menu still works afterwards.
    Tap(kKeyUp);
    EXPECT_EQ(front.titleCursor, 2);
}

TEST_F(TitleTest, ChosenStageFilePlaysWithItsOwnTitleBackdropAndMusic) {
    WriteStage("good.mtvn", 0);
    EnterMenu();
    MoveCursorTo(kItemStageFile);
    fake::K().chooserAnswers.push_back(dir.path() + "/good.mtvn");
    stageRun.viewX = 64;
    Tap(kKeyEnter);
    ASSERT_EQ(front.titleStep, kTitleFadeToItem + kItemStageFile);
    EXPECT_EQ(stage.blockType[0], 57);
    EXPECT_EQ(PassesUntilSceneLeaves(), 25);
    EXPECT_EQ(SceneId, kScenePlay);
    EXPECT_TRUE(stageRun.source.IsStageFile());
    EXPECT_FALSE(stageRun.source.IsEditorTest());
    EXPECT_EQ(fake::K().windowTitle, "ミルトヴァン Ver1.0.1 エディットステージ");
    EXPECT_EQ(stageRun.viewX, 0);
    EXPECT_EQ(fake::K().soundsLoaded[MusicHandle], "image\\BGM\\BGM09.mp3");
    ASSERT_GT(StageBackdrop, 0);
    EXPECT_NE(fake::K().images[StageBackdrop].path.find("Back00.png"), std::string::npos);
}

TEST_F(TitleTest, StageFileThatFailsItsCheckOrCannotBeReadEndsWithTheLoadError) {
    WriteStage("bad.mtvn", 1);
    std::ofstream(dir.path() + "/empty.mtvn", std::ios::binary).flush();
    std::ofstream(dir.path() + "/short.mtvn", std::ios::binary) << std::string(100, 'x');
    for (const char* name : {"bad.mtvn", "missing.mtvn", "empty.mtvn", "short.mtvn"}) {
        SCOPED_TRACE(name);
        ResetGame();
        FrontTest::SetUp();
        // The record a stage played before leaves in memory passes its own check: a file too
        // short to replace it must not borrow that.
        stage = StageRecord{};
        stage.checkSum = ComputeCheckSum(stage);
        SceneId = kSceneTitle;
        EntryVeilAlpha = 260;
        save.totalScore = 1234;
        EnterMenu();
        MoveCursorTo(kItemStageFile);
        fake::K().chooserAnswers.push_back(dir.path() + "/" + name);
        fake::Press(kKeyEnter);
        Pass();
        fake::Release(kKeyEnter);
        EXPECT_EQ(SceneId, kSceneLoadFailure);
        EXPECT_NE(front.titleStep, kTitleFadeToItem + kItemStageFile);
        EXPECT_FALSE(Pass());
        EXPECT_TRUE(ended);
        ASSERT_EQ(fake::K().errorBoxes.size(), 1u);
        EXPECT_EQ(fake::K().errorBoxes[0].rfind("読み込みエラー\n", 0), 0u);
        SaveRecord written{};
        std::ifstream in("System/Systems.mtvn", std::ios::binary);
        in.read(reinterpret_cast<char*>(&written), sizeof written);
        EXPECT_EQ(written.totalScore, 1234);
    }
}

// ---------------------------------------------------------------------------------------------
// Stage select

class SelectTest : public FrontTest {
   protected:
    void SetUp() override {
        FrontTest::SetUp();
        catalogue.areaCount = 4;
        for (int s = 0; s < 6; ++s) {
            catalogue.stageCard[StageFlatIndex(0, 0, s)] = s + 1;
            WriteBuiltinStage(0, 0, s, 10 + s);
        }
        for (int s = 0; s < 3; ++s) {
            catalogue.stageCard[StageFlatIndex(2, 0, s)] = 9;
            WriteBuiltinStage(2, 0, s, 20 + s);
        }
        ApplyFirstRunDefaults();  // regular 0, 1 and hidden 0..2 of kind 1
        SceneId = kSceneStageSelect;
        TransitionAlpha = 260;
    }
    void Browse() {
        for (int i = 0; i < 20 && front.selectStep != 1; ++i) Pass();
        ASSERT_EQ(front.selectStep, 1);
    }
    void Unlock(int kind, int area, int from, int to) {
        for (int s = from; s <= to; ++s) save.unlocked[StageFlatIndex(kind, area, s)] = 1;
    }
    void HoldFor(int key, int passes) {
        fake::Press(key);
        Passes(passes);
        fake::Release(key);
    }
    void SettleRow() { Passes(15); }
};

TEST_F(SelectTest, FadesInByTwentyAndStartsOnTheRegularRow) {
    Pass();
    EXPECT_EQ(TransitionAlpha, 240);
    Browse();
    EXPECT_EQ(front.selectRow, 1);
    EXPECT_EQ(fake::K().soundsLoaded.size() > 0, true);
}

TEST_F(SelectTest, RowChangesOnlyWhileTheRowIsAtRest) {
    Unlock(0, 0, 0, 3);
    Browse();
    fake::Press(kKeyRight);
    Pass();
    fake::Release(kKeyRight);
    EXPECT_EQ(front.rowSelection[1], 1);
    EXPECT_EQ(front.rowScroll[1], -50);
    Tap(kKeyUp);
    EXPECT_EQ(front.selectRow, 1);
    EXPECT_EQ(Plays(1), 0);
    EXPECT_EQ(front.rowScroll[1], -100);
    int frames = 3;
    while (front.rowScroll[1] % 350 != 0 && frames < 50) {
        Pass();
        ++frames;
    }
    EXPECT_EQ(frames, 13);
    EXPECT_EQ(front.rowScroll[1], -350);
    Tap(kKeyUp);
    EXPECT_EQ(front.selectRow, 0);
    EXPECT_EQ(Plays(1), 1);
    Tap(kKeyUp);
    EXPECT_EQ(front.selectRow, 0);
    EXPECT_EQ(Plays(1), 1);
}

struct RightCase {
    int cards;     // regular stages 0 .. cards - 1 have a card
    int unlocked;  // regular stages 0 .. unlocked - 1 are open
    int expect;    // where holding Right stops
};

TEST_F(SelectTest, HoldingRightStopsAtTheLastUnlockedStageWithACard) {
    const RightCase cases[] = {{6, 2, 1}, {4, 8, 3}, {10, 10, 9}, {1, 10, 0}};
    for (const RightCase& c : cases) {
        SCOPED_TRACE(c.cards * 100 + c.unlocked);
        ResetGame();
        FrontTest::SetUp();
        SceneId = kSceneStageSelect;
        TransitionAlpha = 260;
        catalogue.areaCount = 1;
        for (int s = 0; s < c.cards; ++s) catalogue.stageCard[StageFlatIndex(0, 0, s)] = 1;
        Unlock(0, 0, 0, c.unlocked - 1);
        // A card beyond stage 9 of area 0 would be stage 0 of area 1: never reached.
        catalogue.stageCard[StageFlatIndex(0, 1, 0)] = 1;
        Unlock(0, 1, 0, 0);
        Browse();
        HoldFor(kKeyRight, 200);
        SettleRow();
        EXPECT_EQ(front.rowSelection[1], c.expect);
        EXPECT_EQ(front.rowScroll[1], -350 * c.expect);
        HoldFor(kKeyLeft, 200);
        SettleRow();
        EXPECT_EQ(front.rowSelection[1], 0);
        EXPECT_EQ(front.rowScroll[1], 0);
    }
}

TEST_F(SelectTest, AnotherAreaPutsBothStageRowsBackOnStageZero) {
    Unlock(0, 0, 0, 3);
    Browse();
    HoldFor(kKeyRight, 30);
    SettleRow();
    ASSERT_EQ(front.rowSelection[1], 3);
    Tap(kKeyUp);
    ASSERT_EQ(front.selectRow, 0);
    fake::Press(kKeyRight);
    Pass();
    fake::Release(kKeyRight);
    EXPECT_EQ(ShownArea(), 1);
    EXPECT_EQ(front.rowSelection[1], 0);
    EXPECT_EQ(front.rowScroll[1], 0);
    EXPECT_EQ(front.rowSelection[2], 0);
    SettleRow();
    // Area 1 has nothing open: both stage rows show the locked card.
    const auto locked = fake::DrawsOf(EffectImage[kEffectSelectLocked]);
    ASSERT_EQ(locked.size(), 2u);
    EXPECT_FLOAT_EQ(locked[0].y, 448);
    EXPECT_FLOAT_EQ(locked[1].y, 704);
    HoldFor(kKeyRight, 100);
    SettleRow();
    EXPECT_EQ(ShownArea(), 3);  // areaCount 4
}

struct AreaCountCase {
    int32_t areaCount;
    int lastArea;  // where holding Right on the area row stops
    int drawn;     // area pictures drawn
};

TEST_F(SelectTest, AreaRowKeepsToTheAddressableAreasWhateverTheCatalogueSays) {
    const AreaCountCase cases[] = {{0, 0, 0},      {-5, 0, 0},         {1, 0, 1},
                                   {100, 99, 100}, {1000000, 99, 100}, {INT32_MIN, 0, 0}};
    for (const AreaCountCase& c : cases) {
        SCOPED_TRACE(c.areaCount);
        ResetGame();
        FrontTest::SetUp();
        SceneId = kSceneStageSelect;
        TransitionAlpha = 260;
        ApplyFirstRunDefaults();
        catalogue.areaCount = c.areaCount;
        Browse();
        Tap(kKeyUp);
        ASSERT_EQ(front.selectRow, 0);
        HoldFor(kKeyRight, 14 * 110);
        SettleRow();
        EXPECT_EQ(ShownArea(), c.lastArea);
        int drawn = 0;
        for (int h : AreaImage) drawn += DrawCount(h);
        EXPECT_EQ(drawn, c.drawn);
        // Regular stage 0 is open only in area 0 (every area has its card and file here).
        catalogue.stageCard[StageFlatIndex(0, c.lastArea, 0)] = 1;
        WriteBuiltinStage(0, c.lastArea, 0, 7);
        Tap(kKeyDown);
        Tap(kKeyEnter);
        EXPECT_EQ(front.selectStep, c.lastArea == 0 ? 4 : 1);
    }
}

TEST_F(SelectTest, EnterOnALockedStageOrOnTheAreaRowDoesNothing) {
    save.unlocked[StageFlatIndex(2, 0, 0)] = 0;
    Browse();
    Tap(kKeyDown);
    ASSERT_EQ(front.selectRow, 2);
    Tap(kKeyEnter);
    Tap(kKeyZ);
    EXPECT_EQ(front.selectStep, 1);
    EXPECT_EQ(Plays(2), 0);
    Tap(kKeyUp);
    Tap(kKeyUp);
    ASSERT_EQ(front.selectRow, 0);
    Tap(kKeyEnter);
    EXPECT_EQ(front.selectStep, 1);
    Tap(kKeyX);  // X works on every row
    EXPECT_EQ(front.selectStep, 3);
    EXPECT_EQ(PassesUntilSceneLeaves(), 26);
    EXPECT_EQ(SceneId, kSceneTitle);
    EXPECT_EQ(EntryVeilAlpha, 255);
    EXPECT_EQ(front.selectStep, 0);
}

// An open stage without its card or its whole file would play whatever record is in memory.
struct EnterCase {
    const char* what;
    int card;
    long fileBytes;  // -1: no file; -2: a folder in its place
    bool plays;
};

TEST_F(SelectTest, EnterPlaysOnlyAStageWithItsCardAndItsWholeFile) {
    const EnterCase cases[] = {
        {"no card", 0, kStageFileSize, false},      {"no file", 3, -1, false},
        {"file cut short", 3, 20000, false},        {"a folder of that name", 3, -2, false},
        {"card and file", 3, kStageFileSize, true},
    };
    for (const EnterCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetGame();
        SetUp();
        // Regular stage 0 of area 1, opened by the last clear of area 0.
        save.unlocked[StageFlatIndex(0, 1, 0)] = 1;
        catalogue.stageCard[StageFlatIndex(0, 1, 0)] = c.card;
        std::filesystem::remove_all("System/0010.mtvn");
        if (c.fileBytes == -2) std::filesystem::create_directory("System/0010.mtvn");
        if (c.fileBytes >= 0) {
            StageRecord file{};
            file.lives = 42;
            std::ofstream("System/0010.mtvn", std::ios::binary)
                .write(reinterpret_cast<const char*>(&file), c.fileBytes);
        }
        stage.lives = 77;  // the stage played before
        Browse();
        Tap(kKeyUp);
        HoldFor(kKeyRight, 1);
        SettleRow();
        Tap(kKeyDown);
        ASSERT_EQ(ShownArea(), 1);
        ASSERT_EQ(front.selectRow, 1);
        const size_t musicLoads = MusicLoads().size();
        Tap(kKeyEnter);
        Tap(kKeyZ);
        Passes(40);
        if (c.plays) {
            EXPECT_EQ(SceneId, kScenePlay);
            EXPECT_EQ(Plays(2), 1);  // Enter; Z comes during the fade-out
            EXPECT_EQ(stage.lives, 42);
            continue;
        }
        EXPECT_EQ(SceneId, kSceneStageSelect);
        EXPECT_EQ(front.selectStep, 1);
        EXPECT_EQ(Plays(2), 0);
        EXPECT_EQ(TransitionAlpha, 0);
        EXPECT_EQ(MusicLoads().size(), musicLoads);
        EXPECT_EQ(stage.lives, 77);
    }
}

TEST_F(SelectTest, XAndZInOneFrameStartPlay) {
    Browse();
    fake::Press(kKeyX);
    fake::Press(kKeyZ);
    Pass();
    fake::ReleaseAll();
    EXPECT_EQ(front.selectStep, 4);
    EXPECT_EQ(Plays(2), 2);
}

TEST_F(SelectTest, TwoNoticesShowInTurnAndKeysWaitForTheLast) {
    Unlock(0, 0, 0, 3);
    PendingNotice[0] = 1;
    PendingNotice[2] = 1;
    Browse();
    std::vector<int> shown;  // banner kind per frame, -1 when none is drawn
    // Keys go down every other frame until the last banner's last frame.
    const int total = 2 * 113;
    for (int i = 0; i < total; ++i) {
        if (i < total - 1 && i % 2 == 0) {
            for (int k : {kKeyDown, kKeyRight, kKeyX, kKeyEnter}) fake::Press(k);
        } else {
            fake::ReleaseAll();
        }
        Pass();
        int kind = -1;
        for (int k = 0; k < 4; ++k)
            if (!fake::DrawsOf(EffectImage[kEffectNotice + k]).empty()) kind = k;
        shown.push_back(kind);
        if (front.noticeStep == 2) {
            EXPECT_EQ(front.noticeY, 370);
        }
    }
    fake::ReleaseAll();
    EXPECT_EQ(front.noticeStep, 0);
    EXPECT_EQ(front.selectRow, 1);
    EXPECT_EQ(front.rowSelection[1], 0);
    EXPECT_EQ(front.selectStep, 1);
    EXPECT_EQ(Plays(11), 2);
    // Each banner: one silent frame, 21 dropping, 70 resting, 21 rising.
    ASSERT_EQ(shown.size(), 2u * 113);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 0), 112);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 2), 112);
    EXPECT_EQ(shown[0], -1);
    EXPECT_EQ(shown[113], -1);
    EXPECT_EQ(shown[112], 0);
    EXPECT_EQ(shown[114], 2);
    // Now the keys work.
    Tap(kKeyDown);
    EXPECT_EQ(front.selectRow, 2);
}

TEST_F(SelectTest, UnlockChordOpensAreasZeroToThreeEvenDuringTheFade) {
    save.unlocked[40] = 0;
    fake::Press(kKeyJ);
    fake::Press(kKeyW);
    fake::Press(kKeyEnter);
    Pass();
    fake::ReleaseAll();
    EXPECT_EQ(front.selectStep, 0);
    for (int kind = 0; kind < 3; ++kind)
        for (int i = 0; i < 40; ++i) EXPECT_EQ(save.unlocked[1000 * kind + i], 1);
    EXPECT_EQ(save.unlocked[40], 0);
    EXPECT_EQ(save.unlocked[1040], 0);
}

TEST_F(SelectTest, BuiltinStagePathsNameKindAreaAndStage) {
    EXPECT_EQ(BuiltinStagePath(0, 0, 0), "System\\0000.mtvn");
    EXPECT_EQ(BuiltinStagePath(2, 12, 3), "System\\2123.mtvn");
    EXPECT_EQ(BuiltinStagePath(0, 99, 9), "System\\0999.mtvn");
    EXPECT_EQ(BuiltinStagePath(0, 100, 0), "");
    EXPECT_EQ(BuiltinStagePath(0, -1, 0), "");
    EXPECT_EQ(BuiltinStagePath(10, 0, 0), "");
    EXPECT_EQ(BuiltinStagePath(0, 0, 10), "");
}

TEST_F(SelectTest, LoadBuiltinStageReadsTheShownAreasFileAndKeepsTheRecordWhenMissing) {
    front.rowSelection[0] = 12;
    StageRecord file{};
    file.blockType[5] = 77;
    file.lives = 3;
    {
        std::ofstream out("System/2123.mtvn", std::ios::binary);
        out.write(reinterpret_cast<const char*>(&file), sizeof file);
    }
    stage.lives = 9;
    LoadBuiltinStage(2, 3);
    EXPECT_EQ(stage.blockType[5], 77);
    EXPECT_EQ(stage.lives, 3);
    stage.lives = 8;
    LoadBuiltinStage(0, 3);  // no such file
    EXPECT_EQ(stage.lives, 8);
    front.rowSelection[0] = 150;  // no address: nothing is read
    LoadBuiltinStage(2, 3);
    EXPECT_EQ(stage.lives, 8);
}

struct PlayStart {
    int row, area, stageNo;
    const char* title;
    int introPage;
};

TEST_F(SelectTest, StartingPlaySetsTheWindowTitleIntroAndReturnsToTheSameStage) {
    const PlayStart cases[] = {
        {1, 0, 0, "ミルトヴァン Ver1.0.1 エリア1 ステージ1", 0},
        {1, 0, 2, "ミルトヴァン Ver1.0.1 エリア1 ステージ3", 10},
        {2, 0, 1, "ミルトヴァン Ver1.0.1 エリア1 裏ステージ2", 10},
        {1, 2, 0, "ミルトヴァン Ver1.0.1 エリア3 ステージ1", 10},
    };
    for (const PlayStart& c : cases) {
        SCOPED_TRACE(c.title);
        ResetGame();
        FrontTest::SetUp();
        SceneId = kSceneStageSelect;
        TransitionAlpha = 260;
        catalogue.areaCount = 4;
        for (int a = 0; a < 4; ++a)
            for (int k : {0, 2})
                for (int s = 0; s < 10; ++s) {
                    catalogue.stageCard[StageFlatIndex(k, a, s)] = 1;
                    save.unlocked[StageFlatIndex(k, a, s)] = 1;
                }
        // Only the chosen stage has backdrop 3 (music track 7); the others have backdrop 0.
        catalogue.stageBackdrop[StageFlatIndex(c.row == 1 ? 0 : 2, c.area, c.stageNo)] = 3;
        StageRecord file{};
        file.lives = 40 + c.stageNo;
        const std::string path = BuiltinStagePath(c.row == 1 ? 0 : 2, c.area, c.stageNo);
        std::string host = path;
        host[6] = '/';
        {
            std::ofstream out(host, std::ios::binary);
            out.write(reinterpret_cast<const char*>(&file), sizeof file);
        }
        Browse();
        Tap(kKeyUp);
        HoldFor(kKeyRight, 13 * c.area);
        SettleRow();
        Tap(kKeyDown);
        if (c.row == 2) Tap(kKeyDown);
        HoldFor(kKeyRight, 13 * c.stageNo);
        SettleRow();
        play.introPage = 5;
        stageRun.viewY = 32;
        Tap(kKeyEnter);
        ASSERT_EQ(front.selectStep, 4);
        const int presents = fake::K().presents;
        EXPECT_EQ(PassesUntilSceneLeaves(), 26);
        EXPECT_EQ(fake::K().presents - presents, 27);  // and the loading frame
        EXPECT_EQ(SceneId, kScenePlay);
        EXPECT_EQ(fake::K().windowTitle, c.title);
        EXPECT_EQ(play.introPage, c.introPage);
        EXPECT_EQ(stageRun.viewY, 0);
        EXPECT_EQ(stage.lives, 40 + c.stageNo);
        EXPECT_EQ(fake::K().soundsLoaded[MusicHandle], "image\\BGM\\BGM07.mp3");
        EXPECT_EQ(front.selectStep, 0);
        // Play hands back with the veil full: the same row and stage are selected.
        SceneId = kSceneStageSelect;
        TransitionAlpha = 260;
        Browse();
        EXPECT_EQ(front.selectRow, c.row);
        EXPECT_EQ(front.rowSelection[c.row], c.stageNo);
        EXPECT_EQ(ShownArea(), c.area);
    }
}

// ---------------------------------------------------------------------------------------------
// Menu background

TEST_F(FrontTest, MenuBackgroundDrawsWhiteAndTheModelUnderTheCamera) {
    DrawMenuBackground(0);
    ASSERT_FALSE(fake::K().draws.empty());
    const auto& white = fake::K().draws[0];
    EXPECT_EQ(white.kind, fake::DrawKind::Rect);
    EXPECT_EQ(white.colour, GetColour(255, 255, 255));
    EXPECT_FLOAT_EQ(white.x2, 1024);
    EXPECT_FLOAT_EQ(white.y2, 768);
    const auto model = fake::DrawsOf(BackgroundModel);
    ASSERT_EQ(model.size(), 1u);
    EXPECT_FLOAT_EQ(model[0].x, 512);
    EXPECT_FLOAT_EQ(model[0].x2, 600);
    // Computed from the phases before they advanced: (0, 250, 1850).
    EXPECT_FLOAT_EQ(fake::K().camera[0], 0);
    EXPECT_FLOAT_EQ(fake::K().camera[1], 250);
    EXPECT_FLOAT_EQ(fake::K().camera[2], 1850);
    EXPECT_FLOAT_EQ(fake::K().camera[3], 512);
    EXPECT_FLOAT_EQ(fake::K().camera[5], 600);
    EXPECT_FLOAT_EQ(front.camPhaseB, 0.45f);
    fake::K().draws.clear();
    DrawMenuBackground(7);
    EXPECT_TRUE(fake::K().draws.empty());
}

TEST_F(FrontTest, CameraPhasesRestartAtExactlyZeroAndAreSharedByBothModes) {
    front.camPhaseA = 359.75f;
    DrawMenuBackground(0);
    EXPECT_EQ(front.camPhaseA, 0.0f);  // 360.25 is not reduced to 0.25
    DrawMenuBackground(1);
    EXPECT_FLOAT_EQ(front.camPhaseA, 0.5f);
    EXPECT_FLOAT_EQ(front.camPhaseB, 0.45f);  // the stage select moves only A
    EXPECT_FLOAT_EQ(fake::K().camera[1], 250);
    front.camPhaseA = 90;
    DrawMenuBackground(1);
    EXPECT_NEAR(fake::K().camera[0], 1050, 1e-2);
    EXPECT_NEAR(fake::K().camera[2], 0, 1e-2);
}

TEST_F(FrontTest, CharacterSlideCyclesAndPausesOutsideTheTitle) {
    std::vector<int> order;
    int lastSeen = -1;
    for (int f = 0; f < 3 * 400 + 10; ++f) {
        fake::K().draws.clear();
        DrawMenuBackground(0);
        for (int c = 0; c < 3; ++c)
            if (!fake::DrawsOf(EffectImage[kEffectCharacter + c]).empty() && c != lastSeen) {
                order.push_back(c);
                lastSeen = c;
            }
        if (f == 100) {
            // The stage select leaves the slide where it is.
            const auto before = front;
            for (int i = 0; i < 50; ++i) DrawMenuBackground(1);
            EXPECT_EQ(front.slideX, before.slideX);
            EXPECT_EQ(front.slideAlpha, before.slideAlpha);
        }
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0}));
    // One cycle: set-up, 225 frames in, 51 out, then empty until x reaches 200.
    front = FrontState();
    int frames = 0;
    do {
        DrawMenuBackground(0);
        ++frames;
    } while (front.slideStep != 0);
    EXPECT_EQ(frames, 1 + 225 + 52 + 73);
    EXPECT_EQ(front.slideCharacter, 1);
}

// ---------------------------------------------------------------------------------------------
// Options

class OptionsTest : public FrontTest {
   protected:
    void SetUp() override {
        FrontTest::SetUp();
        SceneId = kSceneOptions;
        TransitionAlpha = 260;
    }
    void Edit() {
        for (int i = 0; i < 40 && front.optionsStep != 1; ++i) Pass();
        ASSERT_EQ(front.optionsStep, 1);
    }
    void Chord(std::initializer_list<int> keys) {
        for (int k : keys) fake::Press(k);
        Pass();
        fake::ReleaseAll();
    }
    // Presses `keys` together on options row `row` while editing, then lets them go.
    void KeysOnRow(const std::vector<int>& keys, int row) {
        front.optionsStep = 1;
        front.optionsRow = row;
        for (int k : keys) fake::Press(k);
        Pass();
        fake::ReleaseAll();
        Pass();
    }
};

TEST_F(OptionsTest, KeysDuringTheFadeInAreIgnored) {
    save.character = 1;
    for (int i = 0; i < 10; ++i) Chord({kKeyDown, kKeyRight});
    EXPECT_EQ(front.optionsStep, 0);
    EXPECT_EQ(save.character, 1);
    EXPECT_EQ(save.fullScreen, 0);
    Edit();
    EXPECT_EQ(front.optionsRow, 0);
}

struct OptionKeys {
    std::vector<int> keys;
    int row, fullScreen, character;  // before
    int expectRow, expectFullScreen, expectCharacter;
};

TEST_F(OptionsTest, LimitsAndSameFrameKeys) {
    const OptionKeys cases[] = {
        {{kKeyRight}, 0, 0, 0, 0, 1, 0},
        {{kKeyRight}, 0, 1, 0, 0, 1, 0},
        {{kKeyLeft}, 0, 1, 0, 0, 0, 0},
        {{kKeyLeft, kKeyRight}, 0, 1, 0, 0, 0, 0},  // Left wins
        {{kKeyLeft}, 1, 0, 0, 1, 0, 0},             // not below 0
        {{kKeyRight}, 1, 0, 2, 1, 0, 2},            // not above 2
        {{kKeyRight}, 1, 0, 1, 1, 0, 2},
        {{kKeyLeft, kKeyRight}, 1, 0, 1, 1, 0, 0},  // Left wins
        {{kKeyUp, kKeyDown}, 1, 0, 0, 0, 0, 0},     // Up wins
        {{kKeyDown, kKeyRight}, 0, 0, 0, 1, 0, 1},  // the row moves first
        {{kKeyRight}, 1, 0, 77, 1, 0, 1},           // a damaged value counts as 0
    };
    for (const OptionKeys& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keys.size() << " keys, row " << c.row);
        save.fullScreen = c.fullScreen;
        save.character = c.character;
        KeysOnRow(c.keys, c.row);
        EXPECT_EQ(front.optionsRow, c.expectRow);
        EXPECT_EQ(save.fullScreen, c.expectFullScreen);
        EXPECT_EQ(save.character, c.expectCharacter);
    }
    EXPECT_EQ(Plays(2), 0);  // changes are silent
}

// The mouse on the options: moving onto a row chooses it, a click on a value's right or left
// half steps it, a click on the page mark turns the page, the right button goes back.
TEST_F(OptionsTest, TheMouseChoosesRowsStepsValuesAndTurnsThePage) {
    fake::MoveMouse(750, 400);  // resting on the character row as the screen fades in
    Edit();
    EXPECT_EQ(front.optionsRow, 0) << "a resting pointer chooses nothing";
    save.character = 0;
    fake::MoveMouse(800, 330);  // the character row's caption
    Pass();
    EXPECT_EQ(front.optionsRow, 1);
    fake::MoveMouse(850, 400);  // the right half of its value
    fake::SetButtons(kMouseLeft);
    Pass();
    fake::SetButtons(0);
    Pass();
    EXPECT_EQ(save.character, 1);
    fake::MoveMouse(650, 400);  // the left half
    fake::SetButtons(kMouseLeft);
    Pass();
    fake::SetButtons(0);
    Pass();
    EXPECT_EQ(save.character, 0);
    fake::MoveMouse(850, 108);  // the page mark
    fake::SetButtons(kMouseLeft);
    Pass();
    fake::SetButtons(0);
    Pass();
    EXPECT_EQ(front.optionsRow, 3) << "the second page";
    fake::SetButtons(kMouseRight);
    Pass();
    fake::SetButtons(0);
    EXPECT_EQ(front.optionsStep, 3) << "the right button goes back";
}

// The third row switches the impact feedback: Left shows it, Right chooses the plain look; the
// rows stop at both ends.
TEST_F(OptionsTest, TheThirdRowChoosesThePlainLook) {
    struct Case {
        std::vector<int> keys;
        int row, plainLook;
        int expectRow, expectPlainLook;
    };
    const Case cases[] = {
        {{kKeyDown}, 1, 0, 2, 0},  {{kKeyDown}, 2, 0, 3, 0},  {{kKeyUp}, 2, 1, 1, 1},
        {{kKeyRight}, 2, 0, 2, 1}, {{kKeyLeft}, 2, 1, 2, 0},  {{kKeyLeft, kKeyRight}, 2, 1, 2, 0},
        {{kKeyUp}, 0, 0, 0, 0},    {{kKeyRight}, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keys.size() << " keys, row " << c.row);
        save.plainLook = uint8_t(c.plainLook);
        KeysOnRow(c.keys, c.row);
        EXPECT_EQ(front.optionsRow, c.expectRow);
        EXPECT_EQ(save.plainLook, c.expectPlainLook);
        if (c.expectRow >= 3) continue;  // the second page is in view
        EXPECT_EQ(
            fake::DrawsOf(OptionImage[c.expectPlainLook ? kOptionEffectsPlain : kOptionEffectsOn])
                .size(),
            1u);
    }
}

TEST_F(OptionsTest, ScreenShowsTheChosenValuesAndLeavesWithX) {
    Edit();
    const int windowed = fake::K().windowed;
    Chord({kKeyRight});
    Chord({kKeyDown});
    Chord({kKeyRight});
    Pass();
    EXPECT_EQ(DrawCount(EffectImage[kEffectOptionFullScreen]), 1);
    EXPECT_EQ(DrawCount(EffectImage[kEffectOptionWindowed]), 0);
    EXPECT_EQ(DrawCount(EffectImage[kEffectOptionCharacter + 1]), 1);
    const auto preview = fake::DrawsOf(EffectImage[kEffectCharacter + 1]);
    ASSERT_EQ(preview.size(), 1u);
    EXPECT_LT(preview[0].x + 440, 512) << "the chosen character stands in the left half";
    EXPECT_EQ(fake::DrawsOf(EffectImage[kEffectOptionWindowCaption])[0].blendLevel, 100);
    EXPECT_EQ(fake::DrawsOf(EffectImage[kEffectOptionCharacterCaption])[0].blendLevel, 255);
    Chord({kKeyX});
    EXPECT_EQ(Plays(2), 1);
    EXPECT_EQ(front.optionsStep, 3);
    EXPECT_EQ(PassesUntilSceneLeaves(), 27);
    EXPECT_EQ(SceneId, kSceneTitle);
    EXPECT_EQ(EntryVeilAlpha, 255);
    EXPECT_EQ(front.optionsStep, 0);
    EXPECT_EQ(fake::K().windowed, windowed);  // the window mode waits for the next start
    EXPECT_EQ(save.fullScreen, 1);
}

// ---------------------------------------------------------------------------------------------
// Picture pages

TEST_F(FrontTest, PicturePagesRestGlideAndReturnOnTime) {
    SceneId = kScenePictures;
    TransitionAlpha = 260;
    std::vector<int> steps;
    std::vector<float> restY;  // the picture's y on the first frame of each rest
    int lastStep = -1;
    int frames = 0;
    fake::Press(kKeyZ);  // keys other than Escape do nothing
    while (SceneId == kScenePictures && frames < 5000) {
        const int stepBefore = front.pagesStep;
        Pass();
        ++frames;
        steps.push_back(stepBefore);
        if (stepBefore == 3 && lastStep != 3) {
            const auto pic = fake::DrawsOf(EffectImage[kEffectPicturePages]);
            if (!pic.empty()) restY.push_back(pic[0].y);
        }
        lastStep = stepBefore;
        if (frames == 1) fake::Press(kKeyEnter);
    }
    fake::ReleaseAll();
    EXPECT_EQ(SceneId, kSceneTitle);
    EXPECT_EQ(EntryVeilAlpha, 255);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 0), 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 1), 27);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 2), 9 * 90);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 3), 10 * 150);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 4), 27);
    // The first page rests straight after the fade-in.
    EXPECT_EQ(steps[28], 3);
    EXPECT_EQ(steps[27], 1);
    ASSERT_EQ(restY.size(), 10u);
    for (int p = 0; p < 10; ++p) EXPECT_FLOAT_EQ(restY[p], -768.0f * p);
    EXPECT_EQ(front.pagesStep, 0);
}

TEST_F(FrontTest, PicturePagesGlideEasesThroughOnePage) {
    SceneId = kScenePictures;
    front.pagesStep = 2;
    front.pageIndex = 3;
    std::vector<float> ys;
    for (int i = 0; i < 90; ++i) {
        Pass();
        ys.push_back(fake::DrawsOf(EffectImage[kEffectPicturePages])[0].y);
    }
    EXPECT_EQ(front.pageIndex, 4);
    EXPECT_EQ(front.pagesStep, 3);
    EXPECT_FLOAT_EQ(ys[0], -768 * 3);
    EXPECT_NEAR(ys[46], -768 * 3 - 384, 1e-3);  // drawn with the phase of 90 degrees
    EXPECT_GT(ys[89], -768 * 4);
    for (int i = 1; i < 90; ++i) EXPECT_LE(ys[i], ys[i - 1]);
    // The middle moves fastest.
    EXPECT_GT(ys[44] - ys[46], ys[0] - ys[2]);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The shipped stages of area 0 and the catalogue

namespace shipped {

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string StageTextPath(const char* name) {
    return std::string(MILTVAN_SOURCE_DIR) + "/data/stages/" + name + ".txt";
}

// Every stage the shipped catalogue lists, by its file name KAAS.
std::vector<std::string> CatalogueStageNames() {
    StageCatalogue cat{};
    std::string why;
    std::vector<std::string> names;
    if (!CatalogueFromText(ReadText(std::string(MILTVAN_SOURCE_DIR) + "/data/catalogue.txt"), &cat,
                           &why))
        return names;
    for (int flat = 0; flat < kStageFlatCount; ++flat) {
        if (cat.stageCard[flat] <= 0) continue;
        char name[8];
        std::snprintf(name, sizeof name, "%d%02d%d", flat / 1000, flat / 10 % 100, flat % 10);
        names.push_back(name);
    }
    return names;
}

}  // namespace shipped

TEST(ShippedData, CatalogueAndStageFolderAgreeAndEveryStageBuilds) {
    StageCatalogue cat{};
    std::string why;
    ASSERT_TRUE(CatalogueFromText(
        shipped::ReadText(std::string(MILTVAN_SOURCE_DIR) + "/data/catalogue.txt"), &cat, &why))
        << why;
    EXPECT_EQ(cat.areaCount, 4);
    std::vector<std::string> listed;
    for (int flat = 0; flat < kStageFlatCount; ++flat) {
        if (cat.stageCard[flat] <= 0) continue;
        EXPECT_LE(cat.stageCard[flat], 11) << flat;
        EXPECT_GE(cat.stageBackdrop[flat], 0) << flat;
        EXPECT_LE(cat.stageBackdrop[flat], 3) << flat;
        char name[8];
        std::snprintf(name, sizeof name, "%d%02d%d", flat / 1000, flat / 10 % 100, flat % 10);
        listed.push_back(name);
    }
    // A stage text that the catalogue does not list would never be seen, and a listed stage
    // without its text would be a card that plays nothing.
    std::vector<std::string> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(MILTVAN_SOURCE_DIR) + "/data/stages"))
        if (entry.path().extension() == ".txt") files.push_back(entry.path().stem().string());
    std::sort(files.begin(), files.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_FALSE(listed.empty()) << "no stage to play";
    EXPECT_EQ(files, listed);
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        StageRecord record{};
        ASSERT_TRUE(
            StageFromText(shipped::ReadText(shipped::StageTextPath(name.c_str())), &record, &why))
            << why;
    }
}

// Plays shipped stages with the stage bot (tools/campaign/stage_bot.h). Bullets are swept away
// each frame, so what is tested is the stage itself: every block the clear needs can be reached,
// the scroll triggers bring the other screens into view, and the balls given are enough.
class ShippedStageTest : public FrontTest {
   protected:
    static bool ReadShippedStage(const char* name, StageRecord* record) {
        std::string why;
        const bool ok =
            StageFromText(shipped::ReadText(shipped::StageTextPath(name)), record, &why);
        EXPECT_TRUE(ok) << why;
        return ok;
    }

    // The hidden stage (its flat index) that a clear of regular stage s of area a opens on the
    // condition "every bullet block destroyed", as the game's own clear record decides it: the
    // one that opens with no bullet block left but not with one left. -1 when there is none.
    static int HiddenStageForEveryBulletBlock(int area, int s) {
        for (int h = 0; h < kStageFlatCount - 2000; ++h) {
            const int target = 2000 + h;
            auto opens = [&](int bulletBlocksLeft) {
                save = SaveRecord{};
                for (int f = 2000; f < kStageFlatCount; ++f) save.unlocked[f] = f != target;
                stageRun.classLeft[0] = bulletBlocksLeft;
                stageRun.damageCount = 1;
                RecordClear(area, s);
                return save.unlocked[target] == 1;
            };
            if (opens(0) && !opens(1)) return target;
        }
        return -1;
    }
};

// Every stage the catalogue lists, a test each, is cleared with the balls it gives. Where the
// clear of a regular stage opens a hidden stage once every bullet block is destroyed, the bot
// plays on through the banners and the wait, and the hidden stage opens when play hands back.
class CatalogueStageTest : public ShippedStageTest,
                           public ::testing::WithParamInterface<std::string> {
   protected:
    void SetUp() override {
        const std::string& name = GetParam();
        kind = name[0] - '0';
        area = std::stoi(name.substr(1, 2));
        stageNo = name[3] - '0';
        ResetGame();
        hidden = kind == 0 ? HiddenStageForEveryBulletBlock(area, stageNo) : -1;
        ShippedStageTest::SetUp();
    }
    int kind = 0, area = 0, stageNo = 0;
    int hidden = -1;  // the hidden stage the clear opens once every bullet block is gone
};

TEST_P(CatalogueStageTest, CanBeClearedWithTheBallsItGives) {
    const std::string& name = GetParam();
    StageRecord record{};
    ASSERT_TRUE(ReadShippedStage(name.c_str(), &record));
    // Every other hidden stage is open, so only the bullet blocks decide.
    for (int f = 2000; f < kStageFlatCount; ++f) save.unlocked[f] = f != hidden;
    stagebot::Options options;
    options.area = area;
    options.stageNo = kind == 0 ? stageNo : 0;
    options.playOnAfterClear = hidden >= 0;
    const stagebot::Result r = stagebot::PlayStage(record, options);
    EXPECT_TRUE(r.cleared) << "frames " << r.frames
                           << ", bullet blocks left:" << stagebot::BulletBlocksLeft() << ", view "
                           << r.viewX << "," << r.viewY;
    EXPECT_GT(r.ballsLeft, 0) << "launches " << r.launches;
    if (hidden >= 0) {
        EXPECT_TRUE(r.handedBack) << "still playing after " << r.frames << " frames";
        EXPECT_EQ(r.bulletBlocksLeft, 0) << "bullet blocks left:" << stagebot::BulletBlocksLeft();
        EXPECT_EQ(save.unlocked[hidden], 1) << "hidden stage " << hidden;
    }
    std::printf("bot %s cleared=%d frames=%d launches=%d balls_left=%d%s\n", name.c_str(),
                int(r.cleared), r.framesToClear, r.launches, r.ballsLeft,
                hidden >= 0
                    ? (r.bulletBlocksLeft == 0 ? " every bullet block" : " bullet blocks left")
                    : "");
}
INSTANTIATE_TEST_SUITE_P(Shipped, CatalogueStageTest,
                         ::testing::ValuesIn(shipped::CatalogueStageNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return "stage_" + info.param;
                         });

// The hardest stages are fair: the last area's hidden stages, bullets live and with their own
// lives, are cleared by a bot that dodges, which is hit less than the bot that never dodges
// (or that bot does not get there at all).
TEST_F(ShippedStageTest, TheLastAreasHiddenStagesAreClearedByADodgingPlayer) {
    for (const char* name : {"2030", "2031", "2032"}) {
        SCOPED_TRACE(name);
        StageRecord record{};
        ASSERT_TRUE(ReadShippedStage(name, &record));
        stagebot::Options options;
        options.sweepBullets = false;
        options.lives = 0;  // the stage's own
        options.area = 3;
        stagebot::Result runs[2];  // dodging, never dodging
        for (int k = 0; k < 2; ++k) {
            options.dodge = k == 0;
            stagebot::FreshGame();
            runs[k] = stagebot::PlayStage(record, options);
        }
        EXPECT_TRUE(runs[0].cleared) << "hits " << runs[0].livesLost << " of " << record.lives
                                     << " lives, frames " << runs[0].framesToClear;
        EXPECT_TRUE(!runs[1].cleared || runs[0].livesLost < runs[1].livesLost)
            << "dodging " << runs[0].livesLost << " hits, never dodging " << runs[1].livesLost;
    }
}

// The road of a new player: stage 2 of area 1 chosen in the stage select, played to its clear
// with every bullet block destroyed, and back in the stage select with both banners in turn,
// stage 3 open to the right and hidden stage 1 open below.
TEST_F(ShippedStageTest, ClearingStage2OpensStage3AndTheFirstHiddenStageWithBanners) {
    std::string why;
    ASSERT_TRUE(CatalogueFromText(
        shipped::ReadText(std::string(MILTVAN_SOURCE_DIR) + "/data/catalogue.txt"), &catalogue,
        &why));
    ApplyFirstRunDefaults();
    for (const char* name : {"0001", "2000"}) {
        StageRecord record{};
        ASSERT_TRUE(ReadShippedStage(name, &record));
        std::ofstream out(std::string("System/") + name + ".mtvn", std::ios::binary);
        out.write(reinterpret_cast<const char*>(&record), sizeof record);
    }
    SceneId = kSceneStageSelect;
    TransitionAlpha = 260;
    Passes(20);
    fake::Press(kKeyRight);
    Passes(13);
    fake::ReleaseAll();
    Passes(5);
    ASSERT_EQ(front.rowSelection[1], 1);
    fake::Press(kKeyEnter);
    Pass();
    fake::ReleaseAll();
    ASSERT_LE(PassesUntilSceneLeaves(40), 40);
    ASSERT_EQ(SceneId, kScenePlay);
    EXPECT_EQ(fake::K().windowTitle, "ミルトヴァン Ver1.0.1 エリア1 ステージ2");
    EXPECT_EQ(stage.clearRule, kClearCount);
    stage.lives = 99;

    // The bot plays on through the banners and the wait until every breakable block is gone.
    stagebot::Bot bot;
    int frame = 0;
    for (; frame < 60000 && SceneId == kScenePlay; ++frame) {
        bot.Input(frame);
        Pass();
        ClearBullets();
    }
    ASSERT_EQ(SceneId, kSceneResults) << "still playing after " << frame << " frames";
    // The results screen comes first; Enter goes on to the stage select.
    for (int i = 0; i < 200 && SceneId == kSceneResults; ++i) {
        fake::ReleaseAll();
        if (i % 2 == 1) fake::Press(kKeyEnter);
        Pass();
    }
    ASSERT_EQ(SceneId, kSceneStageSelect);
    EXPECT_GT(save.totalScore, 40);
    EXPECT_EQ(save.unlocked[StageFlatIndex(0, 0, 2)], 1);
    EXPECT_EQ(save.unlocked[StageFlatIndex(2, 0, 0)], 1);
    EXPECT_EQ(fake::K().windowTitle, "ミルトヴァン Ver1.0.1");

    // Back in the stage select: the same stage is selected, the two banners play in turn.
    fake::ReleaseAll();
    std::vector<int> kinds;
    for (int i = 0; i < 300; ++i) {
        Pass();
        for (int k = 0; k < 4; ++k)
            if (!fake::DrawsOf(EffectImage[kEffectNotice + k]).empty() &&
                (kinds.empty() || kinds.back() != k))
                kinds.push_back(k);
    }
    EXPECT_EQ(kinds, (std::vector<int>{0, 2}));
    EXPECT_EQ(front.selectRow, 1);
    EXPECT_EQ(front.rowSelection[1], 1);
    fake::Press(kKeyRight);
    Passes(13);
    fake::ReleaseAll();
    Passes(5);
    EXPECT_EQ(front.rowSelection[1], 2);
    Tap(kKeyDown);
    Tap(kKeyEnter);
    ASSERT_LE(PassesUntilSceneLeaves(40), 40);
    EXPECT_EQ(SceneId, kScenePlay);
    EXPECT_EQ(fake::K().windowTitle, "ミルトヴァン Ver1.0.1 エリア1 裏ステージ1");
    EXPECT_EQ(stage.clearRule, kClearCount);
    EXPECT_EQ(stage.clearTarget, 60);
}
