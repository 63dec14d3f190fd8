// The frame loop, key hold counters, frame meter, pacing, start-up and the System files.
// SPDX-License-Identifier: MIT
#include "app/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/assets.h"
#include "base/settings.h"
#include "base/system_files.h"
#include "kit/fake/fake_kit.h"
#include "kit/kit.h"
#include "tests/support.h"

namespace {

class ShellTest : public ::testing::Test {
   protected:
    TempDir dir;
    void SetUp() override {
        ResetGame();
        dir.Enter();
        mkdir("System", 0755);
    }
    void TearDown() override { dir.Leave(); }
};

std::vector<unsigned char> ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
}

void WriteAll(const char* path, const void* data, size_t n) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), long(n));
}

TEST_F(ShellTest, KeyHoldCountsConsecutivePassesAndDropsToZero) {
    std::vector<int> seen;
    fake::Press(kKeyZ);
    for (int i = 0; i < 3; ++i) {
        UpdateKeyHold();
        seen.push_back(KeyHold[kKeyZ]);
    }
    fake::Release(kKeyZ);
    UpdateKeyHold();
    seen.push_back(KeyHold[kKeyZ]);
    fake::Press(kKeyZ);
    UpdateKeyHold();
    seen.push_back(KeyHold[kKeyZ]);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0, 1}));
}

// Runs `passes` meter calls with the fake clock advancing msPerPass before each, and returns
// the digit slots the meter drew in the last one (empty when it drew nothing).
std::vector<int> MeterAfter(int passes, int msPerPass) {
    std::vector<int> drawn;
    for (int p = 0; p < passes; ++p) {
        fake::K().draws.clear();
        fake::K().clockMs += msPerPass;
        DrawFrameMeter();
        shell.frameCounter++;
    }
    for (const auto& d : fake::K().draws)
        for (int slot = 0; slot < 13; ++slot)
            if (DigitImage[slot] == d.handle) drawn.push_back(slot);
    return drawn;
}

TEST_F(ShellTest, MeterShowsNothingBeforeSixtyPassesThenTheRate) {
    fake::K().pretendAssets = true;
    LoadImageCells("digits", 13, 13, 1, 24, 32, DigitImage);
    EXPECT_TRUE(MeterAfter(59, 25).empty());
    // Pass 60 computes the first average: 40.0 and the unit sign.
    EXPECT_EQ(MeterAfter(1, 25), (std::vector<int>{4, 0, 11, 0, 12}));
    // The figure holds for the next 59 passes even if they are slow.
    EXPECT_EQ(MeterAfter(59, 50), (std::vector<int>{4, 0, 11, 0, 12}));
}

TEST_F(ShellTest, MeterShowsTwentyAtFiftyMillisecondPasses) {
    fake::K().pretendAssets = true;
    LoadImageCells("digits", 13, 13, 1, 24, 32, DigitImage);
    EXPECT_EQ(MeterAfter(60, 50), (std::vector<int>{2, 0, 11, 0, 12}));
}

// A load or a dialog holds the loop inside one pass. That pass is no frame anyone saw: the meter
// must not show the slow average it would make, only what the passes after it measure.
TEST_F(ShellTest, MeterStartsAfreshAfterAPassThatHeldTheLoopForOverASecond) {
    fake::K().pretendAssets = true;
    LoadImageCells("digits", 13, 13, 1, 24, 32, DigitImage);
    const std::vector<int> forty{4, 0, 11, 0, 12};
    ASSERT_EQ(MeterAfter(75, 25), forty);
    // Three seconds of loading, then steady passes: every figure on the way is 40.0.
    EXPECT_EQ(MeterAfter(1, 3000), forty);
    for (int p = 0; p < 150; ++p) ASSERT_EQ(MeterAfter(1, 25), forty) << "pass " << p;
    // A pass of exactly one second is still a (very slow) frame and counts: the next figure is
    // (1000 + 59 x 25) / 60 = 41 ms, 24.3 frames a second.
    while (shell.frameCounter % 60 != 0) MeterAfter(1, 25);
    MeterAfter(1, 1000);
    EXPECT_EQ(MeterAfter(59, 25), (std::vector<int>{2, 4, 11, 3, 12}));
}

TEST_F(ShellTest, PacingSleepsWhatIsLeftOfTwentyFiveMilliseconds) {
    ASSERT_EQ(StartUp(), 0);
    settings.gameSpeed = 50;  // slows play alone
    fake::K().sleepAdvancesClock = false;
    fake::K().clockMs = 1000;  // the first pass finds no previous end worth waiting for
    bool endNow = false;
    SceneId = 5;  // an empty scene
    ASSERT_TRUE(LoopPass(&endNow));
    fake::K().clockMs += 10;  // a pass that took 10 ms
    ASSERT_TRUE(LoopPass(&endNow));
    fake::K().clockMs += 40;  // a slow pass is not made up
    ASSERT_TRUE(LoopPass(&endNow));
    EXPECT_EQ(fake::K().sleeps, (std::vector<int>{15}));
}

TEST_F(ShellTest, EscapeEndsTheLoopAfterTheKeyUpdateAndBeforeTheScene) {
    ASSERT_EQ(StartUp(), 0);
    SceneId = 5;
    fake::Press(kKeyEscape);
    bool endNow = true;
    int presents = fake::K().presents;
    EXPECT_FALSE(LoopPass(&endNow));
    EXPECT_FALSE(endNow);
    EXPECT_EQ(KeyHold[kKeyEscape], 1);
    EXPECT_EQ(fake::K().presents, presents);
}

TEST_F(ShellTest, UnknownSceneGivesEmptyFramesUntilTheWindowCloses) {
    fake::K().pretendAssets = true;
    SceneId = 5;
    int passes = 0;
    fake::K().msPerPass = 25;
    // Close the window after a few passes via the clock.
    ASSERT_EQ(StartUp(), 0);
    while (ProcessMessages() == 0) {
        bool endNow = false;
        ASSERT_TRUE(LoopPass(&endNow));
        if (++passes == 4) fake::K().windowClosed = true;
    }
    EXPECT_EQ(passes, 4);
    EXPECT_EQ(fake::K().presents, 4);
    EndProgram();
    // The save record is written at the normal end.
    EXPECT_EQ(ReadAll("System/Systems.mtvn").size(), 3560u);
}

TEST_F(ShellTest, FirstRunDefaults) {
    struct Case {
        const char* name;
        bool writeFile;
        std::vector<int> presetFlags;
        std::vector<int> expectSet;
    };
    const Case cases[] = {
        {"missing file", false, {}, {0, 1, 1000, 1001, 1002}},
        {"byte 0 clear, other flags kept", true, {5, 2003}, {0, 1, 1000, 1001, 1002, 5, 2003}},
        {"byte 0 set: used unchanged", true, {0, 7}, {0, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetGame();
        std::remove("System/Systems.mtvn");
        if (c.writeFile) {
            SaveRecord r{};
            for (int f : c.presetFlags) r.unlocked[f] = 1;
            WriteAll("System/Systems.mtvn", &r, sizeof r);
        }
        ASSERT_EQ(StartUp(), 0);
        std::vector<int> set;
        for (int i = 0; i < kStageFlatCount; ++i)
            if (save.unlocked[i]) set.push_back(i);
        std::vector<int> expect = c.expectSet;
        std::sort(expect.begin(), expect.end());
        EXPECT_EQ(set, expect);
        EXPECT_EQ(fake::K().windowed, 1);
    }
}

TEST_F(ShellTest, FullScreenFlagSkipsWindowedMode) {
    SaveRecord r{};
    r.fullScreen = 1;
    r.unlocked[0] = 1;
    WriteAll("System/Systems.mtvn", &r, sizeof r);
    ASSERT_EQ(StartUp(), 0);
    EXPECT_EQ(fake::K().windowed, 0);
}

TEST_F(ShellTest, ShortAndLongSystemFilesFillOnlyTheRecord) {
    // A short catalogue fills the start; a long save record is cut at its size.
    int32_t areas = 4;
    WriteAll("System/SystemFile.mtvn", &areas, 2);  // only the low two bytes
    std::vector<unsigned char> longSave(5000, 1);
    WriteAll("System/Systems.mtvn", longSave.data(), longSave.size());
    ReadSystemFiles();
    EXPECT_EQ(catalogue.areaCount, 4);
    EXPECT_EQ(catalogue.stageCard[0], 0);
    EXPECT_EQ(save.reserved2[sizeof save.reserved2 - 1], 1);
}

TEST_F(ShellTest, SaveRecordWrittenAtEndKeepsReservedBytes) {
    SaveRecord r{};
    r.unlocked[0] = 1;
    std::memset(r.reserved1, 0xAB, sizeof r.reserved1);
    std::memset(r.reserved2, 0xCD, sizeof r.reserved2);
    r.plainLook = 0xCD;  // not a value the options write: kept as it is
    WriteAll("System/Systems.mtvn", &r, sizeof r);
    ASSERT_EQ(StartUp(), 0);
    save.totalScore = 77;
    EndProgram();
    auto bytes = ReadAll("System/Systems.mtvn");
    ASSERT_EQ(bytes.size(), sizeof(SaveRecord));
    SaveRecord back;
    std::memcpy(&back, bytes.data(), sizeof back);
    EXPECT_EQ(back.totalScore, 77);
    EXPECT_EQ(std::memcmp(back.reserved1, r.reserved1, sizeof r.reserved1), 0);
    EXPECT_EQ(std::memcmp(back.reserved2, r.reserved2, sizeof r.reserved2), 0);
    EXPECT_EQ(back.plainLook, 0xCD);
    EXPECT_EQ(fake::K().kitEnded, 1);
}

TEST_F(ShellTest, FailedSaveLeavesTheOldFileWholeAndEndsNormally) {
    SaveRecord r{};
    r.unlocked[0] = 1;
    r.totalScore = 5;
    WriteAll("System/Systems.mtvn", &r, sizeof r);
    ASSERT_EQ(StartUp(), 0);
    save.totalScore = 99;
    // Files may not grow past 1000 bytes: the write fails part-way, as on a full disk.
    ASSERT_TRUE(WithFileSizeLimit(1000, [] { EXPECT_EQ(EndProgram(), 0); }));
    EXPECT_EQ(fake::K().kitEnded, 1);
    SaveRecord back;
    auto bytes = ReadAll("System/Systems.mtvn");
    ASSERT_EQ(bytes.size(), sizeof back);
    std::memcpy(&back, bytes.data(), sizeof back);
    EXPECT_EQ(back.totalScore, 5);
    EXPECT_EQ(CountFiles("System"), 1);
}

TEST_F(ShellTest, MissingSystemFolderEndsNormallyWithoutWriting) {
    rmdir("System");
    ASSERT_EQ(StartUp(), 0);
    EXPECT_EQ(EndProgram(), 0);
    EXPECT_EQ(CountFiles("."), 0);
}

TEST_F(ShellTest, LoadFailureSavesProgressShowsTheMessageAndEnds) {
    ASSERT_EQ(StartUp(), 0);
    settings.language = "ja";
    save.unlocked[42] = 1;
    SceneId = kSceneLoadFailure;
    bool endNow = false;
    EXPECT_FALSE(LoopPass(&endNow));
    EXPECT_TRUE(endNow);
    ASSERT_EQ(fake::K().errorBoxes.size(), 1u);
    EXPECT_EQ(fake::K().errorBoxes[0].substr(0, fake::K().errorBoxes[0].find('\n')),
              "読み込みエラー");
    EXPECT_NE(fake::K().errorBoxes[0].find("ゲームを終了します。"), std::string::npos);
    auto bytes = ReadAll("System/Systems.mtvn");
    ASSERT_EQ(bytes.size(), sizeof(SaveRecord));
    EXPECT_EQ(bytes[42], 1);
}

// A player who chose English reads the message in English.
TEST_F(ShellTest, TheLoadFailureSpeaksThePlayersLanguage) {
    ASSERT_EQ(StartUp(), 0);
    settings.language = "en";
    SceneId = kSceneLoadFailure;
    bool endNow = false;
    EXPECT_FALSE(LoopPass(&endNow));
    ASSERT_EQ(fake::K().errorBoxes.size(), 1u);
    EXPECT_EQ(fake::K().errorBoxes[0].substr(0, fake::K().errorBoxes[0].find('\n')), "Load error");
    EXPECT_NE(fake::K().errorBoxes[0].find("The game will now end."), std::string::npos);
}

TEST_F(ShellTest, AChangedSaveRecordIsOnDiskAfterThePassNotOnlyAtTheEnd) {
    fake::K().pretendAssets = true;
    SceneId = 5;  // empty passes
    std::vector<unsigned char> afterUnchanged, afterChange, afterFailedWrite;
    int pass = 0;
    fake::K().onPresent = [&] {
        switch (++pass) {
            case 2:  // a first run with no change writes nothing yet
                afterUnchanged = ReadAll("System/Systems.mtvn");
                save.unlocked[42] = 1;  // as a clear opens a stage
                break;
            case 3:
                afterChange = ReadAll("System/Systems.mtvn");
                rename("System", "Away");  // the next write fails
                save.totalScore = 9;
                break;
            case 4:
                rename("Away", "System");
                afterFailedWrite = ReadAll("System/Systems.mtvn");
                fake::K().windowClosed = true;
                break;
        }
    };
    EXPECT_EQ(GameMain(), 0);
    EXPECT_TRUE(afterUnchanged.empty());
    ASSERT_EQ(afterChange.size(), sizeof(SaveRecord));
    EXPECT_EQ(afterChange[42], 1);
    SaveRecord back;
    std::memcpy(&back, afterChange.data(), sizeof back);
    EXPECT_EQ(back.unlocked[0], 1) << "with the first-run defaults";
    EXPECT_EQ(back.totalScore, 0);
    // A failed write leaves the old file as it was; the end writes the record all the same.
    EXPECT_EQ(afterFailedWrite, afterChange);
    auto atEnd = ReadAll("System/Systems.mtvn");
    ASSERT_EQ(atEnd.size(), sizeof back);
    std::memcpy(&back, atEnd.data(), sizeof back);
    EXPECT_EQ(back.totalScore, 9);
    EXPECT_EQ(CountFiles("System"), 2) << "the save record and settings.txt, nothing left over";
}

TEST_F(ShellTest, FailedKitStartEndsWithStatusOneAndWritesNothing) {
    fake::K().failInit = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(GameMain(), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("miltvan: cannot reach display :99", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "one line";
    EXPECT_EQ(CountFiles("System"), 0);
}

}  // namespace
