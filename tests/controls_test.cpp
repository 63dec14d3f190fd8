// The player's own controls: keys and pad buttons routed to the scenes' keys, a key used twice,
// settings.txt, the options' controls page, and a bomb moved to the space bar in play.
// SPDX-License-Identifier: MIT
#include "base/controls.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/shell.h"
#include "base/assets.h"
#include "base/scene.h"
#include "base/settings.h"
#include "front/front_state.h"
#include "kit/fake/fake_kit.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/play_state.h"
#include "stage/stage_record.h"
#include "tests/play_harness.h"
#include "tests/support.h"

namespace {

// Held keys are collected in ascending key code, so each expected list is written in that order.
std::vector<int> DownKeys(const InputSnapshot& s) {
    std::vector<int> down;
    for (int k = 0; k < 256; ++k)
        if (s.keys[k]) down.push_back(k);
    return down;
}

// What the scenes see for the keys and buttons held, by the controls and the context.
TEST(ControlRoutes, TheScenesSeeTheActionsKeysWhateverThePlayerChose) {
    // The moved controls put bomb on Space, pause on P, the pad's bomb on Y, confirm on J and left
    // on A.
    Controls moved = DefaultControls();
    moved.key[kControlBomb] = kKeySpace;
    moved.key[kControlPause] = kKeyP;
    moved.pad[kControlBomb] = kPadY;
    moved.key[kControlConfirm] = kKeyJ;
    moved.key[kControlLeft] = kKeyA;
    struct Case {
        const char* what;
        Controls controls;
        bool inPlay;
        std::vector<int> keys;
        int pad;
        std::vector<int> expect;
    };
    // The routes turn the player's keys into the fixed keys the scenes read. In play, a bomb
    // reaches the scenes as C and a pause as Space, whichever key or button set them off. A key
    // that lost its action, like C or the left arrow once moved, reaches them as nothing. In
    // menus, confirm reaches them as Z, while Enter and pad Back arrive as Enter.
    const Case cases[] = {
        {"defaults, play: Z", DefaultControls(), true, {kKeyZ}, 0, {kKeyZ}},
        {"defaults, play: pad X bombs", DefaultControls(), true, {}, kPadX, {kKeyC}},
        {"defaults, menus: pad A chooses", DefaultControls(), false, {}, kPadA, {kKeyZ}},
        {"defaults, menus: pad Back stays Enter",
         DefaultControls(),
         false,
         {},
         kPadBack,
         {kKeyEnter}},
        {"defaults: right Shift slows as it always did",
         DefaultControls(),
         true,
         {kKeyRShift},
         0,
         {kKeyRShift}},
        {"moved, play: Space bombs", moved, true, {kKeySpace}, 0, {kKeyC}},
        {"moved, play: P pauses", moved, true, {kKeyP}, 0, {kKeySpace}},
        {"moved, play: C does nothing now", moved, true, {kKeyC}, 0, {}},
        {"moved, play: pad Y bombs", moved, true, {}, kPadY, {kKeyC}},
        {"moved, play: pad X no longer bombs", moved, true, {}, kPadX, {}},
        {"moved, play: A steers left, the arrow no more",
         moved,
         true,
         {kKeyA, kKeyLeft},
         0,
         {kKeyLeft}},
        {"moved, menus: J chooses, Z does not", moved, false, {kKeyJ, kKeyZ}, 0, {kKeyZ}},
        {"moved, menus: Z alone does nothing", moved, false, {kKeyZ}, 0, {}},
        {"moved, menus: Enter still chooses", moved, false, {kKeyEnter}, 0, {kKeyEnter}},
        {"moved, menus: Space is no bomb there", moved, false, {kKeySpace}, 0, {kKeySpace}},
    };
    // Each case starts from a cleared fake kit, and a pad value of 0 presses no button. The pad
    // bits are expected unchanged, because the routes rewrite only the keys.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::Reset();
        for (int k : c.keys) fake::Press(k);
        fake::PressPad(c.pad);
        const InputRoutes routes = ControlRoutes(c.controls, c.inPlay);
        const InputSnapshot s = ReadKitInput(&routes);
        EXPECT_EQ(DownKeys(s), c.expect);
        EXPECT_EQ(s.padButtons, c.pad);
    }
}

// An action is flagged when its key is shared with another action that is live in the same
// context. A clash between a play-only action and a menu-only action is not flagged, as the
// defaults show. An action of -1 leaves the defaults untouched. Up is live in both contexts, so
// putting it on Z clashes with launch in play and with choose in the menus.
TEST(ControlRoutes, AKeyUsedTwiceWhereBothAreLiveIsFlagged) {
    struct Case {
        const char* what;
        int action, key;
        std::vector<int> flagged;
    };
    const Case cases[] = {
        {"the defaults: launch and choose share Z, but never at once", -1, 0, {}},
        {"bomb on Space, where pause is", kControlBomb, kKeySpace, {kControlBomb, kControlPause}},
        {"choose on X, where back is", kControlConfirm, kKeyX, {kControlConfirm, kControlBack}},
        {"choose on C: the bomb is play's alone", kControlConfirm, kKeyC, {}},
        {"up on Z: launch in play",
         kControlUp,
         kKeyZ,
         {kControlUp, kControlLaunchLeft, kControlConfirm}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Controls controls = DefaultControls();
        if (c.action >= 0) controls.key[c.action] = c.key;
        std::vector<int> flagged;
        for (int a = 0; a < kControlActions; ++a)
            if (KeyUsedTwice(controls, a)) flagged.push_back(a);
        EXPECT_EQ(flagged, c.flagged);
    }
    // The default pad bomb is X, so moving pause onto X flags both of them, while slow stays
    // unflagged.
    Controls pads = DefaultControls();
    pads.pad[kControlPause] = kPadX;
    EXPECT_TRUE(PadButtonUsedTwice(pads, kControlPause));
    EXPECT_TRUE(PadButtonUsedTwice(pads, kControlBomb));
    EXPECT_FALSE(PadButtonUsedTwice(pads, kControlSlow));
}

// Escape is refused for launch-left, the unknown name "nothing" keeps slow on its default, and "Z"
// is no pad button, so pause keeps Start. The second key-bomb line does not replace Space. Only
// the unknown action "key-fly" is kept, so the damaged lines are dropped rather than stored. The
// round trip through SettingsText must give back every key and button.
TEST(ControlSettings, KeysAndButtonsAreKeptByNameAndDamagedOnesLeftOut) {
    const Settings s = ParseSettings(
        "key-bomb Space\npad-bomb Y\nkey-pause P\nkey-launch-left Escape\nkey-slow nothing\n"
        "pad-pause Z\nkey-bomb X\nkey-fly Q\n");
    EXPECT_EQ(s.controls.key[kControlBomb], kKeySpace);
    EXPECT_EQ(s.controls.pad[kControlBomb], kPadY);
    EXPECT_EQ(s.controls.key[kControlPause], kKeyP);
    EXPECT_EQ(s.controls.key[kControlLaunchLeft], kKeyZ) << "Escape ends the game: never bound";
    EXPECT_EQ(s.controls.key[kControlSlow], kKeyLShift);
    EXPECT_EQ(s.controls.pad[kControlPause], kPadStart);
    ASSERT_EQ(s.unknown.size(), 1u) << "a later version's action is kept";
    const Settings back = ParseSettings(SettingsText(s));
    for (int a = 0; a < kControlActions; ++a) {
        EXPECT_EQ(back.controls.key[a], s.controls.key[a]) << kControlRows[a].name;
        EXPECT_EQ(back.controls.pad[a], s.controls.pad[a]) << kControlRows[a].name;
    }
}

// The game runs inside a temporary folder with a System folder for settings.txt and pretend
// assets. It opens on the options scene at step 1 with the controls row selected.
class ControlsPageTest : public ::testing::Test {
   protected:
    TempDir dir;
    void SetUp() override {
        ResetGame();
        dir.Enter();
        mkdir("System", 0755);
        fake::K().pretendAssets = true;
        LoadAssets();
        SceneId = kSceneOptions;
        front.optionsStep = 1;
        front.optionsRow = 11;  // the controls row
        settings.language = "en";
    }
    void TearDown() override { dir.Leave(); }
    // One loop pass after the pending messages are handled, and it must not end the game.
    void Pass() {
        bool endNow = false;
        ProcessMessages();
        ASSERT_TRUE(LoopPass(&endNow));
    }
    // A press and a release each get their own pass, so the scene sees the key go down and then
    // come up.
    void Tap(int key) {
        fake::Press(key);
        Pass();
        fake::Release(key);
        Pass();
    }
    static std::string Read(const char* path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Only text draws are searched, and callers clear the draws first, so a match comes from the
    // pass that followed.
    static bool Shows(const std::string& text) {
        for (const auto& d : fake::K().draws)
            if (d.kind == fake::DrawKind::Text && d.text.find(text) != std::string::npos)
                return true;
        return false;
    }
};

// The bomb moved to the space bar: a warning while pause has it too, kept in settings.txt, and
// the reset puts every key back.
TEST_F(ControlsPageTest, AKeyIsChosenByPressingItWarnedWhenUsedTwiceAndResetToTheDefaults) {
    // Z on the controls row opens the controls page, which is step 4.
    Tap(kKeyZ);
    ASSERT_EQ(front.optionsStep, 4) << "the controls page";
    // Rows are indexed by action, so kControlBomb presses of Down land on the bomb's row.
    for (int i = 0; i < kControlBomb; ++i) Tap(kKeyDown);
    ASSERT_EQ(front.controlsRow, kControlBomb);
    // Z opens the wait and stays held through three passes, and the bomb keeps C. A key already
    // down when the wait begins does not count as the answer.
    fake::Press(kKeyZ);  // chooses the cell, and is still held as the wait begins
    Pass();
    Pass();
    Pass();
    EXPECT_EQ(settings.controls.key[kControlBomb], kKeyC)
        << "the key held from before is no answer";
    fake::Release(kKeyZ);
    Pass();
    Tap(kKeySpace);
    EXPECT_EQ(settings.controls.key[kControlBomb], kKeySpace);
    EXPECT_EQ(front.captureFrames, -1);
    // The new key is written to settings.txt as soon as it is chosen, with no further step.
    EXPECT_NE(Read("System/settings.txt").find("key-bomb Space\n"), std::string::npos);
    fake::K().draws.clear();
    Pass();
    // The warning appears because pause still sits on Space by default.
    EXPECT_TRUE(Shows("A key is used twice"));

    // The pause moves to P: no key is used twice any more.
    Tap(kKeyDown);
    // Down then Z opens the wait on the pause row.
    Tap(kKeyZ);
    Pass();
    Tap(kKeyP);
    EXPECT_EQ(settings.controls.key[kControlPause], kKeyP);
    fake::K().draws.clear();
    Pass();
    EXPECT_FALSE(Shows("A key is used twice"));

    // The pad's column: a button pressed.
    Tap(kKeyRight);
    // Right moves to the pad's column on the same pause row, and Z opens the wait there.
    Tap(kKeyZ);
    Pass();
    fake::PressPad(kPadY);
    Pass();
    fake::ReleasePad(kPadY);
    Pass();
    EXPECT_EQ(settings.controls.pad[kControlPause], kPadY);

    // Down to the reset.
    for (int i = 0; i < kControlActions; ++i) Tap(kKeyDown);
    // The reset row sits one past the last action's row.
    ASSERT_EQ(front.controlsRow, kControlActions);
    Tap(kKeyZ);
    for (int a = 0; a < kControlActions; ++a) {
        EXPECT_EQ(settings.controls.key[a], kControlRows[a].defaultKey);
        EXPECT_EQ(settings.controls.pad[a], kControlRows[a].defaultPad);
    }
    EXPECT_NE(Read("System/settings.txt").find("key-bomb C\n"), std::string::npos);
    // X leaves the controls page.
    Tap(kKeyX);
    EXPECT_EQ(front.optionsStep, 1) << "back to the options";
}

// A wait for a key ends without a change on a click, or by itself after five seconds.
TEST_F(ControlsPageTest, AClickOrFiveSecondsEndTheWaitWithoutAChange) {
    // The first Z opens the page and the second opens the wait on row 0, the up action.
    // captureFrames is 0 or more while a wait runs.
    Tap(kKeyZ);
    Tap(kKeyZ);
    ASSERT_GE(front.captureFrames, 0);
    fake::SetButtons(kMouseLeft);
    Pass();
    fake::SetButtons(0);
    Pass();
    EXPECT_EQ(front.captureFrames, -1);
    Tap(kKeyZ);
    ASSERT_GE(front.captureFrames, 0);
    // These passes are enough for the wait to run out by itself, and up still has its default key
    // afterwards.
    for (int i = 0; i < 210; ++i) Pass();
    EXPECT_EQ(front.captureFrames, -1);
    EXPECT_EQ(settings.controls.key[kControlUp], kKeyUp);
}

// The story is built with emplace after ResetGame, so each test's story is set up on freshly reset
// game state.
class ControlsInPlay : public ::testing::Test {
   protected:
    std::optional<playtest::Story> story;
    void SetUp() override {
        ResetGame();
        story.emplace();
    }
};

// The bomb on the space bar and the pause on P: in play, Space bombs and P pauses.
TEST_F(ControlsInPlay, TheBombMovedToTheSpaceBarBombs) {
    // The controls are set before the stage starts and before any key is tapped.
    settings.controls.key[kControlBomb] = kKeySpace;
    settings.controls.key[kControlPause] = kKeyP;
    story->Rule(kClearAll).Start(3, 2, 5).Block(0, 150, 400, 100);
    story->EnterReady();
    // Space must set off the bomb and not pause the game, leaving one bomb.
    story->Tap(kKeySpace);
    story->Frames(2);
    EXPECT_NE(stageRun.bombState, 0) << "the bomb went off";
    EXPECT_EQ(stageRun.paused, 0) << "and the game did not pause";
    EXPECT_EQ(stageRun.live.bombs, 1);
    // C was the bomb's default key, and now the bomb count stays as it was.
    story->Tap(kKeyC);
    story->Frames(2);
    EXPECT_EQ(stageRun.live.bombs, 1) << "C is nothing now";
    story->Tap(kKeyP);
    EXPECT_NE(stageRun.paused, 0);
}

}  // namespace
