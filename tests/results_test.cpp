// The results screen after a clear: what it shows, the keys and the click that go on, and where
// it hands over.
// SPDX-License-Identifier: MIT
#include "front/results.h"

#include <gtest/gtest.h>

#include <string>

#include "base/assets.h"
#include "base/records.h"
#include "base/scene.h"
#include "kit/fake/fake_kit.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/play_state.h"
#include "play/stage_end.h"
#include "stage/stage_record.h"
#include "tests/support.h"

namespace {

bool Shows(const std::string& text) {
    for (const fake::DrawCall& d : fake::K().draws)
        if (d.kind == fake::DrawKind::Text && d.text.find(text) != std::string::npos) return true;
    return false;
}

// One pass of the scene as the loop runs it: the kit's input read, the keys counted.
void Pass() {
    fake::K().draws.clear();
    Input.mouseButtons = fake::K().mouseButtons;
    for (int k = 0; k < 256; ++k) KeyHold[k] = fake::K().keys[k] ? KeyHold[k] + 1 : 0;
    RunResults();
}

// Plays the end of a cleared stage from its shown picture into the results screen.
void ClearInto(const PlaySource& source, int damage) {
    ResetGame();
    fake::K().pretendAssets = true;
    SoundEffect[kSoundConfirm] = LoadSound("image\\se.wav", 1);
    SceneId = kScenePlay;
    stageRun.source = source;
    stageRun.stageReady = 1;
    stageRun.stageDigest = 0xABCD;
    stageRun.blocksDestroyed = 30;
    stageRun.clearFrames = 2400;
    stageRun.damageCount = damage;
    stageRun.live.lives = 3;
    stageRun.live.bombs = 1;
    stageRun.live.ballStock = 4;
    stageRun.playPhase = kPhaseClearShown;
    TransitionAlpha = 255;
    for (int n = 0; n < 100 && SceneId == kScenePlay; ++n) {
        RunClearSequence();
        RunGameOverSequence();
    }
}

TEST(ResultsScreen, AClearShowsItsResultMedalAndNewRecordThenGoesOn) {
    struct Case {
        const char* name;
        PlaySource source;
        int key;        // 0: a click
        int next;       // the scene after the results
        int entryVeil;  // the title menu fades in from the entry veil
    } cases[] = {
        {"built-in stage, Enter", PlaySource::Builtin(0, 0, 2), kKeyEnter, kSceneStageSelect, 0},
        {"built-in stage, Z (the pad's A)", PlaySource::Builtin(2, 0, 1, 3), kKeyZ,
         kSceneStageSelect, 0},
        {"stage file, a click", PlaySource::StageFile(), 0, kSceneTitle, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The button still down from play does not go on by itself.
        fake::K().mouseButtons = kMouseLeft;
        ClearInto(c.source, 0);
        ASSERT_EQ(SceneId, kSceneResults);
        fake::K().mouseButtons = kMouseLeft;
        int passes = 0;
        while (results.step == kResultsFadeIn && passes < 100) Pass(), ++passes;
        ASSERT_EQ(results.step, kResultsShown) << "the screen fades in";
        Pass();
        EXPECT_TRUE(Shows("ステージクリア"));
        EXPECT_TRUE(Shows("Stage clear"));
        EXPECT_TRUE(Shows("Total"));
        // 30 blocks, 1:00.00, 3 lives, 4 balls, 1 bomb, no hit: 3000 + 19200 + 3000 + 1200 + 500.
        EXPECT_TRUE(Shows("26,900"));
        EXPECT_TRUE(Shows("1:00.00"));
        EXPECT_TRUE(Shows("NEW RECORD")) << "the first clear is a record";
        EXPECT_TRUE(Shows("Bronze")) << "no par here";
        for (int n = 0; n < 200; ++n) Pass();
        EXPECT_EQ(results.step, kResultsShown) << "it waits for the player";

        if (c.key) {
            fake::K().mouseButtons = 0;
            fake::K().keys[c.key] = 1;
        } else {
            fake::K().mouseButtons = 0;
            Pass();
            fake::K().mouseButtons = kMouseLeft;
        }
        Pass();
        fake::K().keys[c.key] = 0;
        fake::K().mouseButtons = 0;
        EXPECT_EQ(results.step, kResultsFadeOut);
        for (int n = 0; n < 100 && SceneId == kSceneResults; ++n) Pass();
        EXPECT_EQ(SceneId, c.next);
        EXPECT_EQ(EntryVeilAlpha, c.entryVeil);
        EXPECT_EQ(results.step, kResultsFadeIn) << "ready for the next clear";
    }
}

TEST(ResultsScreen, ASecondWorseClearShowsNoNewRecordAndTheEditorsTestPlayShowsNoResults) {
    ClearInto(PlaySource::Builtin(0, 0, 2), 0);
    ASSERT_EQ(SceneId, kSceneResults);
    // The same stage again, slower and hit twice: the records stand.
    const std::vector<StageBest> kept = records.stages;
    ResetGame();
    records.stages = kept;
    SceneId = kScenePlay;
    stageRun.source = PlaySource::Builtin(0, 0, 2);
    stageRun.stageReady = 1;
    stageRun.stageDigest = 0xABCD;
    stageRun.blocksDestroyed = 30;
    stageRun.clearFrames = 5000;
    stageRun.damageCount = 2;
    stageRun.live.lives = 1;
    stageRun.playPhase = kPhaseClearShown;
    TransitionAlpha = 255;
    for (int n = 0; n < 100 && SceneId == kScenePlay; ++n) RunClearSequence();
    ASSERT_EQ(SceneId, kSceneResults);
    for (int n = 0; n < 40; ++n) Pass();
    EXPECT_TRUE(Shows("Total"));
    EXPECT_FALSE(Shows("NEW RECORD"));

    ClearInto(PlaySource::EditorTest(), 0);
    EXPECT_EQ(SceneId, kSceneEditor);
}

}  // namespace
