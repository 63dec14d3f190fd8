// Stage text and catalogue text: the documented example, the shipped data, parse errors, and
// dump-then-build giving the same bytes.
// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "stage/stage_record.h"
#include "stage/stage_text.h"
#include "tools/common/stage_lint.h"
#include "tests/support.h"

namespace {

// Returns the whole file as a string, or an empty string if it cannot be opened.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The bits are copied with memcpy, so comparisons can tell -0 from 0 and one NaN payload from
// another, which == cannot.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

float FromBits(uint32_t b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

class StageTextTest : public ::testing::Test {
   protected:
    void SetUp() override { ResetGame(); }
    // The record is made on the heap and zeroed. A parse failure is reported with the reason and
    // the text, but the record is still returned so the test can go on.
    std::unique_ptr<StageRecord> Build(const std::string& text) {
        std::unique_ptr<StageRecord> r(new StageRecord());
        std::string why;
        EXPECT_TRUE(StageFromText(text, r.get(), &why)) << why << "\n" << text;
        return r;
    }
    // dump, then build: the same bytes.
    void ExpectRoundTrip(const StageRecord& record, const std::string& what) {
        std::vector<std::string> notes;
        std::string text = StageToText(record, &notes);
        EXPECT_TRUE(notes.empty()) << what << ": " << notes[0];
        std::unique_ptr<StageRecord> back(new StageRecord());
        std::string why;
        ASSERT_TRUE(StageFromText(text, back.get(), &why)) << what << ": " << why << "\n" << text;
        const uint8_t* a = reinterpret_cast<const uint8_t*>(&record);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(back.get());
        for (size_t i = 0; i < sizeof(StageRecord); ++i)
            ASSERT_EQ(a[i], b[i]) << what << ": byte " << i << "\n" << text;
    }
};

// What the editor leaves: neighbour flags, then the check sum.
void SaveLikeTheEditor(StageRecord* r) {
    // SealStageRecord works only on the global stage, so the global is saved, swapped with *r,
    // sealed, copied back into *r, and restored. The global stage is unchanged afterwards.
    std::unique_ptr<StageRecord> keep(new StageRecord(stage));
    stage = *r;
    SealStageRecord(&stage);
    *r = stage;
    stage = *keep;
}

TEST_F(StageTextTest, FloatsAreShortAndExact) {
    struct Case {
        float value;
        const char* text;
    };
    // Whole numbers up to 1e20 are written out in full, and 1e21 switches to an exponent. NaNs and
    // infinities are written as raw: followed by their hex bits. Every case must parse back to the
    // same bits.
    const Case cases[] = {
        {16, "16"},
        {0.5f, "0.5"},
        {-0.0f, "-0"},
        {112.25f, "112.25"},
        {0.1f, "0.1"},
        {200, "200"},  // whole numbers plainly, never 2e+02
        {700, "700"},
        {-2500, "-2500"},
        {1e20f, "100000000000000000000"},
        {1e21f, "1e+21"},
        {1.5e-5f, "0.000015"},
        {1e-7f, "1e-07"},
        {std::numeric_limits<float>::quiet_NaN(), "raw:7fc00000"},
        {FromBits(0x7f800001), "raw:7f800001"},
        {std::numeric_limits<float>::infinity(), "raw:7f800000"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FloatText(c.value), c.text);
        float back = 0;
        ASSERT_TRUE(ParseFloatText(FloatText(c.value), &back)) << c.text;
        EXPECT_EQ(Bits(back), Bits(c.value)) << c.text;
    }
    std::mt19937 rng(1);
    // 20000 random bit patterns, including NaNs and subnormals, must each survive FloatText
    // followed by ParseFloatText with their bits unchanged.
    for (int i = 0; i < 20000; ++i) {
        float v = FromBits(uint32_t(rng()));
        float back = 0;
        ASSERT_TRUE(ParseFloatText(FloatText(v), &back)) << FloatText(v);
        ASSERT_EQ(Bits(back), Bits(v)) << FloatText(v);
    }
    float x;
    // Each of these strings must be refused: empty text, letters, trailing junk, a short raw form,
    // hex, and a value too large for a float.
    for (const char* bad : {"", "abc", "1.5x", "raw:123", "0x10", "1e99"})
        EXPECT_FALSE(ParseFloatText(bad, &x)) << bad;
}

TEST_F(StageTextTest, LeadingByteOrderMarkIsSkipped) {
    const std::string text = "stage 1\nstart speed=6\n";
    auto plain = Build(text);
    // EF BB BF is the UTF-8 byte order mark. The marked text must give exactly the same bytes as
    // the plain text.
    auto marked = Build("\xEF\xBB\xBF" + text);
    EXPECT_EQ(marked->scrollSpeedMax, 6);
    EXPECT_EQ(std::memcmp(plain.get(), marked.get(), sizeof(StageRecord)), 0);
    std::unique_ptr<StageCatalogue> c(new StageCatalogue());
    std::string why;
    EXPECT_TRUE(
        CatalogueFromText("\xEF\xBB\xBF"
                          "areas 3\n",
                          c.get(), &why))
        << why;
    // Only a leading mark is skipped; one inside a line is still a fault.
    std::unique_ptr<StageRecord> r(new StageRecord());
    // A mark at the start of the second line makes that line unknown, so the parse fails.
    EXPECT_FALSE(StageFromText("stage 1\n\xEF\xBB\xBFstart speed=6\n", r.get(), &why));
}

TEST_F(StageTextTest, StageFilesTheGameRefuses) {
    auto good = Build("stage 1\nlegend a 20\ngrid 0 0\n|a|\n");
    const std::string bytes(reinterpret_cast<const char*>(good.get()), sizeof(StageRecord));
    struct Case {
        const char* what;
        std::string file;
        bool opens;
        const char* why;
    };
    // Each copy flips the first byte of one field, found with offsetof. Only changes to the sum
    // itself or to a block type should be caught.
    std::string badSum = bytes, badType = bytes, untouched = bytes;
    badSum[offsetof(StageRecord, checkSum)] ^= 1;
    badType[offsetof(StageRecord, blockType)] ^= 1;
    untouched[offsetof(StageRecord, blockY)] ^= 1;  // positions are outside the check sum
    const Case cases[] = {
        {"as built", bytes, true, ""},
        {"a position changed", untouched, true, ""},
        {"empty", "", false, "the file is 0 bytes, not 77124"},
        {"10 bytes", bytes.substr(0, 10), false, "the file is 10 bytes, not 77124"},
        {"one byte short", bytes.substr(1), false, "the file is 77123 bytes, not 77124"},
        {"one byte more", bytes + "x", false, "the file is 77125 bytes, not 77124"},
        {"stored check sum changed", badSum, false, "the check sum does not hold"},
        {"a block type changed", badType, false, "the check sum does not hold"},
    };
    // StageBytesOpen only checks the bytes. The global stage must come out of every case
    // unchanged.
    const StageRecord before = stage;
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(StageBytesOpen(c.file, &why), c.opens) << c.what;
        // rfind(prefix, 0) == 0 means why begins with the expected text. An empty expected text
        // matches any why.
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << c.what << ": " << why;
        EXPECT_EQ(std::memcmp(&before, &stage, sizeof stage), 0) << c.what << " left the record";
    }
}

TEST_F(StageTextTest, GridCellsAndLinesTakeTheirSlots) {
    // Lines that name a slot claim it first: slot 1 with used=0, and "empty 0". Grid cells then
    // fill the lowest free slots in reading order, and block lines without a slot come last. Cells
    // sit 32 apart from 16, so column 1, row 2 lands at 48,80. The second row may be indented and
    // have no closing bar.
    auto r = Build(
        "stage 1\n"
        "clear count 7\n"
        "start lives=9 balls=99\n"
        "legend # 0 wall\n"
        "legend a 20\n"
        "grid 1 2\n"
        "|#.a|\n"
        "  |..#\n"
        "block 33 100.5 -40\n"
        "block 3 10 10 slot=1 used=0\n"
        "empty 0\n"
        "trigger 4 after 400 300 scroll=-2,30 value=3 repeat=1\n");
    struct Slot {
        int slot;
        uint8_t used;
        int32_t type;
        float x, y;
    };
    const Slot slots[] = {
        {0, 0, 0, 0, 0},    // claimed empty
        {1, 0, 3, 10, 10},  // a free slot holding leftovers
        {2, 1, 0, 48, 80},  // the grid in reading order: column 1, row 2
        {3, 1, 20, 112, 80},     {4, 1, 0, 112, 112},
        {5, 1, 33, 100.5f, -40},  // then lines without a slot
        {6, 0, 0, 0, 0},
    };
    for (const Slot& s : slots) {
        EXPECT_EQ(r->blockUsed[s.slot], s.used) << s.slot;
        EXPECT_EQ(r->blockType[s.slot], s.type) << s.slot;
        EXPECT_EQ(r->blockX[s.slot], s.x) << s.slot;
        EXPECT_EQ(r->blockY[s.slot], s.y) << s.slot;
    }
    // Slots 3 and 4 are 112,80 and 112,112, exactly 32 apart, so neither gets a flag, as in
    // NeighbourFlagsByDistance.
    EXPECT_EQ(r->blockNeighbours[3][2], 0) << "the block below lies 32 pixels away";
    EXPECT_EQ(r->clearRule, kClearCount);
    EXPECT_EQ(r->clearTarget, 7);
    EXPECT_EQ(r->lives, 9);
    EXPECT_EQ(r->ballStock, 99);
    // Start values the text leaves out keep their defaults: top speed 8 and 3 bombs.
    EXPECT_EQ(r->scrollSpeedMax, 8);
    EXPECT_EQ(r->bombs, 3);
    EXPECT_EQ(r->triggerKind[4], kTriggerAfter);
    EXPECT_EQ(r->triggerScrollX[4], -2);
    EXPECT_EQ(r->triggerScrollY[4], 30);
    EXPECT_EQ(r->triggerValue[4], 3);
    EXPECT_EQ(r->triggerRepeat[4], 1);
    stage = *r;
    // The record Build returns is already sealed, so its stored sum matches a fresh computation.
    EXPECT_EQ(ComputeCheckSum(stage), r->checkSum);
}

TEST_F(StageTextTest, BadTextSaysWhereAndWhy) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"stage 2\n", "line 1: this tool reads 'stage 1' texts"},
        {"\nfrobnicate\n", "line 2: unknown line 'frobnicate'"},
        {"clear sometimes\n", "line 1: clear must be"},
        {"clear all\nclear all\n", "line 2: a second clear line"},
        {"start lives=x\n", "line 1: start takes"},
        {"start hearts=3\n", "line 1: unknown start value 'hearts'"},
        {"legend . 3\n", "line 1: '.' cannot be a legend character"},
        {"legend ab 3\n", "line 1: legend needs one character and a type"},
        {"legend a 3\nlegend a 4\n", "line 2: legend character 'a' given twice"},
        {"grid 0 0\n|.z.|\n", "line 2: grid character 'z' is not in the legend"},
        {"|..|\n", "line 1: a grid row outside a grid"},
        {"grid 0 0\ngrid 0 5\n", "line 2: only one grid per stage"},
        {"legend a 1\ngrid 0 0\n|a|x\n", "line 3: text after the closing '|'"},
        {"block 1 2\n", "line 1: block needs TYPE X Y"},
        {"block 1 2 3 slot=4096\n", "line 1: bad block option 'slot=4096'"},
        {"block 1 2 3 slot=5\nempty 5\n", "line 2: block slot 5 given twice"},
        {"block 1 2 3 colour=red\n", "line 1: bad block option"},
        {"trigger 256 touch 1 2\n", "line 1: trigger needs SLOT KIND X Y"},
        {"trigger 1 poke 1 2\n", "line 1: trigger kind must be"},
        {"trigger 1 touch 1 2 scroll=3\n", "line 1: scroll needs two numbers"},
        {"trigger 1 touch 1 2\ntrigger 1 view 0 0\n", "line 2: trigger slot 1 given twice"},
        {"reserved 00\n", "line 1: reserved needs 80 hex digits"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<StageRecord> r(new StageRecord());
        std::string why;
        EXPECT_FALSE(StageFromText(c.text, r.get(), &why)) << c.text;
        EXPECT_EQ(why.rfind(c.error, 0), 0u) << c.text << " gave: " << why;
    }
    std::unique_ptr<StageRecord> blank(new StageRecord());
    std::string why;
    // A line holding only form feed, vertical tab or spaces counts as blank, both in stage text
    // and in catalogue text.
    EXPECT_TRUE(StageFromText("\f\n\v\n \n", blank.get(), &why)) << "white space lines are blank";
    std::unique_ptr<StageCatalogue> catalogue(new StageCatalogue());
    EXPECT_TRUE(CatalogueFromText("\f\nareas 1\n", catalogue.get(), &why)) << why;

    std::string many = "legend a 20\ngrid 0 0\n";
    // 165 rows of 25 cells make 4125 blocks, which is more than the record can hold.
    for (int row = 0; row < 165; ++row) many += "|" + std::string(25, 'a') + "|\n";
    std::unique_ptr<StageRecord> r(new StageRecord());
    EXPECT_FALSE(StageFromText(many, r.get(), &why));
    EXPECT_NE(why.find("more than 4096 blocks"), std::string::npos) << why;
}

// A stage as an editor session leaves it: grid and free placement, stacking, erasing, triggers
// in any slot, and whatever odd values a loaded file brought along.
void RandomEditorStage(std::mt19937& rng, StageRecord* r, bool odd) {
    *r = StageRecord{};
    // These defaults match what reset sets, so a stage without odd values has ordinary start
    // settings.
    r->scrollSpeedMax = 8;
    r->lives = 5;
    r->bombs = 3;
    r->ballStock = 10;
    int places = int(rng() % 700);
    int slot = 0;
    for (int k = 0; k < places && slot < kBlockSlots; ++k) {
        // One placement in four uses an off-grid step between 1 and 48 instead of 32.
        int grid = rng() % 4 == 0 ? int(1 + rng() % 48) : 32;
        // The whole-multiple shifts of 32*25 in x and 32*24 in y push blocks far outside the first
        // area, including to negative coordinates.
        float x = float(grid * int(rng() % 25) + 16 - int(rng() % 3) * 32 * 25);
        float y = float(grid * int(rng() % 24) + 16 + int(rng() % 5 - 2) * 32 * 24);
        if (rng() % 6 == 0) {  // Shift: free placement
            x = float(rng() % 800) + 16;
            y = float(rng() % 768) + 16;
        }
        r->blockUsed[slot] = 1;
        r->blockType[slot] = int32_t(rng() % 143);
        r->blockX[slot] = x;
        r->blockY[slot] = y;
        ++slot;
        if (rng() % 9 == 0 && slot > 0) {  // the eraser
            // The erased slot is always below slot, since e is drawn from 0..slot-1. Half the time
            // placement carries on from it, reusing the slot.
            int e = int(rng() % uint32_t(slot));
            r->blockUsed[e] = 0;
            r->blockType[e] = 0;
            r->blockX[e] = r->blockY[e] = 0;
            if (rng() % 2) slot = e;  // the next block takes the lowest free slot
        }
    }
    int triggers = int(rng() % 12);
    for (int k = 0; k < triggers; ++k) {
        int t = int(rng() % kTriggerSlots);
        r->triggerKind[t] = int32_t(1 + rng() % 4);
        r->triggerX[t] = float(rng() % 800) + (rng() % 3 == 0 ? 0.5f : 16.0f);
        r->triggerY[t] = float(rng() % 768) + 16;
        r->triggerScrollX[t] = int32_t(rng() % 200) - 100;
        r->triggerScrollY[t] = int32_t(rng() % 200) - 100;
        r->triggerValue[t] = int32_t(rng() % 256);
        r->triggerRepeat[t] = uint8_t(rng() % 2);
    }
    r->clearRule = int32_t(rng() % 3);
    // A clear target is set only for rule 2. For the other rules it stays 0.
    if (r->clearRule == 2) r->clearTarget = int32_t(1 + rng() % 4096);
    if (!odd) return;
    // Values a stage file may carry that the editor would never make.
    const float strange[] = {std::numeric_limits<float>::quiet_NaN(), -0.0f, 1e30f,
                             std::numeric_limits<float>::infinity(),  0.1f,  -16.0f,
                             std::numeric_limits<float>::denorm_min()};
    for (int k = 0; k < 6; ++k) {
        int s = int(rng() % kBlockSlots);
        r->blockUsed[s] = uint8_t(rng() % 4);
        // Types may be negative or far above 199, and used values of 2 or 3 also occur.
        r->blockType[s] = int32_t(rng()) - int32_t(rng() % 3) * 1000000;
        r->blockX[s] = strange[rng() % 7];
        r->blockY[s] = rng() % 2 ? strange[rng() % 7] : 16.0f;
    }
    r->triggerKind[rng() % kTriggerSlots] = -int32_t(1 + rng() % 4);
    r->triggerKind[rng() % kTriggerSlots] = 77;
    r->triggerHits[rng() % kTriggerSlots] = int32_t(rng() % 50);
    r->triggerY[rng() % kTriggerSlots] = -0.0f;
    r->reserved[rng() % 40] = uint8_t(rng());
    // From here on every start value and the clear rule may fall outside what the editor allows.
    r->clearRule = int32_t(rng() % 5) - 1;
    r->clearTarget = int32_t(rng() % 10000) - 100;
    r->lives = int32_t(rng() % 300) - 100;
    r->bombs = -3;
    r->ballStock = 1 << 30;
    r->scrollSpeedMax = 0;
}

TEST_F(StageTextTest, DumpThenBuildGivesTheSameBytes) {
    std::mt19937 rng(2024);
    std::unique_ptr<StageRecord> r(new StageRecord());
    for (int round = 0; round < 120; ++round) {
        // Every third round adds the odd values, and the loop stops at the first fatal failure, so
        // one broken stage does not flood the output.
        RandomEditorStage(rng, r.get(), round % 3 == 2);
        SaveLikeTheEditor(r.get());
        ExpectRoundTrip(*r, "random stage " + std::to_string(round));
        if (HasFatalFailure()) return;
    }
    // Fixed shapes: empty, full, every type on the grid (more types than legend characters).
    *r = StageRecord{};
    SaveLikeTheEditor(r.get());
    ExpectRoundTrip(*r, "all zero");
    // This is the reset record, with its defaults, and not the all-zero one.
    ResetStageRecord(&stage);
    *r = stage;
    SaveLikeTheEditor(r.get());
    ExpectRoundTrip(*r, "empty");
    // Every slot is filled on a 64-wide grid with types 0..199, more types than the legend has
    // characters to name them.
    for (int i = 0; i < kBlockSlots; ++i) {
        r->blockUsed[i] = 1;
        r->blockType[i] = i % 200;
        r->blockX[i] = float(32 * (i % 64) + 16);
        r->blockY[i] = float(32 * (i / 64) + 16);
    }
    SaveLikeTheEditor(r.get());
    ExpectRoundTrip(*r, "full, every type");
    // Spreading x up to 32*2999+16 makes most blocks fall outside any grid, so the dump must write
    // them as single block lines.
    for (int i = 0; i < kBlockSlots; ++i) r->blockX[i] = float(32 * (i % 3000) + 16);
    SaveLikeTheEditor(r.get());
    ExpectRoundTrip(*r, "wider than the grid");
    std::vector<std::string> notes;
    std::string text = StageToText(*r, &notes);
    // Even for the full, widely spread stage the text must stay under 400000 characters.
    EXPECT_LT(text.size(), 400000u);
}

// The record is zero except for one used block, so its stored sum of 0 does not hold, giving one
// note. Setting a left flag that ComputeNeighbours would not produce adds a second note.
TEST_F(StageTextTest, DumpNotesStaleFlagsAndCheckSums) {
    std::unique_ptr<StageRecord> r(new StageRecord());
    r->blockUsed[0] = 1;
    r->blockX[0] = 16;
    r->blockY[0] = 16;
    std::vector<std::string> notes;
    StageToText(*r, &notes);
    ASSERT_EQ(notes.size(), 1u) << "the check sum of a zero record does not hold";
    r->blockNeighbours[0][1] = 1;
    notes.clear();
    StageToText(*r, &notes);
    EXPECT_EQ(notes.size(), 2u);
}

// What stage build refuses and what stage check warns of, from stage text.
TEST_F(StageTextTest, ValuesTheEditorCannotSetAndViewsWithNothingToDo) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<std::string> outside;  // the start of each line OutOfEditorRange gives
        std::vector<std::string> deadEnds;
    };
    // The wall puts blocks in the start view, so only the case's own lines can cause a dead end.
    const char* wall = "legend a 20\ngrid 0 0\n|aaaaa|\n";
    const Case cases[] = {
        {"a plain wall", "", {}, {}},
        {"every start value at its edge", "start speed=8 lives=99 bombs=0 balls=9999\n", {}, {}},
        {"top speed 9", "start speed=9\n", {"top speed 9 is outside 1..8"}, {}},
        {"lives 200 and no balls", "start lives=200 balls=0\n",
         {"lives 200 is outside 1..99", "balls 0 is outside 1..9999"}, {}},
        {"bombs 11", "start bombs=11\n", {"bombs 11 is outside 0..10"}, {}},
        {"block type 250", "block 250 300 300\n",
         {"1 block(s) with a type code outside 0..199 (block type 250 in slot 5)"}, {}},
        {"clear rule 7", "clear rule=7 target=0\n", {"clear rule 7 is not 0, 1 or 2"}, {}},
        {"clear count 0", "clear rule=2 target=0\n", {"clear target 0 is outside 1..4096"}, {}},
        {"a touch trigger to an empty screen", "trigger 0 touch 400 300 scroll=0,-100\n", {},
         {"trigger 0 (touch) glides to view 0,-100, which holds nothing"}},
        {"a glide to a screen with a block", "trigger 0 touch 400 300 scroll=0,-100\nblock 20 400 3300\n",
         {}, {}},
        {"a glide to a screen with only an unbreakable block",
         "trigger 0 touch 400 300 scroll=0,-100\nblock 0 400 3300\n", {},
         {"trigger 0 (touch) glides to view 0,-100"}},
        {"a glide to a screen where another trigger waits",
         "trigger 0 touch 400 300 scroll=0,-100\ntrigger 1 view 400 3300 scroll=0,0\n", {}, {}},
    };
    // Passes when the two lists are the same length and each message begins with the wanted
    // prefix, in the same order.
    auto starts = [](const std::vector<std::string>& got, const std::vector<std::string>& want) {
        if (got.size() != want.size()) return false;
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i].compare(0, want[i].size(), want[i]) != 0) return false;
        return true;
    };
    for (const Case& c : cases) {
        std::unique_ptr<StageRecord> r = Build(std::string(wall) + c.text);
        const std::vector<std::string> outside = OutOfEditorRange(*r);
        const std::vector<std::string> deadEnds = DeadEndViews(*r);
        EXPECT_TRUE(starts(outside, c.outside))
            << c.what << ": " << (outside.empty() ? "none" : outside[0]);
        EXPECT_TRUE(starts(deadEnds, c.deadEnds))
            << c.what << ": " << (deadEnds.empty() ? "none" : deadEnds[0]);
    }
    // An empty start view is a dead end of its own.
    std::unique_ptr<StageRecord> empty = Build("block 20 400 3300\n");
    EXPECT_TRUE(starts(DeadEndViews(*empty), {"the start view holds nothing"}));
}

TEST_F(StageTextTest, DocumentedExampleAndShippedStagesBuild) {
    // MILTVAN_SOURCE_DIR must be defined for the test build and point at the source tree.
    std::string doc = ReadText(std::string(MILTVAN_SOURCE_DIR) + "/docs/stage-format.md");
    size_t start = doc.find("```stage\n");
    ASSERT_NE(start, std::string::npos) << "docs/stage-format.md has a ```stage example";
    // This skips past "```stage\n", which is 9 characters long, so the example text starts right
    // after the fence.
    start += 9;
    size_t end = doc.find("```", start);
    auto r = Build(doc.substr(start, end - start));
    int used = 0;
    for (int i = 0; i < kBlockSlots; ++i) used += r->blockUsed[i];
    EXPECT_GT(used, 20);

    std::string folder = std::string(MILTVAN_SOURCE_DIR) + "/data/stages";
    DIR* d = opendir(folder.c_str());
    int built = 0;
    // If the folder cannot be opened, d is null and the loop never runs, so built stays 0 and the
    // check after the loop fails.
    while (d) {
        dirent* e = readdir(d);
        if (!e) break;
        std::string name = e->d_name;
        // Only names ending in ".txt" are built. Entries such as "." and "..", and any other
        // files, are skipped.
        if (name.size() < 4 || name.substr(name.size() - 4) != ".txt") continue;
        // Each shipped stage must build, survive a dump and rebuild unchanged, and raise neither
        // range messages nor dead ends.
        auto stageRecord = Build(ReadText(folder + "/" + name));
        ExpectRoundTrip(*stageRecord, name);
        const std::vector<std::string> outside = OutOfEditorRange(*stageRecord);
        EXPECT_TRUE(outside.empty()) << name << ": " << outside[0];
        const std::vector<std::string> deadEnds = DeadEndViews(*stageRecord);
        EXPECT_TRUE(deadEnds.empty()) << name << ": " << deadEnds[0];
        ++built;
    }
    if (d) closedir(d);
    EXPECT_GE(built, 1);

    std::string catalogueText = ReadText(std::string(MILTVAN_SOURCE_DIR) + "/data/catalogue.txt");
    std::unique_ptr<StageCatalogue> c(new StageCatalogue());
    std::string why;
    EXPECT_TRUE(CatalogueFromText(catalogueText, c.get(), &why)) << why;
    EXPECT_GE(c->areaCount, 1);
    // StageFlatIndex(0, 0, 0) is 0 when stageCard[0] names regular stage 0 of area 0.
    EXPECT_GE(c->stageCard[0], 1) << "regular stage 0 of area 0 exists";
}

TEST_F(StageTextTest, CatalogueText) {
    std::unique_ptr<StageCatalogue> c(new StageCatalogue());
    std::string why;
    ASSERT_TRUE(
        CatalogueFromText("# areas and stages\nareas 2\n"
                          "regular 0 0 card=1 backdrop=0\n"
                          "regular 0 1 card=2 backdrop=3\n"
                          "hidden 1 9 card=11\n",
                          c.get(), &why))
        << why;
    EXPECT_EQ(c->areaCount, 2);
    // From these calls, the first argument is 0 for regular stages and 2 for hidden ones, followed
    // by the area and the stage.
    EXPECT_EQ(c->stageCard[StageFlatIndex(0, 0, 1)], 2);
    EXPECT_EQ(c->stageBackdrop[StageFlatIndex(0, 0, 1)], 3);
    EXPECT_EQ(c->stageCard[StageFlatIndex(2, 1, 9)], 11);
    // A stage the text does not list keeps card 0.
    EXPECT_EQ(c->stageCard[StageFlatIndex(0, 0, 2)], 0);

    std::unique_ptr<StageCatalogue> back(new StageCatalogue());
    // Writing the catalogue out and reading it back must give identical bytes.
    ASSERT_TRUE(CatalogueFromText(CatalogueToText(*c), back.get(), &why)) << why;
    EXPECT_EQ(std::memcmp(c.get(), back.get(), sizeof(StageCatalogue)), 0);

    struct Case {
        const char* text;
        const char* error;
    };
    // Every error starts with "line N:". A stage line before the areas line fails, as do
    // out-of-range areas, stages, cards or backdrops, a repeated stage and an unknown keyword.
    const Case cases[] = {
        {"regular 0 0 card=1\n", "line 1: the areas line is missing"},
        {"areas 1\nregular 0 0\n", "line 2: a stage needs card=1..11"},
        {"areas 1\nregular 0 10 card=1\n", "line 2: regular needs AREA"},
        {"areas 1\nregular 100 0 card=1\n", "line 2: regular needs AREA"},
        {"areas 1\nhidden 0 0 card=12\n", "line 2: bad 'card=12'"},
        {"areas 1\nhidden 0 0 card=1 backdrop=4\n", "line 2: bad 'backdrop=4'"},
        {"areas 1\nregular 0 0 card=1\nregular 0 0 card=2\n", "line 3: this stage is listed twice"},
        {"areas 1\nsecret 0 0 card=1\n", "line 2: unknown line 'secret'"},
        {"areas 101\n", "line 1: areas needs 0 to 100"},
    };
    for (const Case& k : cases) {
        // The same catalogue object is reused for every case. Only the result and the message are
        // checked, not what a failed parse left in it.
        EXPECT_FALSE(CatalogueFromText(k.text, c.get(), &why)) << k.text;
        EXPECT_EQ(why.rfind(k.error, 0), 0u) << k.text << " gave: " << why;
    }
}

}  // namespace
