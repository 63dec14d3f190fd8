// Bad input the player's machine can hand the game: damaged pictures, pipes and folders where a
// stage file should be, folders and names with spaces and Japanese in them.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/shell.h"
#include "base/assets.h"
#include "base/system_files.h"
#include "kit/fake/fake_kit.h"
#include "kit/host_files.h"
#include "kit/kit.h"
#include "stage/stage_record.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;

class BadInput : public ::testing::Test {
   protected:
    TempDir dir;
    void SetUp() override {
        ResetGame();
        dir.Enter();
    }
    void TearDown() override { dir.Leave(); }
};

// A small valid stage in the record.
void SomeStage() {
    ResetStageRecord(&stage);
    for (int i = 0; i < 5; ++i) {
        stage.blockUsed[i] = 1;
        stage.blockType[i] = 10 + i;
        stage.blockX[i] = float(64 + 32 * i);
        stage.blockY[i] = 96;
    }
    SealStageRecord(&stage);
}

TEST_F(BadInput, PipesAndFoldersChosenAsStageFilesAreRefusedAtOnce) {
    ASSERT_EQ(mkfifo("pipe.mtvn", 0644), 0);
    ASSERT_EQ(mkdir("folder.mtvn", 0755), 0);
    SomeStage();
    const StageRecord before = stage;
    // A pipe with no writer must not hold the game up: the alarm fails the test if it does.
    alarm(20);
    for (const char* name : {"pipe.mtvn", "folder.mtvn"}) {
        fake::K().chooserAnswers.push_back(dir.path() + "/" + name);
        EXPECT_EQ(StageFileDialog(ChooserMode::Open, &stage), -1) << name;
        EXPECT_EQ(std::memcmp(&before, &stage, sizeof stage), 0) << name;
        EXPECT_EQ(ReadStageFile(name, &stage), -1) << name;
    }
    alarm(0);
}

TEST_F(BadInput, FoldersAndNamesWithSpacesAndJapaneseWork) {
    const std::string game = dir.path() + "/ミルトヴァン ゲーム";
    ASSERT_TRUE(fs::create_directories(game + "/System"));
    ASSERT_TRUE(fs::create_directories(game + "/自作 ステージ"));
    ASSERT_EQ(chdir(game.c_str()), 0);
    SaveRecord r{};
    r.unlocked[0] = r.unlocked[42] = 1;
    r.totalScore = 777;
    ASSERT_TRUE(WriteBytesAtomic(HostPath("System\\Systems.mtvn"), &r, sizeof r));

    ASSERT_EQ(StartUp(), 0);
    EXPECT_EQ(save.totalScore, 777);
    EXPECT_EQ(CurrentDirectory(), game) << "start-up leaves the current directory where it was";
    SomeStage();
    const StageRecord made = stage;
    const std::string file = game + "/自作 ステージ/ステージ 1 (試作).mtvn";
    fake::K().chooserAnswers.push_back(file);
    EXPECT_EQ(StageFileDialog(ChooserMode::Save, &stage), 1);
    ResetStageRecord(&stage);
    fake::K().chooserAnswers.push_back(file);
    EXPECT_EQ(StageFileDialog(ChooserMode::Open, &stage), 1);
    EXPECT_EQ(std::memcmp(&made, &stage, sizeof stage), 0);
    EXPECT_EQ(ComputeCheckSum(stage), stage.checkSum);

    save.totalScore = 778;
    EXPECT_EQ(EndProgram(), 0);
    SaveRecord back{};
    EXPECT_EQ(ReadFilePrefix("System\\Systems.mtvn", &back, sizeof back), long(sizeof back));
    EXPECT_EQ(back.totalScore, 778);
    EXPECT_EQ(back.unlocked[42], 1);
}

// Every picture of the game cut short, emptied or replaced by text: each stays unloaded (-1)
// and the game runs through the opening into the title menu all the same.
TEST_F(BadInput, DamagedPicturesStayUnloadedAndTheGameRunsOn) {
    fs::copy(std::string(MILTVAN_GAME_DIR) + "/image", "image", fs::copy_options::recursive);
    int damaged = 0;
    for (const auto& e : fs::recursive_directory_iterator("image")) {
        if (!e.is_regular_file() || e.path().extension() != ".png") continue;
        const std::string path = e.path().string();
        switch (damaged++ % 3) {
            case 0:
                fs::resize_file(path, 0);
                break;
            case 1:
                fs::resize_file(path, 20);
                break;  // the signature and half a header
            default:
                if (FILE* f = std::fopen(path.c_str(), "wb")) {
                    std::fputs("not a picture at all\n", f);
                    std::fclose(f);
                }
        }
    }
    ASSERT_GT(damaged, 50);
    ASSERT_EQ(StartUp(), 0);
    // Slot 9 is never loaded; the swappable sets load later.
    int unloaded = 0;
    for (int slot = 1; slot < kEffectSlots; ++slot) unloaded += EffectImage[slot] == -1;
    EXPECT_GT(unloaded, 20);
    for (int slot = 1; slot < kEffectSlots; ++slot) EXPECT_LE(EffectImage[slot], 0) << slot;
    for (int d = 0; d < 13; ++d) EXPECT_LE(DigitImage[d], 0) << d;
    bool endNow = false;
    for (int pass = 0; pass < 600 && SceneId != kSceneTitle; ++pass) {
        if (pass % 20 == 0) fake::Press(kKeyEnter);
        if (pass % 20 == 1) fake::Release(kKeyEnter);
        ASSERT_TRUE(LoopPass(&endNow)) << pass;
    }
    EXPECT_EQ(SceneId, kSceneTitle);
    for (int pass = 0; pass < 100; ++pass) ASSERT_TRUE(LoopPass(&endNow));
    EXPECT_EQ(EndProgram(), 0);
}

}  // namespace
