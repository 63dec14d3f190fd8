// The stage record: check sum, neighbour flags, reset, stage file reads, atomic saves, choosers.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kit/fake/fake_kit.h"
#include "kit/kit.h"
#include "stage/stage_record.h"
#include "tests/support.h"

namespace {

std::vector<unsigned char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
}

// Writes exactly n bytes and truncates any file already there. With n of zero it leaves an empty
// file, which is what the "empty" cases rely on.
void WriteAll(const std::string& path, const void* data, size_t n) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), std::streamsize(n));
}

// Sets only the used flag, type and position of the slot in the global stage. Neighbour flags and
// the check sum are left as they were, so a test must call ComputeNeighbours or FinishSave when it
// needs them.
void PlaceBlock(int slot, int type, float x, float y) {
    stage.blockUsed[slot] = 1;
    stage.blockType[slot] = type;
    stage.blockX[slot] = x;
    stage.blockY[slot] = y;
}

// What the editor does when it saves.
void FinishSave() { SealStageRecord(&stage); }

// Recomputes the sum of the global stage and compares it with the stored one. Tests seal a record,
// change one field, then call this to learn whether that field is inside the sum.
bool CheckHolds() { return ComputeCheckSum(stage) == stage.checkSum; }

// Each test starts from ResetGame and runs with a fresh temporary folder as its working directory.
// Relative names such as "s.mtvn" and CountFiles(".") therefore see only what that test wrote.
// TearDown goes back to the earlier directory before the folder is removed.
class StageTest : public ::testing::Test {
   protected:
    TempDir dir;
    void SetUp() override {
        ResetGame();
        dir.Enter();
    }
    void TearDown() override { dir.Leave(); }
};

// ---- block classes ----

TEST_F(StageTest, BlockClassesByCode) {
    // Each case gives a type code and the class BlockClassOf must return for it.
    struct Case {
        int32_t code;
        int blockClass;
    };
    // Both ends of each range are listed, for example 19 gives 1 but 20 gives 0, and 79 gives 0
    // but 80 gives 1. Inside 10..16, the codes 11, 13 and 15 give 2 while 10, 12 and 16 give 1.
    // Codes outside 0..199, including both int32 extremes, fall back to 1.
    const Case cases[] = {
        {0, 1},
        {10, 1},
        {11, 2},
        {12, 1},
        {13, 2},
        {15, 2},
        {16, 1},
        {19, 1},
        {20, 0},
        {79, 0},
        {80, 1},
        {89, 1},
        {90, 0},
        {139, 0},
        {140, 2},
        {149, 2},
        {150, 0},
        {199, 0},
        {-1, 1},
        {200, 1},
        {std::numeric_limits<int32_t>::min(), 1},
        {std::numeric_limits<int32_t>::max(), 1},
    };
    // The code is streamed with each check, so a mismatch names the case that failed.
    for (const Case& c : cases) EXPECT_EQ(BlockClassOf(c.code), c.blockClass) << c.code;
}

// ---- check sum ----

TEST_F(StageTest, CheckSumCoversTypesAndRightFlagsOnly) {
    struct Case {
        const char* change;
        std::function<void()> apply;
        bool holds;
    };
    // A value of true means the sum still holds after the change, so that field lies outside the
    // sum. Positions, used flags, triggers, start values, the clear rule, left flags and reserved
    // bytes are outside it. Block types are inside, even in a free slot, and so are right flags.
    const Case cases[] = {
        {"nothing", [] {}, true},
        {"a block moved", [] { stage.blockX[1] += 64; }, true},
        {"a block freed", [] { stage.blockUsed[2] = 0; }, true},
        {"a trigger added",
         [] {
             stage.triggerKind[3] = kTriggerTouch;
             stage.triggerX[3] = 100;
         },
         true},
        {"a trigger's target", [] { stage.triggerScrollY[0] = -40; }, true},
        {"the lives", [] { stage.lives = 99; }, true},
        {"the bombs", [] { stage.bombs = 0; }, true},
        {"the balls", [] { stage.ballStock = 9999; }, true},
        {"the scroll speed", [] { stage.scrollSpeedMax = 1; }, true},
        {"the clear rule",
         [] {
             stage.clearRule = kClearCount;
             stage.clearTarget = 5;
         },
         true},
        {"a left flag", [] { stage.blockNeighbours[7][1] = 1; }, true},
        {"the reserved bytes", [] { stage.reserved[3] = 9; }, true},
        {"blockType + 1", [] { stage.blockType[1] += 1; }, false},
        {"blockType of a free slot", [] { stage.blockType[4000] = 1; }, false},
        {"a new right flag", [] { stage.blockNeighbours[9][0] = 1; }, false},
    };
    // The record is rebuilt and sealed again for every case, because the previous case's change is
    // still in the global stage.
    for (const Case& c : cases) {
        ResetStageRecord(&stage);
        PlaceBlock(0, 20, 16, 16);
        PlaceBlock(1, 3, 48, 16);
        PlaceBlock(2, 140, 300, 300);
        stage.triggerKind[0] = kTriggerView;
        stage.triggerScrollY[0] = -20;
        FinishSave();
        c.apply();
        EXPECT_EQ(CheckHolds(), c.holds) << c.change;
    }
}

// An all-zero record stores a sum of zero, but its computed sum is EmptyRecordCheckSum, so it
// fails the check. A reset record that has been sealed survives a write and a raw read and still
// passes.
TEST_F(StageTest, EmptyStagePassesAndAllZeroRecordFails) {
    stage = StageRecord{};
    EXPECT_FALSE(CheckHolds()) << "a record of zero bytes must fail";
    EXPECT_EQ(ComputeCheckSum(stage), EmptyRecordCheckSum());
    EXPECT_EQ(EmptyRecordCheckSum(), 75703) << "as docs/stage-format.md says";

    ResetStageRecord(&stage);
    FinishSave();
    // ReadStageFile returns the number of bytes it copied, so getting kStageFileSize back shows
    // the whole record came from the file.
    ASSERT_TRUE(WriteStageFile("empty.mtvn", stage));
    stage = StageRecord{};
    ASSERT_EQ(ReadStageFile("empty.mtvn", &stage), kStageFileSize);
    EXPECT_TRUE(CheckHolds());
}

// With every type at INT32_MAX, the sum must still land strictly between -kCheckSumModulus and
// kCheckSumModulus. This shows the terms are reduced as they are added instead of overflowing
// int32.
TEST_F(StageTest, CheckSumWrapsAndKeepsTheSignOfTheTotal) {
    // Huge and negative codes come from files; the sum must wrap, not overflow.
    for (int i = 0; i < kBlockSlots; ++i) stage.blockType[i] = std::numeric_limits<int32_t>::max();
    int32_t big = ComputeCheckSum(stage);
    EXPECT_GT(big, -kCheckSumModulus);
    EXPECT_LT(big, kCheckSumModulus);

    // With every other term cancelled by slot 0's type, the total is just the offset below.
    int64_t indexTerms = 0;
    // The per-slot index terms are added up in int64. Slot 0's type is then set to total minus
    // that sum, so types plus index terms come to exactly the chosen total.
    for (int i = 0; i < kBlockSlots; ++i) indexTerms += CheckSumIndexTerm(i);
    struct Case {
        int64_t total;
        int32_t sum;
    };
    // The expected sums keep the sign of the total, like C++ %. For example, -kCheckSumModulus - 3
    // gives -3 and kCheckSumModulus + 2 gives 2, never a value shifted into the positive range.
    const Case cases[] = {
        {-1, -1}, {0, 0}, {5, 5}, {-kCheckSumModulus - 3, -3}, {kCheckSumModulus + 2, 2},
    };
    for (const Case& c : cases) {
        stage = StageRecord{};
        stage.blockType[0] = int32_t(c.total - indexTerms);
        EXPECT_EQ(ComputeCheckSum(stage), c.sum) << c.total;
    }
}

// ---- neighbour flags ----

TEST_F(StageTest, NeighbourFlagsByDistance) {
    // This is the next float above 100. Two blocks whose y values differ only by this step count
    // as different rows, so rows must match exactly.
    const float tiny = std::nextafter(100.0f, 200.0f);
    struct Case {
        const char* what;
        float xa, ya, xb, yb;
        uint8_t a[4], b[4];  // right, left, below, above
    };
    // Only blocks on one row or one column can be neighbours. A gap of 1 or 31 sets the flags,
    // while 0, 0.5 and 32 set none. The block further right or further down gives the other block
    // its right or below flag, and takes left or above in return. -0 equals 0.
    const Case cases[] = {
        {"31 apart on a row", 100, 100, 131, 100, {1, 0, 0, 0}, {0, 1, 0, 0}},
        {"32 apart on a row", 100, 100, 132, 100, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"1 apart on a row", 100, 100, 101, 100, {1, 0, 0, 0}, {0, 1, 0, 0}},
        {"half a pixel apart", 100, 100, 100.5f, 100, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"stacked", 100, 100, 100, 100, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"rows differ by the smallest step", 100, 100, 120, tiny, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"31 apart in a column", 100, 100, 100, 131, {0, 0, 1, 0}, {0, 0, 0, 1}},
        {"32 apart in a column", 100, 100, 100, 132, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"diagonal", 100, 100, 120, 120, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"minus zero is zero", 0.0f, -0.0f, 20, 0.0f, {1, 0, 0, 0}, {0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        stage = StageRecord{};
        PlaceBlock(5, 20, c.xa, c.ya);
        PlaceBlock(9, 20, c.xb, c.yb);
        // Slot 12 is placed and then freed. It is left 10 to the right of block a on a's row, so
        // it would be a's neighbour if it counted as used.
        PlaceBlock(12, 20, 900, 900);
        stage.blockUsed[12] = 0;  // a free slot next to both never counts
        stage.blockX[12] = c.xa + 10;
        stage.blockY[12] = c.ya;
        ComputeNeighbours(&stage);
        for (int f = 0; f < 4; ++f) {
            EXPECT_EQ(stage.blockNeighbours[5][f], c.a[f]) << c.what << " flag " << f;
            EXPECT_EQ(stage.blockNeighbours[9][f], c.b[f]) << c.what << " flag " << f;
            EXPECT_EQ(stage.blockNeighbours[12][f], 0) << c.what;
        }
    }
}

// The fast computation must give what testing every pair gives.
TEST_F(StageTest, NeighboursMatchThePairByPairRule) {
    // The fixed seed makes the positions the same on every run. Each round is checked against a
    // brute-force pass over every pair using AreNeighbours.
    std::mt19937 rng(7);
    // These values include signed zeros, huge magnitudes, NaN and infinity, so the fast path must
    // agree with the pair rule even where comparisons behave unusually.
    const float odd[] = {0.0f,
                         -0.0f,
                         16.0f,
                         48.0f,
                         1e20f,
                         -1e20f,
                         8388608.0f,
                         8388609.0f,
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
    for (int round = 0; round < 12; ++round) {
        stage = StageRecord{};
        // The last two rounds make many more placements, which crowds the grid more than the
        // earlier rounds do.
        int used = round < 10 ? 300 : 4096;
        for (int i = 0; i < used; ++i) {
            int pick = int(rng() % 10);
            float x, y;
            if (pick < 6) {  // on a small grid, so rows and columns are crowded
                x = float(int(rng() % 12) * 16);
                y = float(int(rng() % 12) * 16);
            } else if (pick < 9) {
                x = float(int(rng() % 400)) + (rng() % 2 ? 0.5f : 0.0f);
                y = float(int(rng() % 4) * 32);
            } else {
                x = odd[rng() % 10];
                y = odd[rng() % 10];
            }
            // The slot is drawn at random, so placements may overwrite each other and other slots
            // stay free.
            PlaceBlock(int(rng() % kBlockSlots), 20, x, y);
            // This changes slot i, not the slot just placed, and may set it to 2. Because the
            // reference below counts only a value of exactly 1 as used, a 2 checks that other
            // non-zero values are not treated as used.
            if (rng() % 7 == 0) stage.blockUsed[i] = uint8_t(rng() % 3);
        }
        ComputeNeighbours(&stage);
        for (int i = 0; i < kBlockSlots; ++i)
            for (int f = 0; f < 4; ++f) {
                uint8_t want = 0;
                // Flag f should be set only when the slot is used and some other used slot is its
                // neighbour in direction f. The inner loop stops at the first match. ASSERT stops
                // the test at the first mismatch, because this check is quadratic.
                if (stage.blockUsed[i] == 1)
                    for (int j = 0; j < kBlockSlots && !want; ++j)
                        if (j != i && stage.blockUsed[j] == 1 &&
                            AreNeighbours(stage.blockX[i], stage.blockY[i], stage.blockX[j],
                                          stage.blockY[j], f))
                            want = 1;
                ASSERT_EQ(stage.blockNeighbours[i][f], want)
                    << "round " << round << " slot " << i << " flag " << f;
            }
    }
}

// ---- reset ----

TEST_F(StageTest, ResetEmptiesTheStageAndKeepsTheRest) {
    // Filling the record with 0x5A makes every byte that reset leaves alone visible afterwards.
    std::memset(&stage, 0x5A, sizeof stage);
    ResetStageRecord(&stage);
    for (int i = 0; i < kBlockSlots; ++i) {
        ASSERT_EQ(stage.blockUsed[i], 0);
        ASSERT_EQ(stage.blockType[i], 0);
        ASSERT_EQ(stage.blockX[i], 0.0f);
        ASSERT_EQ(stage.blockY[i], 0.0f);
        ASSERT_EQ(stage.blockNeighbours[i][2], 0x5A) << "flags are left as they were";
    }
    for (int t = 0; t < kTriggerSlots; ++t) {
        ASSERT_EQ(stage.triggerKind[t], 0);
        ASSERT_EQ(stage.triggerValue[t], 0);
        ASSERT_EQ(stage.triggerScrollX[t], 0);
        ASSERT_EQ(stage.triggerScrollY[t], 0);
        ASSERT_EQ(stage.triggerX[t], 0.0f);
        ASSERT_EQ(stage.triggerY[t], 0.0f);
        ASSERT_EQ(stage.triggerRepeat[t], 0);
        ASSERT_EQ(stage.triggerHits[t], 0x5A5A5A5A) << "play counts are left as they were";
    }
    // Reset does not touch the stored sum, so a reset record must be sealed before CheckHolds
    // passes.
    EXPECT_EQ(stage.checkSum, 0x5A5A5A5A);
    EXPECT_EQ(stage.reserved[39], 0x5A);
    // These are the values reset gives the start settings: clear all with target 0, top speed 8, 5
    // lives, 3 bombs and 10 balls.
    EXPECT_EQ(stage.clearRule, kClearAll);
    EXPECT_EQ(stage.clearTarget, 0);
    EXPECT_EQ(stage.scrollSpeedMax, 8);
    EXPECT_EQ(stage.lives, 5);
    EXPECT_EQ(stage.bombs, 3);
    EXPECT_EQ(stage.ballStock, 10);
}

// ---- reading and writing stage files ----

TEST_F(StageTest, ShortLongAndMissingFiles) {
    std::vector<unsigned char> bytes(kStageFileSize + 500);
    // The pattern i*7+1, wrapped to a byte, changes from byte to byte, so a copy shifted by one
    // position would be caught.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 1);
    struct Case {
        const char* what;
        long size;    // -1: no file
        long result;  // what ReadStageFile returns, then how many bytes changed
    };
    const Case cases[] = {
        {"missing", -1, -1},
        {"empty", 0, 0},
        {"10 bytes", 10, 10},
        {"exact", kStageFileSize, kStageFileSize},
        {"longer", kStageFileSize + 500, kStageFileSize},
    };
    for (const Case& c : cases) {
        std::remove("s.mtvn");
        if (c.size >= 0) WriteAll("s.mtvn", bytes.data(), size_t(c.size));
        // Filling with 0xEE makes any byte the read did not touch easy to spot.
        std::memset(&stage, 0xEE, sizeof stage);
        EXPECT_EQ(ReadStageFile("s.mtvn", &stage), c.result) << c.what;
        const unsigned char* r = reinterpret_cast<const unsigned char*>(&stage);
        // ReadStageFile copies the first min(file size, record size) bytes and leaves the rest
        // alone, and a missing file changes nothing. For example, a 10-byte file returns 10: bytes
        // 0..9 match the pattern and byte 10 onward stays 0xEE.
        long changed = c.result < 0 ? 0 : c.result;
        for (long i = 0; i < kStageFileSize; ++i)
            ASSERT_EQ(r[i], i < changed ? bytes[size_t(i)] : 0xEE) << c.what << " byte " << i;
    }
}

// The checked load that the title menu, the editor and the playtest share: anything but a whole
// record with its sum right is refused, and the record in memory stays as it was.
TEST_F(StageTest, LoadTakesOnlyAWholeRecordWithItsSumRight) {
    ResetStageRecord(&stage);
    PlaceBlock(3, 20, 16, 16);
    FinishSave();
    // good holds the sealed record's bytes. tampered flips one bit in a field the sum covers, and
    // longer adds one byte to the end.
    std::vector<unsigned char> good(kStageFileSize);
    std::memcpy(good.data(), &stage, sizeof stage);
    std::vector<unsigned char> tampered = good;
    tampered[4096] ^= 1;  // the first slot's type
    std::vector<unsigned char> longer = good;
    longer.push_back(0);
    struct Case {
        const char* what;
        const std::vector<unsigned char>* bytes;  // nullptr: no file
        size_t size;
        StageLoad result;
    };
    // Any size other than exactly one record is refused as WrongSize, including 0 bytes and one
    // byte too many. Only a missing file is Unreadable.
    const Case cases[] = {
        {"missing", nullptr, 0, StageLoad::Unreadable},
        {"empty", &good, 0, StageLoad::WrongSize},
        {"short", &good, 100, StageLoad::WrongSize},
        {"one byte long", &longer, longer.size(), StageLoad::WrongSize},
        {"tampered", &tampered, tampered.size(), StageLoad::BadCheckSum},
        {"whole", &good, good.size(), StageLoad::Loaded},
    };
    for (const Case& c : cases) {
        std::remove("s.mtvn");
        if (c.bytes) WriteAll("s.mtvn", c.bytes->data(), c.size);
        // What a stage played before leaves in memory passes its own check.
        stage = StageRecord{};
        stage.checkSum = ComputeCheckSum(stage);
        // This copy lets each refused load be checked byte for byte to show that nothing in memory
        // changed.
        const StageRecord before = stage;
        EXPECT_EQ(LoadStageFile("s.mtvn", &stage), c.result) << c.what;
        // After a successful load the record must equal the file bytes; after any refusal it must
        // equal the copy taken before.
        const void* expected = c.result == StageLoad::Loaded ? good.data() : (const void*)&before;
        EXPECT_EQ(std::memcmp(&stage, expected, sizeof stage), 0) << c.what;
        // StageLoadProblem must give an empty string for Loaded and a non-empty message for every
        // refusal.
        EXPECT_EQ(*StageLoadProblem(c.result) == 0, c.result == StageLoad::Loaded) << c.what;
    }
}

TEST_F(StageTest, SaveWritesTheWholeRecordAndLeavesNoTemporaryFile) {
    ResetStageRecord(&stage);
    PlaceBlock(0, 20, 16, 16);
    stage.reserved[0] = 7;  // loaded from a file with other bytes there: written back
    FinishSave();
    // A short old file already has the name, so the save must replace it completely and not write
    // over the start of it.
    WriteAll("s.mtvn", "old", 3);
    ASSERT_TRUE(WriteStageFile("s.mtvn", stage));
    std::vector<unsigned char> bytes = ReadAll("s.mtvn");
    ASSERT_EQ(long(bytes.size()), kStageFileSize);
    EXPECT_EQ(std::memcmp(bytes.data(), &stage, sizeof stage), 0);
    // Only s.mtvn is left in the folder, so the save leaves no temporary file beside it.
    EXPECT_EQ(CountFiles("."), 1);
}

TEST_F(StageTest, FailedSaveKeepsTheOldFile) {
    WriteAll("s.mtvn", "the old stage", 13);
    // Files may not grow past 1000 bytes: the write fails part-way, as on a full disk.
    bool ok = true;
    // The limit is set, the save runs under it, and ok records its result. The ASSERT only makes
    // sure the limit could be set at all.
    ASSERT_TRUE(WithFileSizeLimit(1000, [&] { ok = WriteStageFile("s.mtvn", stage); }));
    EXPECT_FALSE(ok);
    std::vector<unsigned char> bytes = ReadAll("s.mtvn");
    // The old contents come through unchanged, so a failed save never truncated or overwrote
    // s.mtvn itself.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "the old stage");
    EXPECT_EQ(CountFiles("."), 1) << "the temporary file is gone";

    EXPECT_FALSE(WriteStageFile("no/such/folder/s.mtvn", stage));
    // "taken" is a folder with a file inside it. WriteStageFile must return false for it and must
    // not replace it.
    mkdir("taken", 0755);
    WriteAll("taken/x", "x", 1);
    EXPECT_FALSE(WriteStageFile("taken", stage)) << "a folder is never replaced";
}

// ---- the choosers ----

TEST_F(StageTest, CancelledOpenReadsNothing) {
    PlaceBlock(3, 20, 16, 16);
    FinishSave();
    StageRecord before = stage;
    // std::nullopt stands for the user cancelling the chooser, and StageFileDialog then returns 0.
    fake::K().chooserAnswers.push_back(std::nullopt);
    EXPECT_EQ(StageFileDialog(ChooserMode::Open, &stage), 0);
    EXPECT_EQ(std::memcmp(&before, &stage, sizeof stage), 0);
    fake::K().chooserAnswers.push_back(std::nullopt);
    // Because the temporary folder starts empty, a count of 0 shows that a cancelled save created
    // no file at all.
    EXPECT_EQ(StageFileDialog(ChooserMode::Save, &stage), 0);
    EXPECT_EQ(CountFiles("."), 0) << "a cancelled save writes nothing";
}

TEST_F(StageTest, ChoosersShareThePathAndOfferTheFilters) {
    const std::string cwd = CurrentDirectory();
    const std::string file = cwd + "/mine.mtvn";
    ResetStageRecord(&stage);
    PlaceBlock(0, 25, 48, 48);
    FinishSave();
    // This copy of the sealed record is used to compare against what the chooser's open reads
    // back.
    StageRecord saved = stage;

    fake::K().chooserAnswers.push_back(file);
    EXPECT_EQ(StageFileDialog(ChooserMode::Save, &stage), 1);
    // The record is zeroed, so only a load from the chosen file can make it equal saved again.
    stage = StageRecord{};
    fake::K().chooserAnswers.push_back(file);
    EXPECT_EQ(StageFileDialog(ChooserMode::Open, &stage), 1);
    EXPECT_EQ(std::memcmp(&saved, &stage, sizeof stage), 0);
    std::string path;
    fake::K().chooserAnswers.push_back(std::nullopt);
    EXPECT_EQ(ChooseStageFile(ChooserMode::Open, &path), 0);

    // The three recorded chooser calls are the save, the open and the cancelled ChooseStageFile.
    // Saving offers one filter and opening offers two. The first call proposes an empty path and
    // later calls propose the last chosen path.
    const auto& calls = fake::K().chooserCalls;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].save, 1);
    EXPECT_EQ(calls[0].filters, 1u) << "saving offers the stage files only";
    EXPECT_EQ(calls[0].proposed, "") << "the first chooser starts in the game's folder";
    EXPECT_EQ(calls[1].save, 0);
    EXPECT_EQ(calls[1].filters, 2u);
    EXPECT_EQ(calls[1].proposed, file) << "the last chosen path is proposed again";
    EXPECT_EQ(calls[2].proposed, file);
    // Using the choosers must not change the working directory.
    EXPECT_EQ(CurrentDirectory(), cwd);
}

TEST_F(StageTest, SavedNamesGetTheStageExtension) {
    ResetStageRecord(&stage);
    FinishSave();
    const std::string cwd = CurrentDirectory();
    struct Case {
        const char* typed;
        const char* written;
    };
    // A name without an extension gets ".mtvn" added. A name that already has any extension, even
    // another one, is written as typed.
    const Case cases[] = {
        {"plain", "plain.mtvn"},
        {"dotted.mtvn", "dotted.mtvn"},
        {"other.txt", "other.txt"},
    };
    for (const Case& c : cases) {
        fake::K().chooserAnswers.push_back(cwd + "/" + c.typed);
        EXPECT_EQ(StageFileDialog(ChooserMode::Save, &stage), 1) << c.typed;
        EXPECT_EQ(long(ReadAll(c.written).size()), kStageFileSize) << c.typed;
        // stageDialog.path keeps the path actually written, with the added extension, so the next
        // chooser proposes it.
        EXPECT_EQ(stageDialog.path, cwd + "/" + c.written) << "proposed next time";
    }
}

TEST_F(StageTest, ChosenFileThatCannotBeReadOrWritten) {
    // The record is left unsealed on purpose: the open must be refused before any check sum
    // matters.
    PlaceBlock(3, 20, 16, 16);
    StageRecord before = stage;
    fake::K().chooserAnswers.push_back(CurrentDirectory() + "/missing.mtvn");
    // A chosen file that cannot be read returns -1, and the record stays byte for byte as it was.
    EXPECT_EQ(StageFileDialog(ChooserMode::Open, &stage), -1);
    EXPECT_EQ(std::memcmp(&before, &stage, sizeof stage), 0);
    fake::K().chooserAnswers.push_back(CurrentDirectory() + "/no/folder/x.mtvn");
    // A save into a folder that does not exist also returns -1.
    EXPECT_EQ(StageFileDialog(ChooserMode::Save, &stage), -1);
}

}  // namespace
