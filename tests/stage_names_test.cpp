// Stage names: the names file read as untrusted input, the catalogue text's name lines that make
// it, the shipped names, and the stage select showing the chosen card's name.
// SPDX-License-Identifier: MIT
#include "front/stage_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/shell.h"
#include "base/assets.h"
#include "base/scene.h"
#include "base/system_files.h"
#include "front/front_state.h"
#include "front/scenes.h"
#include "kit/fake/fake_kit.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/enter_play.h"
#include "play/play_state.h"
#include "stage/stage_record.h"
#include "stage/stage_text.h"
#include "tests/support.h"
#include "tools/common/system_texts.h"

namespace {

std::string Header() { return std::string(kStageNamesHeader) + "\n"; }

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Parsing fills one entry for every flat stage slot (kStageFlatCount), not one per line, so a slot
// the file does not name stays with empty strings. The stage number's first digit is the first
// StageFlatIndex argument, the next two are the second, and the last is the third. So "2312" reads
// as 2, 31, 2.
TEST(StageNames, AGoodFileNamesItsStagesAndNoOthers) {
    std::vector<StageName> names;
    // This text mixes a CRLF ending, a blank line and an LF ending. All three must be accepted on
    // one read.
    ASSERT_TRUE(ParseStageNames(Header() + "0000\t家\tThe House\r\n\n2312\t王冠\tCrown\n", &names));
    ASSERT_EQ(names.size(), size_t(kStageFlatCount));
    EXPECT_EQ(names[0].jp, "家");
    EXPECT_EQ(names[0].en, "The House") << "a CR before the line's end is not part of the name";
    EXPECT_EQ(names[size_t(StageFlatIndex(2, 31, 2))].en, "Crown");
    // Slot 1 is not named in the text. Its empty Japanese name is how callers see "no name", since
    // a named stage can never have an empty one (see the "empty Japanese" case below).
    EXPECT_TRUE(names[1].jp.empty());
}

// One broken rule anywhere rejects the whole file. There are no partial results.
TEST(StageNames, AnythingButAWholeGoodFileGivesNoNames) {
    // One byte past the longest name the parser takes.
    const std::string longName(kStageNameMaxBytes + 1, 'a');
    struct Case {
        const char* what;
        std::string text;
    };
    // Each case breaks one rule on an otherwise good line. The NUL case builds its string with an
    // explicit length of 11 so the embedded NUL is kept; a C-string constructor would stop at it.
    // The last case is nothing but blank lines, which are allowed, so only its total size can
    // refuse it.
    const Case cases[] = {
        {"empty", ""},
        {"no header", "0000\tA\tB\n"},
        {"another format", "miltvan stage names 2\n0000\tA\tB\n"},
        {"one name only", Header() + "0000\tA\n"},
        {"no stage", Header() + "\tA\tB\n"},
        {"kind 1", Header() + "1000\tA\tB\n"},
        {"kind 3", Header() + "3000\tA\tB\n"},
        {"five digits", Header() + "00000\tA\tB\n"},
        {"a letter in the number", Header() + "00a0\tA\tB\n"},
        {"named twice", Header() + "0000\tA\tB\n0000\tC\tD\n"},
        {"empty Japanese", Header() + "0000\t\tB\n"},
        {"empty English", Header() + "0000\tA\t\n"},
        {"too long", Header() + "0000\t" + longName + "\tB\n"},
        {"a third tab", Header() + "0000\tA\tB\tC\n"},
        {"a control character", Header() + "0000\tA\x01\tB\n"},
        {"DEL", Header() + "0000\tA\x7f\tB\n"},
        {"a lone continuation byte", Header() + "0000\t\x80\tB\n"},
        {"a sequence cut at the end", Header() + "0000\tA\tB\xe5\x95"},
        {"an overlong form", Header() + "0000\t\xe0\x80\xaf\tB\n"},
        {"a surrogate", Header() + "0000\t\xed\xa0\x80\tB\n"},
        {"past U+10FFFF", Header() + "0000\t\xf4\x90\x80\x80\tB\n"},
        {"a byte no UTF-8 uses", Header() + "0000\t\xff\tB\n"},
        {"NUL", Header() + std::string("0000\tA\0B\tC\n", 11)},
        {"larger than any names file", Header() + std::string(size_t(kStageNamesMaxBytes), '\n')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The output starts with three entries so the check below proves a refusal clears it,
        // rather than leaving the caller's earlier contents.
        std::vector<StageName> names(3);
        EXPECT_FALSE(ParseStageNames(c.text, &names));
        EXPECT_TRUE(names.empty());
    }
}

// The builder takes only lines whose first word is exactly "#name", even after leading spaces or a
// tab. It splits each at the bar, trims both sides and writes the header and then one
// tab-separated line per name, in catalogue order. Plain comments, "#names" and catalogue lines
// such as "areas" are skipped.
TEST(StageNames, CatalogueNameLinesMakeTheFileAndBadOnesSayWhere) {
    std::string out, why;
    ASSERT_TRUE(StageNamesFromCatalogueText(
        "areas 1\nregular 0 0 card=1\n#name 0000 ちいさな家 | The Little House\n"
        "# a comment\n#names are not name lines\n  #name\t2005  裏 |  Back  \n",
        &out, &why))
        << why;
    // The line "  #name\t2005  裏 |  Back  " becomes "2005\t裏\tBack": the spaces around each part
    // are trimmed.
    EXPECT_EQ(out, Header() + "0000\tちいさな家\tThe Little House\n2005\t裏\tBack\n");
    std::vector<StageName> names;
    EXPECT_TRUE(ParseStageNames(out, &names)) << "what the builder writes, the game reads";

    // In order: no bar, empty English, a first digit the names file refuses, a stage named twice,
    // and no stage number.
    const char* bad[] = {
        "#name 0000 no bar\n", "#name 0000 A | \n",
        "#name 9000 A | B\n",  "#name 0000 A | B\n#name 0000 C | D\n",
        "#name A | B\n",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(StageNamesFromCatalogueText(std::string("areas 1\n") + text, &out, &why));
        // An rfind at position 0 is a prefix test, so every refusal must begin by naming the line
        // it stopped at.
        EXPECT_EQ(why.rfind("line ", 0), 0u) << why;
    }
}

TEST(StageNames, EveryCataloguedStageHasANameAndTheBuiltFileReadsBack) {
    // The real catalogue from the source tree. The same text must read both as a catalogue (where
    // name lines are comments) and as the names source.
    const std::string text = ReadAll(std::string(MILTVAN_SOURCE_DIR) + "/data/catalogue.txt");
    StageCatalogue catalogueRead{};
    std::string why, namesText;
    ASSERT_TRUE(CatalogueFromText(text, &catalogueRead, &why)) << "name lines are comments";
    ASSERT_TRUE(StageNamesFromCatalogueText(text, &namesText, &why)) << why;
    std::vector<StageName> names;
    ASSERT_TRUE(ParseStageNames(namesText, &names));
    int named = 0;
    for (int flat = 0; flat < kStageFlatCount; ++flat) {
        // A stage is listed when its card is positive. Listed and named must match both ways: a
        // listed stage without a name fails, and so does a name for an unlisted stage.
        const bool listed = catalogueRead.stageCard[flat] > 0;
        EXPECT_EQ(listed, !names[size_t(flat)].jp.empty()) << "stage " << flat;
        named += listed ? 1 : 0;
    }
    // Without this, a catalogue with no stages and an empty names file would pass the loop above.
    EXPECT_GT(named, 0);
    // The names file in the game folder must equal byte for byte what the builder makes from
    // today's catalogue, so a stale built file fails here.
    EXPECT_EQ(ReadAll(std::string(MILTVAN_GAME_DIR) + "/System/StageNames.txt"), namesText)
        << "the build writes the names the catalogue text gives";
}

// Each test runs inside a fresh temporary folder with a System subfolder, from a reset game. The
// names file is written and read as "System/StageNames.txt" relative to that folder.
class StageNamesFile : public ::testing::Test {
   protected:
    TempDir dir;
    void SetUp() override {
        ResetGame();
        dir.Enter();
        mkdir("System", 0755);
    }
    void TearDown() override { dir.Leave(); }
};

TEST_F(StageNamesFile, AMissingDamagedOrStrangeFileLeavesNoNames) {
    ReadStageNames();
    EXPECT_EQ(StageNameOf(0, 0, 0), nullptr) << "no file";

    // The names are read once and then remembered (see the next test), so the state is reset
    // before each new file. Otherwise the earlier result would be reused.
    stageNames = StageNamesState();
    std::ofstream("System/StageNames.txt", std::ios::binary) << Header() << "0000\tA\t\xff\n";
    ReadStageNames();
    EXPECT_EQ(StageNameOf(0, 0, 0), nullptr) << "a damaged file";

    stageNames = StageNamesState();
    std::remove("System/StageNames.txt");
    // A folder where the file should be must also leave the names empty rather than fail the read.
    mkdir("System/StageNames.txt", 0755);
    ReadStageNames();
    EXPECT_EQ(StageNameOf(0, 0, 0), nullptr) << "a folder of that name";
}

TEST_F(StageNamesFile, AGoodFileIsReadOnceAndAsksAreRangeChecked) {
    std::ofstream("System/StageNames.txt", std::ios::binary) << Header() << "0013\t虹\tRainbow\n";
    // The file is removed between the two reads. The second read and the lookup still find the
    // name, because reading happens only on the first call.
    ReadStageNames();
    std::remove("System/StageNames.txt");
    ReadStageNames();
    const StageName* name = StageNameOf(0, 1, 3);
    ASSERT_NE(name, nullptr) << "read once, at the first look";
    EXPECT_EQ(name->en, "Rainbow");
    // {0,1,4} and {2,1,3} are in range but unnamed. Each of the others puts one coordinate outside
    // the table, negative or too large. All must give nullptr rather than index past the names.
    const int asks[][3] = {{0, 1, 4},  {2, 1, 3},  {0, -1, 3}, {0, 100, 0},
                           {0, 1, 10}, {0, 1, -1}, {5, 0, 0},  {-3, 0, 0}};
    for (const auto& a : asks) EXPECT_EQ(StageNameOf(a[0], a[1], a[2]), nullptr);
}

TEST_F(StageNamesFile, TheStageSelectNamesTheChosenCardOfEachRow) {
    // Pretended assets let the scene draw into the fake kit's draw list, which the lambda below
    // reads.
    fake::K().pretendAssets = true;
    LoadAssets();
    std::ofstream("System/StageNames.txt", std::ios::binary)
        << Header() << "0000\t家\tThe House\n0001\t虹\tRainbow\n2000\t蝶\tButterfly\n";
    catalogue.areaCount = 1;
    // Three stages are catalogued and unlocked, and the file names all three. Row 0 holds the
    // first two and row 2 holds the third.
    for (int flat : {StageFlatIndex(0, 0, 0), StageFlatIndex(0, 0, 1), StageFlatIndex(2, 0, 0)}) {
        catalogue.stageCard[flat] = 1;
        save.unlocked[flat] = 1;
    }
    SceneId = kSceneStageSelect;
    // Keeps only the text draws that are one of the six names, in the order they were drawn.
    auto texts = [] {
        std::vector<std::string> seen;
        // The names among the select's other words (records, medals).
        const std::vector<std::string> names = {"家",      "The House", "虹",
                                                "Rainbow", "蝶",        "Butterfly"};
        for (const auto& d : fake::K().draws)
            if (d.kind == fake::DrawKind::Text &&
                std::find(names.begin(), names.end(), d.text) != names.end())
                seen.push_back(d.text);
        return seen;
    };
    fake::K().draws.clear();
    RunStageSelect();
    // Row 0's chosen card is its first stage, so "Rainbow" for the second card is never drawn.
    // Each row shows its Japanese name before its English one.
    EXPECT_EQ(texts(), (std::vector<std::string>{"家", "The House", "蝶", "Butterfly"}));

    // A locked stage shows no name, whatever the file says.
    save.unlocked[StageFlatIndex(2, 0, 0)] = 0;
    fake::K().draws.clear();
    RunStageSelect();
    EXPECT_EQ(texts(), (std::vector<std::string>{"家", "The House"}));
}

// Expected results for entering one stage of area 1 from the stage select.
struct NamedStart {
    int stageNo;
    const char* title;
    // Compared with every text draw the fake kit holds after the first pass once the stage is
    // ready.
    std::vector<std::string> introTexts;  // what play writes once it has faded in
};

TEST_F(StageNamesFile, TheChosenStagesNameGoesToTheWindowTitleAndTheIntroPages) {
    const NamedStart cases[] = {
        // The very first stage opens with the intro pages, its name above them.
        {0, "ミルトヴァン Ver1.0.1 エリア1 ステージ1 「家」 The House", {"家", "The House"}},
        // Any other stage has no intro pages; the title still names it.
        {1, "ミルトヴァン Ver1.0.1 エリア1 ステージ2 「虹」 Rainbow", {}},
        // A stage the file does not name keeps the plain title.
        {2, "ミルトヴァン Ver1.0.1 エリア1 ステージ3", {}},
    };
    for (const NamedStart& c : cases) {
        SCOPED_TRACE(c.title);
        // A full reset per case, so each run starts from a fresh scene, names state and draw list.
        ResetGame();
        fake::K().pretendAssets = true;
        LoadAssets();
        std::ofstream("System/StageNames.txt", std::ios::binary)
            << Header() << "0000\t家\tThe House\n0001\t虹\tRainbow\n";
        const StageRecord empty{};
        // Stages 0 to 2 each get an empty record file. This is enough for entering play to load
        // them, whatever the names say. The file name "000" plus the stage number only fits
        // single-digit stages.
        for (int s = 0; s < 3; ++s) {
            const int flat = StageFlatIndex(0, 0, s);
            catalogue.stageCard[flat] = 1;
            save.unlocked[flat] = 1;
            std::ofstream("System/000" + std::to_string(s) + ".mtvn", std::ios::binary)
                .write(reinterpret_cast<const char*>(&empty), sizeof empty);
        }
        catalogue.areaCount = 1;
        // Row 1 on screen is area 1's row of stages. Its scroll is set to where the chosen card
        // sits, 350 per card: stage 2 gives -700.
        front.selectRow = 1;
        front.rowSelection[1] = c.stageNo;
        front.rowScroll[1] = -350 * c.stageNo;
        front.selectStep = 1;
        SceneId = kSceneStageSelect;
        // Enter is held for one select pass and then released, so the select sees exactly one
        // press.
        KeyHold[kKeyEnter] = 1;
        RunStageSelect();
        KeyHold[kKeyEnter] = 0;
        bool endNow = false;
        // Both waits are bounded (60 and 100 passes), so a scene that never changes fails the test
        // instead of hanging it.
        for (int pass = 0; pass < 60 && SceneId == kSceneStageSelect; ++pass)
            ASSERT_TRUE(LoopPass(&endNow));
        ASSERT_EQ(SceneId, kScenePlay);
        EXPECT_EQ(fake::K().windowTitle, c.title);
        for (int pass = 0; pass < 100 && stageRun.stageReady == 0; ++pass)
            ASSERT_TRUE(LoopPass(&endNow));
        ASSERT_EQ(stageRun.stageReady, 1);
        // One more pass after the stage is ready, so the intro pages, if any, have been drawn.
        ASSERT_TRUE(LoopPass(&endNow));
        std::vector<std::string> seen;
        for (const auto& d : fake::K().draws)
            if (d.kind == fake::DrawKind::Text) seen.push_back(d.text);
        EXPECT_EQ(seen, c.introTexts);
    }
}

}  // namespace
