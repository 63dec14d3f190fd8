// Stage packs in the game: the packs folders read, the stage select's pack areas, unlocking
// within a pack, the page of packs left out, the progress file and files dropped onto the window.
// SPDX-License-Identifier: MIT
#include "front/stage_packs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/shell.h"
#include "base/assets.h"
#include "base/pack_progress.h"
#include "base/scene.h"
#include "base/system_files.h"
#include "front/front_state.h"
#include "kit/fake/fake_kit.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/enter_play.h"
#include "play/play_state.h"
#include "play/replay.h"
#include "stage/stage_pack.h"
#include "stage/stage_record.h"
#include "stage/stage_text.h"
#include "tests/support.h"
#include "tools/common/zip_writer.h"

namespace {

// Stage texts told apart by their lives.
std::string StageText(int lives) {
    // Only the lives value differs between stage texts, so stage.lives after loading shows which
    // stage played, for example 44 for the dropped file.
    return "clear all\nstart lives=" + std::to_string(lives) +
           "\nlegend a 20 bullet block\ngrid 0 0\n|aaaaa|\n";
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The helper takes four arguments and is only used to write pack texts.
std::string PackText(const std::string& id, const std::string& title, const char* open,
                     const std::string& areas) {
    return "pack 1\nid " + id + "\ntitle " + title + "\nauthor Someone\nversion 1\nopen " + open +
           "\n" + areas;
}

// A folder pack of stages s1.txt, s2.txt, ... with lives 11, 12, ...
void WriteFolderPack(const std::string& folder, const std::string& packText, int stages) {
    mkdir(folder.c_str(), 0755);
    WriteFile(folder + "/pack.txt", packText);
    // Writes s1.txt to sN.txt whatever the pack text lists. The broken pack still gets s1.txt but
    // lists missing.txt.
    for (int s = 1; s <= stages; ++s)
        WriteFile(folder + "/s" + std::to_string(s) + ".txt", StageText(10 + s));
}

class PacksTest : public ::testing::Test {
   protected:
    TempDir dir;
    bool ended = false;

    // Four built-in areas come first, so pack areas follow them. The four folders are written out
    // of name order. "b-second" opens one by one over two areas. "c-broken" lists a file it lacks.
    // "d-twin" reuses the id "first". The loose notes.txt sits beside them. The scan gets room for
    // 96 pack areas.
    void SetUp() override {
        ResetGame();
        dir.Enter();
        mkdir("System", 0755);
        mkdir("packs", 0755);
        fake::K().pretendAssets = true;
        LoadAssets();
        catalogue.areaCount = 4;
        WriteFolderPack("packs/b-second",
                        PackText("second", "Second Pack", "one-by-one",
                                 "area One\nstage s1.txt par=30\nstage s2.txt\n"
                                 "area Two\nstage s3.txt\n"),
                        3);
        WriteFolderPack("packs/a-first",
                        PackText("first", "First Pack", "all", "area Only\nstage s1.txt\n"), 1);
        WriteFolderPack("packs/c-broken",
                        PackText("broken", "Broken", "all", "area A\nstage missing.txt\n"), 1);
        WriteFolderPack("packs/d-twin", PackText("first", "Twin", "all", "area A\nstage s1.txt\n"),
                        1);
        WriteFile("packs/notes.txt", "not a pack");
        ScanPacks({dir.path() + "/packs"}, 96);
    }
    void TearDown() override { dir.Leave(); }

    // Runs one game loop pass and records in ended whether the game asked to stop.
    bool Pass() {
        bool endNow = false;
        const bool going = LoopPass(&endNow);
        if (endNow || !going) ended = true;
        return going;
    }
    void Passes(int n) {
        for (int i = 0; i < n; ++i) Pass();
    }
    // Press on one pass and release on the next, so the scene sees one whole key press.
    void Tap(int key) {
        fake::Press(key);
        Pass();
        fake::Release(key);
        Pass();
    }
    // Waits up to 30 passes for the select to reach its browsing step.
    void Browse() {
        for (int i = 0; i < 30 && front.selectStep != 1; ++i) Pass();
        ASSERT_EQ(front.selectStep, 1);
    }
    // Pack clears are keyed by pack id and this digest of the shelved stage's record.
    uint64_t Digest(int pack, int area, int stageNo) const {
        return StageRecordDigest(
            *packShelf.packs[size_t(pack)].info.areas[size_t(area)].stages[size_t(stageNo)].record);
    }
};

TEST_F(PacksTest, GoodPacksAreShelvedInOrderAndTheRestListedWithTheirReason) {
    // Shelving follows folder name order, so "a-first" comes before "b-second" even though it was
    // written after it.
    ASSERT_EQ(packShelf.packs.size(), 2u);
    EXPECT_EQ(packShelf.packs[0].info.title, "First Pack");
    EXPECT_EQ(packShelf.packs[1].info.title, "Second Pack");
    // Pack areas are numbered across packs: 0 is First's only area, 1 and 2 are Second's. So 2 is
    // "Two" and 3 is past the end.
    ASSERT_EQ(packShelf.areas.size(), 3u);  // First: 1 area, Second: 2
    EXPECT_EQ(PackAreaOf(2)->title, "Two");
    EXPECT_EQ(PackAreaOf(3), nullptr);
    ASSERT_EQ(packShelf.skipped.size(), 2u);
    EXPECT_NE(packShelf.skipped[0].why.find("missing.txt: named in pack.txt but not in the pack"),
              std::string::npos)
        << packShelf.skipped[0].why;
    // The twin is skipped, not "a-first", because the first pack to take an id keeps it.
    EXPECT_NE(packShelf.skipped[1].why.find("another pack with the id \"first\""),
              std::string::npos)
        << packShelf.skipped[1].why;
    ASSERT_NE(PackStageMini(0, 0), nullptr);
    EXPECT_TRUE(PackStageMini(0, 0)->whole);

    // Room for one area only: the two-area pack is left out, not cut.
    ScanPacks({dir.path() + "/packs"}, 1);
    // Room for one area only.
    ASSERT_EQ(packShelf.packs.size(), 1u);
    bool toldNoRoom = false;
    for (const SkippedPack& p : packShelf.skipped)
        toldNoRoom = toldNoRoom || (p.path.find("b-second") != std::string::npos &&
                                    p.why.find("no room") != std::string::npos);
    EXPECT_TRUE(toldNoRoom);
}

// PackStageOpen takes a pack area index as in the test above, then a stage within it.
TEST_F(PacksTest, StagesOpenOneByOneAcrossAreasWithinTheirPackOnly) {
    // "first" opens all at once; "second" one by one, on across its two areas.
    EXPECT_TRUE(PackStageOpen(0, 0));
    EXPECT_TRUE(PackStageOpen(1, 0));
    EXPECT_FALSE(PackStageOpen(1, 1));
    EXPECT_FALSE(PackStageOpen(2, 0));
    // A clear of the same stage under another pack's id opens nothing here.
    RecordPackClear("other", Digest(1, 0, 0));
    EXPECT_FALSE(PackStageOpen(1, 1));
    RecordPackClear("second", Digest(1, 0, 0));
    EXPECT_TRUE(PackStageOpen(1, 1));
    EXPECT_FALSE(PackStageOpen(2, 0));
    RecordPackClear("second", Digest(1, 0, 1));
    EXPECT_TRUE(PackStageOpen(2, 0));
    EXPECT_FALSE(PackStageOpen(2, 1));  // no such stage
    // The campaign's save record is untouched.
    for (uint8_t u : save.unlocked) EXPECT_EQ(u, 0);
}

TEST_F(PacksTest, TheStageSelectPlaysAPacksStageAfterTheBuiltInAreas) {
    SceneId = kSceneStageSelect;
    // TransitionAlpha is set to 260.
    TransitionAlpha = 260;
    Browse();
    Tap(kKeyUp);
    // Four built-in areas, then the packs: the second pack's first area is area 6.
    for (int i = 0; i < 5; ++i) {
        Tap(kKeyRight);
        Passes(15);
    }
    // ShownArea counts from 0: 0 to 3 are built in, 4 is First's only area, 5 is Second's "One".
    EXPECT_EQ(ShownArea(), 5);
    Tap(kKeyDown);
    Tap(kKeyEnter);
    // Up moves to the area's row of stages and Down back to its stage row. Enter on stage s1
    // starts it, and s1's lives (11) and par (30) must come through into play.
    ASSERT_EQ(front.selectStep, 4);
    for (int i = 0; i < 60 && SceneId != kScenePlay; ++i) Pass();
    ASSERT_EQ(SceneId, kScenePlay);
    EXPECT_TRUE(stageRun.source.IsPackStage());
    EXPECT_EQ(stageRun.source.packId, "second");
    EXPECT_EQ(stageRun.source.packPar, 30);
    EXPECT_EQ(stage.lives, 11);
    EXPECT_NE(fake::K().windowTitle.find("Second Pack"), std::string::npos);
}

TEST_F(PacksTest, PShowsThePacksLeftOutAndXGoesBack) {
    SceneId = kSceneStageSelect;
    TransitionAlpha = 260;
    Browse();
    // P opens the page of packs that were left out, as select step 6.
    Tap(kKeyP);
    EXPECT_EQ(front.selectStep, 6) << "the page of the packs left out";
    // Right would change the area if the rows took keys, so an unchanged area 0 shows the page
    // holds the input.
    Tap(kKeyRight);  // the rows wait under the page
    EXPECT_EQ(ShownArea(), 0);
    Tap(kKeyX);
    EXPECT_EQ(front.selectStep, 1);
    EXPECT_EQ(SceneId, kSceneStageSelect);
}

// The zip is built in memory with ZipFilesToBytes, then written under a name unlike its id.
TEST_F(PacksTest, ADroppedPackIsAskedAboutThenCopiedAndShown) {
    std::string zip, why;
    ASSERT_TRUE(ZipFilesToBytes(
        {{"pack.txt", PackText("dropped", "Dropped", "all", "area A\nstage s.txt\n")},
         {"s.txt", StageText(33)}},
        &zip, &why))
        << why;
    WriteFile("dropped-download.zip", zip);
    SceneId = kSceneStageSelect;
    TransitionAlpha = 260;
    Browse();
    // No: nothing is copied.
    fake::K().droppedFiles = {dir.path() + "/dropped-download.zip"};
    Pass();
    EXPECT_EQ(front.dropStep, 1);
    Tap(kKeyN);
    EXPECT_EQ(front.dropStep, 0);
    EXPECT_NE(access("packs/dropped.zip", F_OK), 0);
    // Yes: copied under its id and shown at once.
    fake::K().droppedFiles = {dir.path() + "/dropped-download.zip"};
    Pass();
    Tap(kKeyY);
    EXPECT_EQ(front.dropStep, 2);
    // Yes copies it into packs under its id, not its download name, and rescans so it is shelved
    // at once. dropStep 2 is the message shown after the copy.
    EXPECT_EQ(access("packs/dropped.zip", F_OK), 0);
    bool shown = false;
    for (const ShelvedPack& p : packShelf.packs) shown = shown || p.info.id == "dropped";
    EXPECT_TRUE(shown);
    Tap(kKeyEnter);
    EXPECT_EQ(front.dropStep, 0);
    EXPECT_EQ(front.selectStep, 1);

    // A bad zip is told and nothing is written.
    WriteFile("bad.zip", "PK\x03\x04 no zip");
    fake::K().droppedFiles = {dir.path() + "/bad.zip"};
    Pass();
    EXPECT_EQ(front.dropStep, 2);
    EXPECT_NE(front.dropMessage.find("not a zip"), std::string::npos) << front.dropMessage;
}

TEST_F(PacksTest, ADroppedStageFilePlaysFromTheTitleMenu) {
    StageRecord record;
    std::string why;
    ASSERT_TRUE(StageFromText(StageText(44), &record, &why)) << why;
    // A built record written raw, as a .mtvn file would be.
    WriteFile("dropped.mtvn", std::string(reinterpret_cast<const char*>(&record), sizeof record));
    SceneId = kSceneTitle;
    for (int i = 0; i < 5; ++i) Pass();
    ASSERT_EQ(front.titleStep, kTitleMenu);
    // On the title menu, a dropped stage file starts play directly, as a stage file with no pack.
    fake::K().droppedFiles = {dir.path() + "/dropped.mtvn"};
    for (int i = 0; i < 60 && SceneId != kScenePlay; ++i) Pass();
    ASSERT_EQ(SceneId, kScenePlay);
    EXPECT_TRUE(stageRun.source.IsStageFile());
    EXPECT_FALSE(stageRun.source.IsPackStage());
    EXPECT_EQ(stage.lives, 44);
}

TEST(PackProgressFile, DamagedFileIsSetAsideAndProgressStartsEmpty) {
    ResetGame();
    TempDir dir;
    dir.Enter();
    mkdir("System", 0755);
    // A clear saved and loaded back must keep its pack id and digest: the same digest under "q" is
    // not cleared.
    RecordPackClear("p", 42);
    ASSERT_TRUE(SavePackProgress());
    packProgress = PackProgressState();
    LoadPackProgress();
    EXPECT_TRUE(PackStageCleared("p", 42));
    EXPECT_FALSE(PackStageCleared("q", 42));
    EXPECT_TRUE(packProgress.setAsideAs.empty());

    const std::vector<uint8_t> good = EncodePackProgress(packProgress.clears);
    // Three damaged files: empty, one byte short of a good encoding, and 3560 bytes of 1s.
    const std::vector<std::vector<uint8_t>> damaged = {
        {},
        std::vector<uint8_t>(good.begin(), good.end() - 1),
        std::vector<uint8_t>(3560, 1),
    };
    // Each damaged file must be renamed aside, with "packs.dat.damaged" in its new path, and the
    // progress must start empty. The original path must no longer exist, so the next save starts a
    // fresh file.
    for (const auto& bytes : damaged) {
        WriteFile(PackProgressPath(), std::string(bytes.begin(), bytes.end()));
        packProgress = PackProgressState();
        LoadPackProgress();
        EXPECT_TRUE(packProgress.clears.empty());
        EXPECT_NE(packProgress.setAsideAs.find("packs.dat.damaged"), std::string::npos);
        EXPECT_NE(access(packProgress.setAsideAs.c_str(), F_OK), -1);
        EXPECT_NE(access(PackProgressPath().c_str(), F_OK), 0);
    }
    dir.Leave();
}

}  // namespace
