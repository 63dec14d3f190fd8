// settings.txt: what a missing, damaged or later version's file gives, what the game writes back,
// and the options page that changes it.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/shell.h"
#include "base/assets.h"
#include "base/scene.h"
#include "base/settings.h"
#include "front/front_state.h"
#include "kit/fake/fake_kit.h"
#include "kit/kit.h"
#include "tests/support.h"

namespace {

using namespace std::string_literals;

TEST(SettingsFile, DamagedLinesAreLeftOutAndTheRestKept) {
    struct Case {
        const char* what;
        std::string text;
        int music, effects;
        bool meter;
        const char* language;
        size_t unknown;
        // Defaults to 100 so that cases which leave out game-speed expect the parser's default.
        int speed = 100;
    };
    const Case cases[] = {
        {"empty", "", 100, 100, true, "ja", 0},
        {"all set",
         "format 1\nmusic-volume 30\neffects-volume 0\nframe-meter off\nlanguage en\n"
         "game-speed 70\n",
         30, 0, false, "en", 0, 70},
        {"Windows lines and a byte-order mark",
         "\xEF\xBB\xBFmusic-volume 70\r\nframe-meter off\r\ngame-speed 50\r\n", 70, 100, false,
         "ja", 0, 50},
        {"values out of range or not numbers",
         "music-volume 110\neffects-volume -10\nmusic-volume 35\neffects-volume ten\n"
         "frame-meter maybe\nlanguage fr\ngame-speed 40\ngame-speed 75\ngame-speed 110\n",
         100, 100, true, "ja", 0},
        {"a key without a value, a comment, blanks", "music-volume\n# effects-volume 10\n\n  \n",
         100, 100, true, "ja", 0},
        {"a key given twice: the first good one counts",
         "music-volume 20\nmusic-volume 40\ngame-speed 90\ngame-speed 60\n", 20, 100, true, "ja", 0,
         90},
        {"keys of a later version are kept", "zoom 2\nmusic-volume 60\ncolour-blind tritan\n", 60,
         100, true, "ja", 2},
        {"binary junk", "\x01\x02\xff\xfe\n\x00music-volume 50\n\x01key value"s, 100, 100, true,
         "ja", 0},
    };
    // Each case is parsed on its own; `what` labels any failure with the case that broke.
    for (const Case& c : cases) {
        const Settings s = ParseSettings(c.text);
        EXPECT_EQ(s.musicVolume, c.music) << c.what;
        EXPECT_EQ(s.effectsVolume, c.effects) << c.what;
        EXPECT_EQ(s.frameMeter, c.meter) << c.what;
        EXPECT_EQ(s.language, c.language) << c.what;
        EXPECT_EQ(s.unknown.size(), c.unknown) << c.what;
        EXPECT_EQ(s.gameSpeed, c.speed) << c.what;
    }
    // What is written reads back the same, later keys included.
    Settings s = ParseSettings("zoom 2\nmusic-volume 60\nframe-meter off\ngame-speed 80\n");
    // Writes the settings out and parses them again: the unknown "zoom 2" line must survive the
    // round trip alongside the known keys.
    const Settings back = ParseSettings(SettingsText(s));
    EXPECT_EQ(back.musicVolume, 60);
    EXPECT_EQ(back.gameSpeed, 80);
    EXPECT_FALSE(back.frameMeter);
    ASSERT_EQ(back.unknown.size(), 1u);
    EXPECT_EQ(back.unknown[0], (std::pair<std::string, std::string>{"zoom", "2"}));
}

// The first argument that is neither null nor empty decides: a locale starting with "ja" gives
// "ja", and anything else gives "en", including "C.UTF-8" and the case where all three are
// missing.
TEST(SettingsFile, TheFirstLanguageFollowsTheLocale) {
    EXPECT_EQ(LanguageOfLocale("ja_JP.UTF-8", nullptr, "en_GB.UTF-8"), "ja");
    EXPECT_EQ(LanguageOfLocale("", "en_US.UTF-8", "ja_JP.UTF-8"), "en");
    EXPECT_EQ(LanguageOfLocale(nullptr, nullptr, "ja_JP.eucJP"), "ja");
    EXPECT_EQ(LanguageOfLocale(nullptr, nullptr, "C.UTF-8"), "en");
    EXPECT_EQ(LanguageOfLocale(nullptr, nullptr, nullptr), "en");
}

// Each test starts from a fresh game in its own temporary folder. That folder has a System folder
// so settings.txt can be written there, the fake kit pretends the assets exist, and the scene is
// the options page.
class SettingsPageTest : public ::testing::Test {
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
    }
    void TearDown() override { dir.Leave(); }
    // The pass after the release lets the key's hold counter fall back to zero, so the next Tap
    // counts as a fresh press rather than a longer hold.
    void Tap(int key) {
        fake::Press(key);
        Pass();
        fake::Release(key);
        Pass();
    }
    // Messages are handled before the loop pass, as the game does. A pass that asks the loop to
    // end fails the test, since nothing on the options page should quit.
    void Pass() {
        bool endNow = false;
        ProcessMessages();
        ASSERT_TRUE(LoopPass(&endNow));
    }
    // Reads the whole file as bytes; a missing file gives an empty string, so the later find
    // returns npos and the check fails.
    static std::string Read(const char* path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

// Down past the third row leads to the second page; each change is heard and on disk at once.
TEST_F(SettingsPageTest, VolumesStepByTenAndAreKeptAtOnce) {
    front.optionsRow = 2;
    Tap(kKeyDown);
    ASSERT_EQ(front.optionsRow, 3);
    // Reaching the music row has already sent a music volume to the kit.
    EXPECT_NE(fake::K().musicVolume, -1);
    // Music starts at 100, so Right leaves it there.
    Tap(kKeyRight);
    EXPECT_EQ(settings.musicVolume, 100) << "stops at 100";
    // Three steps of ten: 100, 90, 80, 70.
    for (int i = 0; i < 3; ++i) Tap(kKeyLeft);
    EXPECT_EQ(settings.musicVolume, 70);
    EXPECT_EQ(fake::K().musicVolume, 70);
    EXPECT_NE(Read("System/settings.txt").find("music-volume 70\n"), std::string::npos);
    EXPECT_NE(MusicHandle, 0) << "the music row plays the music at the chosen level";

    // Moving down to the effects row stops the music that the music row started.
    Tap(kKeyDown);
    EXPECT_EQ(MusicHandle, 0) << "and only that row";
    // Twelve steps of ten from 100 would reach -20, so the value must clamp at 0.
    for (int i = 0; i < 12; ++i) Tap(kKeyLeft);
    EXPECT_EQ(settings.effectsVolume, 0) << "stops at 0";
    EXPECT_EQ(fake::K().effectsVolume, 0);
    EXPECT_NE(Read("System/settings.txt").find("effects-volume 0\n"), std::string::npos);
}

TEST_F(SettingsPageTest, TheMeterRowHidesTheFrameMeter) {
    front.optionsRow = 5;
    fake::Press(kKeyLeft);
    // Left is held for 70 passes rather than tapped, so the meter would have had time to show a
    // figure had it stayed on.
    for (int i = 0; i < 70; ++i) Pass();  // the meter needs 60 passes to show a figure
    fake::Release(kKeyLeft);
    EXPECT_FALSE(settings.frameMeter);
    // Only the draws of the next single pass are looked at.
    fake::K().draws.clear();
    Pass();
    EXPECT_TRUE(fake::DrawsOf(DigitImage[11]).empty()) << "no meter's decimal point";
    EXPECT_NE(Read("System/settings.txt").find("frame-meter off\n"), std::string::npos);
    // Right switches the meter back on; another 70 passes give it time to show a figure again.
    Tap(kKeyRight);
    for (int i = 0; i < 70; ++i) Pass();
    fake::K().draws.clear();
    Pass();
    EXPECT_FALSE(fake::DrawsOf(DigitImage[11]).empty()) << "the meter is back";
}

// The speed row on the third page steps by 10 between 50 and 100 % and is kept at once.
TEST_F(SettingsPageTest, TheGameSpeedStepsByTenBetweenHalfAndFull) {
    // Down from row 5 leads to row 6 on the third page.
    front.optionsRow = 5;
    Tap(kKeyDown);
    ASSERT_EQ(front.optionsRow, 6) << "the third page";
    Tap(kKeyRight);
    EXPECT_EQ(settings.gameSpeed, 100) << "stops at 100";
    // 100, 90, 80, 70.
    for (int i = 0; i < 3; ++i) Tap(kKeyLeft);
    EXPECT_EQ(settings.gameSpeed, 70);
    EXPECT_NE(Read("System/settings.txt").find("game-speed 70\n"), std::string::npos);
    // Five steps from 70 would reach 20; the value must stop at 50 after two of them.
    for (int i = 0; i < 5; ++i) Tap(kKeyLeft);
    EXPECT_EQ(settings.gameSpeed, 50) << "stops at 50";
}

}  // namespace
