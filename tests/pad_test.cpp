// The game pad on the fake kit: the menus and play driven from the pad alone, and the paddle's
// speed under the stick.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/shell.h"
#include "base/assets.h"
#include "base/settings.h"
#include "front/front_state.h"
#include "front/scenes.h"
#include "base/system_files.h"
#include "kit/fake/fake_kit.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/damage.h"
#include "play/play_state.h"
#include "stage/stage_record.h"
#include "tests/play_harness.h"
#include "tests/support.h"

namespace {

// Runs one pass of the real loop. It returns true only if LoopPass succeeded and did not ask the
// program to end; most callers ignore the result.
bool Pass() {
    bool endNow = false;
    return LoopPass(&endNow) && !endNow;
}

// A pad button that goes down in one pass and is up in the next.
void TapPad(int button) {
    // The button is down in the first pass and up in the second, so an action that fires on a
    // press sees exactly one press.
    fake::PressPad(button);
    Pass();
    fake::ReleasePad(button);
    Pass();
}

// Passes until the scene is `scene`; false when it does not come within `limit`.
bool PassUntil(int scene, int limit = 400) {
    // Stops as soon as the scene matches, so the limit only bounds a scene that never arrives.
    for (int n = 0; n < limit && SceneId != scene; ++n) Pass();
    return SceneId == scene;
}

TEST(PadInput, ButtonsArriveAsTheKeysWhoseActionsTheyTakeAndTheStickPastItsDeadZone) {
    // Each kPadKeys entry pairs a button with a key. After a reset, only that one button is held.
    for (const PadKey& p : kPadKeys) {
        fake::Reset();
        fake::PressPad(p.button);
        const InputSnapshot s = ReadKitInput();
        int down = 0;
        // Adding up the key states counts the keys that are down, which must be exactly one: the
        // mapped key.
        for (uint8_t k : s.keys) down += k;
        EXPECT_EQ(down, 1) << "button " << p.button;
        EXPECT_EQ(s.keys[p.key], 1) << "button " << p.button;
        EXPECT_EQ(s.padLastUsed, 1);
    }
    // Values from -7999 to 7999 fall in the dead zone and are stored as 0. From ±8000 outward the
    // value is kept, except that -32768 is stored as -32767.
    const struct {
        int axis, stored;
    } axes[] = {{0, 0},         {7999, 0},      {-7999, 0},       {8000, 8000},
                {-8000, -8000}, {20000, 20000}, {-32768, -32767}, {32767, 32767}};
    for (const auto& a : axes) {
        fake::Reset();
        // The Y axis is tilted opposite to X. For -32768 it receives 32768, which is outside the
        // 16-bit range, and the expected value is 32767.
        fake::TiltStick(a.axis, -a.axis);
        const InputSnapshot s = ReadKitInput();
        EXPECT_EQ(s.stickX, a.stored) << a.axis;
        EXPECT_EQ(s.stickY, a.axis == -32768 ? 32767 : -a.stored) << a.axis;
    }
}

class PadMenus : public ::testing::Test {
   protected:
    TempDir dir;
    void SetUp() override {
        ResetGame();
        dir.Enter();
        fake::K().pretendAssets = true;
        LoadAssets();
        // Every effect slot except 0 and kEffectUnused that has no image yet gets one loaded. This
        // gives each slot a positive handle that DrawsOf can match.
        for (int i = 1; i < kEffectSlots; ++i)
            if (i != kEffectUnused && EffectImage[i] <= 0) EffectImage[i] = LoadImage("test.png");
        SceneId = kSceneTitle;
        EntryVeilAlpha = 260;
        // These passes let the title settle; the tests assert titleStep 1 before they steer.
        for (int n = 0; n < 30; ++n) Pass();
    }
    void TearDown() override { dir.Leave(); }
};

TEST_F(PadMenus, TitleOptionsAndStageSelectWorkWithTheDpadAndTwoButtons) {
    ASSERT_EQ(front.titleStep, 1);
    // Four downs move the cursor from 0 to 4. Up then down ends on 4 again, proving both
    // directions before A picks that row.
    for (int n = 0; n < 4; ++n) TapPad(kPadDown);
    EXPECT_EQ(front.titleCursor, 4);
    TapPad(kPadUp);
    TapPad(kPadDown);
    TapPad(kPadA);
    ASSERT_TRUE(PassUntil(kSceneOptions)) << "A chose the options";
    // Waits up to 40 passes for the options to reach step 1, the step where the rows take input.
    for (int n = 0; n < 40 && front.optionsStep != 1; ++n) Pass();
    TapPad(kPadRight);
    // Right on the first row sets fullScreen to 1. Down moves to the character row.
    EXPECT_EQ(save.fullScreen, 1) << "right on the window row";
    TapPad(kPadDown);
    TapPad(kPadRight);
    EXPECT_EQ(save.character, 1) << "right on the character row";
    TapPad(kPadB);
    ASSERT_TRUE(PassUntil(kSceneTitle)) << "B went back";

    for (int n = 0; n < 30; ++n) Pass();
    // Four ups take the cursor from 4 back to 0.
    for (int n = 0; n < 4; ++n) TapPad(kPadUp);
    ASSERT_EQ(front.titleCursor, 0);
    TapPad(kPadA);
    ASSERT_TRUE(PassUntil(kSceneStageSelect)) << "A chose the game";
    for (int n = 0; n < 40; ++n) Pass();
    TapPad(kPadB);
    EXPECT_TRUE(PassUntil(kSceneTitle)) << "B went back from the stage select";
}

// Searches the recorded draw calls for a text draw that contains `part`.
bool TextDrawn(const std::string& part) {
    for (const fake::DrawCall& d : fake::K().draws)
        if (d.kind == fake::DrawKind::Text && d.text.find(part) != std::string::npos) return true;
    return false;
}

TEST_F(PadMenus, TheOptionsNameThePadsButtonsOnlyWhileThePadIsInUse) {
    for (int n = 0; n < 4; ++n) TapPad(kPadDown);
    TapPad(kPadA);
    ASSERT_TRUE(PassUntil(kSceneOptions));
    for (int n = 0; n < 40 && front.optionsStep != 1; ++n) Pass();
    // While the pad is in use, the footer image is not drawn and text takes its place.
    EXPECT_TRUE(fake::DrawsOf(EffectImage[kEffectOptionFooter]).empty())
        << "the keyboard's footer is replaced";
    EXPECT_TRUE(TextDrawn("戻る"));
    EXPECT_EQ(fake::K().fontSize, 20) << "the game's font size is put back";
    // The back button the player chose is the one named.
    settings.controls.pad[kControlBack] = kPadY;
    Pass();
    bool namesY = false;
    for (const fake::DrawCall& d : fake::K().draws)
        namesY = namesY || (d.kind == fake::DrawKind::Text && d.text == "Y");
    EXPECT_TRUE(namesY);
    // With padLastUsed cleared, the footer image is drawn once and the pad text is gone.
    fake::K().padLastUsed = 0;  // a key or the mouse was used
    Pass();
    EXPECT_EQ(fake::DrawsOf(EffectImage[kEffectOptionFooter]).size(), 1u);
    EXPECT_FALSE(TextDrawn("戻る"));
}

class PadPlay : public ::testing::Test {
   protected:
    std::optional<playtest::Story> story;
    void SetUp() override {
        ResetGame();
        // The Story is built after ResetGame. Block type 20 at (40, 40), then 5 lives, 3 bombs and
        // 30 balls in stock; EnterReady runs the fade-in.
        story.emplace();
        story->Block(0, 20, 40, 40).Start(5, 3, 30);
        story->EnterReady();
    }
};

TEST_F(PadPlay, TheStickSteersAtASpeedThatFollowsItsTilt) {
    const struct {
        int x, y;
        int slow;  // KitPadButton held as well
        float dx, dy;
    } cases[] = {
        {32767, 0, 0, 10, 0},
        {-32767, 0, 0, -10, 0},
        {0, -32767, 0, 0, -10},
        {32767, 0, kPadLeftShoulder, 4, 0},
        {-32767, 32767, kPadRightShoulder, -4, 4},
        {20384, 0, 0, 5, 0},     // half way between the dead zone and full tilt: half the speed
        {7999, -7999, 0, 0, 0},  // drift inside the dead zone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stick " << c.x << ", " << c.y);
        // Placing the paddle through the mouse runs one frame, so every case starts from (400,
        // 400).
        story->PaddleAt(400, 400);
        const float x = play.paddleX, y = play.paddleY;
        fake::TiltStick(c.x, c.y);
        fake::PressPad(c.slow);
        story->Frames(1);
        fake::TiltStick(0, 0);
        // ~0 sets every bit, which releases whichever shoulder button was held.
        fake::ReleasePad(~0);
        // At 20384 the share is (20384 - 8000) / (32767 - 8000), about 0.5, so full speed 10
        // becomes 5. The shoulders slow full tilt to 4.
        EXPECT_NEAR(play.paddleX - x, c.dx, 0.01);
        EXPECT_NEAR(play.paddleY - y, c.dy, 0.01);
        if (c.dx != 0 || c.dy != 0) {
            EXPECT_EQ(play.keyboardSteering, 1) << "the stick takes over from the mouse";
        }
    }
    // The mouse takes the paddle back as soon as it moves.
    story->Mouse(100, 700);
    story->Frames(2);
    EXPECT_FLOAT_EQ(play.paddleX, 100);
}

TEST_F(PadPlay, TheHowToPagesNameThePadsButtonsWhileThePadIsInUse) {
    // Page 0 starts the intro pages, which the Story constructor otherwise skips by setting 10.
    play.introPage = 0;
    story->Frames(1);
    EXPECT_FALSE(TextDrawn("次へ")) << "the keyboard's page alone";
    const char* const perPage[3] = {"打ち出す", "ボム", "一時停止"};
    // With the pad marked as used, each page names its pad button, and A turns the page.
    fake::K().padLastUsed = 1;
    for (int page = 0; page < 3; ++page) {
        story->Frames(1);
        EXPECT_EQ(play.introPage, page);
        EXPECT_TRUE(TextDrawn(perPage[page])) << page;
        EXPECT_TRUE(TextDrawn("次へ")) << page;
        TapPad(kPadA);
    }
    EXPECT_EQ(play.introPage, 3) << "A turned the three pages";
}

// The strips name the buttons the player has chosen: the bomb on Y is shown as Y.
TEST_F(PadPlay, TheHowToPagesNameThePlayersOwnButtons) {
    // The bomb is remapped to Y. Page 1 carries the bomb strip, so its texts should show Y and
    // never X, the button the face-button test below uses for the bomb.
    settings.controls.pad[kControlBomb] = kPadY;
    play.introPage = 1;
    fake::K().padLastUsed = 1;
    story->Frames(1);
    ASSERT_TRUE(TextDrawn("ボム"));
    int caps[2] = {};  // Y, X
    for (const fake::DrawCall& d : fake::K().draws) {
        if (d.kind != fake::DrawKind::Text) continue;
        caps[0] += d.text == "Y";
        caps[1] += d.text == "X";
    }
    EXPECT_GT(caps[0], 0) << "the player's button";
    EXPECT_EQ(caps[1], 0) << "not the default one";
}

TEST_F(PadPlay, FaceButtonsLaunchBombAndStartPauses) {
    // y 762 is the bottom edge, where launching is allowed. A and B held together launch two balls
    // in one frame.
    story->PaddleAt(300, 762);
    fake::PressPad(kPadA | kPadB);
    story->Frames(1);
    fake::ReleasePad(~0);
    ASSERT_EQ(stageRun.ballsInPlay, 2);
    EXPECT_FLOAT_EQ(stageRun.ballAngle[0], 220) << "A launches to the left";
    EXPECT_FLOAT_EQ(stageRun.ballAngle[1], 320) << "B to the right";
    const int bombs = stageRun.live.bombs;
    TapPad(kPadX);
    EXPECT_EQ(stageRun.live.bombs, bombs - 1);
    TapPad(kPadStart);
    EXPECT_EQ(stageRun.paused, 1);
    TapPad(kPadStart);
    EXPECT_EQ(stageRun.paused, 0);
    // Start pauses again, and Back then leaves the paused stage.
    TapPad(kPadStart);
    TapPad(kPadBack);
    EXPECT_EQ(stageRun.playPhase, 101) << "Back leaves a paused stage";
}

}  // namespace
