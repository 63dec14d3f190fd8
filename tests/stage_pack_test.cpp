// Stage packs: pack.txt, names, zips from the zip program and from Python's zipfile, folders,
// and every refusal the reader owes a stranger's file.
// SPDX-License-Identifier: MIT
#include "stage/stage_pack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kit/host_files.h"
#include "tests/support.h"

namespace {

// The smallest stage text used here. Its legend gives block type 20, which the Python pack case
// checks in the built record.
const char kStage[] = "clear all\nlegend a 20 bullet block\ngrid 0 0\n|aaaaa|\n";

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// True only when the command exits with 0. Paths are not quoted here, so callers wrap them in
// single quotes.
bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

struct TextCase {
    const char* what;
    std::string text;
    // Matched as a substring of the reason the parser gives, not as the whole reason.
    const char* reason;  // part of the refusal; nullptr when the text reads
};

// The five lines every pack needs, with no area yet. Cases add areas and stages after them, so its
// lines are 1 to 5.
const std::string kHead = "pack 1\nid p\ntitle T\nauthor A\nversion 1\n";

TEST(PackTextTest, ReadsOrRefusesEachCase) {
    const TextCase cases[] = {
        {"smallest", kHead + "area A\nstage a.txt\n", nullptr},
        {"everything",
         "# a comment\n\npack 1\nid my-pack.2\ntitle 森の道\nauthor Mika\nversion 1.2b\n"
         "description Ten stages.\nopen all\narea One\nstage a.txt par=40\n"
         "stage s/b.mtvn\narea Two\nstage c.txt\n",
         nullptr},
        {"byte-order mark and CRLF",
         "\xEF\xBB\xBF"
         "pack 1\r\nid p\r\ntitle T\r\nauthor A\r\n"
         "version 1\r\narea A\r\nstage a.txt par=9\r\n",
         nullptr},
        {"no pack line", "id p\n", "the first line must be"},
        {"empty", "", "no \"pack 1\" line"},
        {"newer format", "pack 2\n", "newer than this game reads"},
        {"no title", "pack 1\nid p\nauthor A\nversion 1\narea A\nstage a.txt\n", "no \"title\""},
        {"no area", kHead, "no \"area\" line"},
        {"empty area", kHead + "area A\narea B\nstage a.txt\n", "area \"A\" has no stage"},
        {"stage first", kHead + "stage a.txt\n", "before the first \"area\""},
        {"bad id", "pack 1\nid -x\n", "the id is"},
        {"id with a space", "pack 1\nid a b\n", "the id is"},
        {"title twice", kHead + "title U\n", "line 6: \"title\" given twice"},
        {"control character", "pack 1\ntitle a\x01z\n", "plain text"},
        {"not UTF-8", "pack 1\nauthor \xff\xfe\n", "plain text"},
        {"title too long", "pack 1\ntitle " + std::string(65, 'x') + "\n", "1 to 64 bytes"},
        {"open", kHead + "open sometimes\n", "one-by-one or all"},
        {"par zero", kHead + "area A\nstage a.txt par=0\n", "par=SECONDS"},
        {"par too large", kHead + "area A\nstage a.txt par=3601\n", "par=SECONDS"},
        {"extra word", kHead + "area A\nstage a.txt fast\n", "par=SECONDS"},
        {"stage twice", kHead + "area A\nstage a.txt\narea B\nstage a.txt\n",
         "listed twice (also line 7)"},
        {"stage out of the pack", kHead + "area A\nstage ../a.txt\n", "leads out of the pack"},
        {"unknown word", kHead + "colour red\n", "unknown word \"colour\""},
        {"eleven stages",
         kHead + "area A\n" +
             [] {
                 std::string s;
                 for (int i = 0; i < 11; ++i) s += "stage " + std::to_string(i) + ".txt\n";
                 return s;
             }(),
         "more than 10 stages in one area"},
    };
    for (const TextCase& c : cases) {
        PackInfo info;
        std::string why;
        const bool ok = ParsePackText(c.text, &info, &why);
        // A case without a reason must read, and on failure the parser's reason is printed.
        if (!c.reason) {
            EXPECT_TRUE(ok) << c.what << ": " << why;
            continue;
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

// Reads a full pack, checks some fields, then writes it back out with PackText. It compares the
// written forms, not the written text against the input, so comments, blank lines and spacing need
// not survive.
TEST(PackTextTest, WrittenTextReadsBackTheSame) {
    PackInfo info;
    std::string why;
    ASSERT_TRUE(
        ParsePackText("pack 1\nid x\ntitle 森 T\nauthor A B\nversion 2\ndescription d e\n"
                      "open all\narea One\nstage a.txt par=12\nstage b/c.mtvn\n",
                      &info, &why))
        << why;
    // A title keeps the space inside it, since a value is the rest of its line.
    EXPECT_EQ(info.title, "森 T");
    EXPECT_TRUE(info.openAll);
    ASSERT_EQ(info.areas.size(), 1u);
    EXPECT_EQ(info.areas[0].stages[0].par, 12);
    EXPECT_EQ(info.areas[0].stages[1].file, "b/c.mtvn");
    PackInfo again;
    ASSERT_TRUE(ParsePackText(PackText(info), &again, &why)) << why;
    EXPECT_EQ(PackText(again), PackText(info));
}

// An empty result means the name is good; otherwise the result is the reason. "top/" passes as a
// folder entry. Nine folder levels above the file are refused as too deep.
TEST(PackNameTest, RefusesPathsThatLeaveThePack) {
    const struct {
        std::string name;
        const char* reason;  // nullptr: a good name
    } cases[] = {
        {"a.txt", nullptr},
        {"top/a.txt", nullptr},
        {"top/", nullptr},
        {"森/ステージ.txt", nullptr},
        {"../a.txt", "leads out"},
        {"a/../../b", "leads out"},
        {"/etc/passwd", "absolute"},
        {"C:/x.txt", "drive letter"},
        {"a\\b.txt", "backslash"},
        {"a//b", "empty part"},
        {"./a", "\".\" part"},
        {"a\xff.txt", "not plain UTF-8"},
        {"a\nb", "not plain UTF-8"},
        {"", "empty file name"},
        {std::string(256, 'a'), "longer than 255"},
        {"1/2/3/4/5/6/7/8/9/a.txt", "nested too deep"},
    };
    for (const auto& c : cases) {
        const std::string problem = PackNameProblem(c.name);
        if (!c.reason)
            EXPECT_EQ(problem, "") << c.name;
        else
            EXPECT_NE(problem.find(c.reason), std::string::npos) << c.name << ": " << problem;
    }
}

// Unlike the other fixtures, these tests never enter the temporary folder: Path joins every name
// onto it.
class StagePackFilesTest : public ::testing::Test {
   protected:
    TempDir dir;
    std::string Path(const std::string& name) const { return dir.path() + "/" + name; }
    // An ASSERT in this helper only returns from the helper. The test goes on, but the failure is
    // still recorded.
    void MakeFolderPack(const std::string& folder, const std::string& packText) {
        ASSERT_EQ(mkdir(Path(folder).c_str(), 0755), 0);
        WriteFile(Path(folder + "/pack.txt"), packText);
        WriteFile(Path(folder + "/one.txt"), kStage);
        WriteFile(Path(folder + "/two.txt"), kStage);
    }
};

// Names exactly the two stages MakeFolderPack writes.
const char kPackText[] =
    "pack 1\nid t\ntitle Test\nauthor Me\nversion 1\narea A\nstage one.txt\nstage two.txt\n";

TEST_F(StagePackFilesTest, ZipsFromPythonAreReadOrRefusedWithTheirReason) {
    // A script writes every zip case into the temporary folder, so python3 must be on the path.
    ASSERT_TRUE(Shell("python3 " MILTVAN_SOURCE_DIR "/tests/packs/make_packs.py " + dir.path()));
    // The refusals name the reader's limits: 512 entries, 4 MB for one file and 64 MB unpacked in
    // all. Zips whose only pack.txt is missing or not at one top folder are refused alike. Each
    // failure must give its file and cause.
    const struct {
        const char* file;
        const char* reason;  // nullptr: the pack reads
    } cases[] = {
        {"good.zip", nullptr},
        {"stored.zip", nullptr},
        {"dotdot.zip", "\"..\" leads out of the pack"},
        {"absolute.zip", "an absolute path"},
        {"link.zip", "link.txt: a link"},
        {"fifo.zip", "pipe: not a plain file"},
        {"duplicate.zip", "\"one.txt\" is in the pack twice"},
        {"case.zip", "differ only in case"},
        {"many.zip", "more than 512 entries"},
        {"bomb.zip", "zeros.txt: larger than 4 MB"},
        {"lyingbomb.zip", "zeros.txt"},
        {"bombs.zip", "more than 64 MB unpacked"},
        {"encrypted.zip", "encrypted"},
        {"notutf8.zip", "not plain UTF-8"},
        {"notzip.zip", "not a zip"},
        {"missing.zip", "two.txt: named in pack.txt but not in the pack"},
        {"badstage.zip", "two.txt: line 1"},
        {"badtext.zip", "pack.txt line 1: format version 9"},
        {"nopack.zip", "no pack.txt"},
        {"twotops.zip", "no pack.txt"},
    };
    for (const auto& c : cases) {
        PackInfo info;
        std::string why;
        const bool ok = ReadStagePack(Path(c.file), &info, &why);
        // Both good zips, stored and compressed, must give the same pack: title, two stages, a par
        // of 30 on the first and a built record for the second.
        if (!c.reason) {
            ASSERT_TRUE(ok) << c.file << ": " << why;
            EXPECT_EQ(info.title, "From Python");
            ASSERT_EQ(info.StageCount(), 2);
            EXPECT_EQ(info.areas[0].stages[0].par, 30);
            ASSERT_TRUE(info.areas[0].stages[1].record);
            EXPECT_EQ(info.areas[0].stages[1].record->blockType[0], 20);
            continue;
        }
        EXPECT_FALSE(ok) << c.file;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.file << ": " << why;
    }
}

// What makers on Windows and Macs send: everything in one top folder, pack.txt with a
// byte-order mark and CRLF, a stage already built, the Mac archiver's litter beside it.
TEST_F(StagePackFilesTest, ZipFromTheZipProgramWithOneTopFolder) {
    // The folder name has a space in it. The pack lists one stage as text and one as an already
    // built .mtvn under sub/.
    MakeFolderPack("My Pack",
                   "\xEF\xBB\xBFpack 1\r\nid t\r\ntitle Test\r\nauthor Me\r\nversion 1\r\n"
                   "area A\r\nstage one.txt\r\nstage sub/built.mtvn par=20\r\n");
    ASSERT_EQ(mkdir(Path("My Pack/sub").c_str(), 0755), 0);
    std::string why;
    PackInfo built;
    // Builds a real stage record in memory from texts, so its raw bytes can stand as a built stage
    // file.
    ASSERT_TRUE(PackFromFiles({{"pack.txt", kPackText}, {"one.txt", kStage}, {"two.txt", kStage}},
                              &built, &why))
        << why;
    const StageRecord& one = *built.areas[0].stages[0].record;
    WriteFile(Path("My Pack/sub/built.mtvn"),
              std::string(reinterpret_cast<const char*>(&one), sizeof one));
    ASSERT_EQ(mkdir(Path("__MACOSX").c_str(), 0755), 0);
    WriteFile(Path("__MACOSX/._pack.txt"), "litter");
    // The single quotes keep the space in "My Pack" intact for the shell.
    ASSERT_TRUE(Shell("cd '" + dir.path() + "' && zip -qr pack.zip 'My Pack' __MACOSX"));
    PackInfo info;
    ASSERT_TRUE(ReadStagePack(Path("pack.zip"), &info, &why)) << why;
    ASSERT_EQ(info.StageCount(), 2);
    EXPECT_EQ(info.areas[0].stages[1].par, 20);
    // An equal check sum shows the built record was loaded byte for byte, not rebuilt.
    EXPECT_EQ(info.areas[0].stages[1].record->checkSum, one.checkSum);
    // The same folder read as a folder pack.
    PackInfo folder;
    ASSERT_TRUE(ReadStagePack(Path("My Pack"), &folder, &why)) << why;
    // The folder and the zip made from it must give the same pack text.
    EXPECT_EQ(PackText(folder), PackText(info));
}

TEST_F(StagePackFilesTest, LinksAreRefusedInZipsAndFolders) {
    MakeFolderPack("p", kPackText);
    // The link points outside the pack. Both the folder reader and the zip reader, with -y storing
    // the link as a link, must refuse and name it.
    ASSERT_EQ(symlink("/etc/passwd", Path("p/secret.txt").c_str()), 0);
    std::string why;
    PackInfo info;
    EXPECT_FALSE(ReadStagePack(Path("p"), &info, &why));
    EXPECT_NE(why.find("secret.txt: a link"), std::string::npos) << why;
    ASSERT_TRUE(Shell("cd '" + dir.path() + "/p' && zip -qry ../linked.zip ."));
    EXPECT_FALSE(ReadStagePack(Path("linked.zip"), &info, &why));
    EXPECT_NE(why.find("secret.txt: a link"), std::string::npos) << why;
}

TEST_F(StagePackFilesTest, AStageWhoseCheckSumFailsIsRefused) {
    PackInfo built;
    std::string why;
    // PackFromFiles takes name and bytes pairs directly, with no disk involved.
    ASSERT_TRUE(PackFromFiles({{"pack.txt", kPackText}, {"one.txt", kStage}, {"two.txt", kStage}},
                              &built, &why))
        << why;
    StageRecord bad = *built.areas[0].stages[0].record;
    // Adding one to the stored sum is enough to break the check while the rest of the record stays
    // valid.
    bad.checkSum += 1;
    const std::string packText =
        "pack 1\nid t\ntitle T\nauthor A\nversion 1\narea A\nstage one.mtvn\n";
    PackInfo info;
    EXPECT_FALSE(
        PackFromFiles({{"pack.txt", packText},
                       {"one.mtvn", std::string(reinterpret_cast<const char*>(&bad), sizeof bad)}},
                      &info, &why));
    EXPECT_NE(why.find("one.mtvn: the check sum does not hold"), std::string::npos) << why;
    // A file too short for a record is refused with its size, here 5 bytes.
    EXPECT_FALSE(PackFromFiles({{"pack.txt", packText}, {"one.mtvn", "short"}}, &info, &why));
    EXPECT_NE(why.find("one.mtvn: the file is 5 bytes"), std::string::npos) << why;
}

}  // namespace

namespace {

// The tool as a stage maker runs it: a folder of two stage texts, new, build, check and info.
TEST_F(StagePackFilesTest, ToolMakesAPackFromAFolderOfStages) {
    ASSERT_EQ(mkdir(Path("mine").c_str(), 0755), 0);
    WriteFile(Path("mine/first.txt"), kStage);
    WriteFile(Path("mine/second.txt"), kStage);
    // The tool's path comes from the build. Each step checks only its exit status; output is
    // thrown away.
    const std::string tool = MILTVAN_TOOL;
    // "new" writes a pack.txt into the folder, taking the id from the folder name and listing the
    // stage texts found there.
    ASSERT_TRUE(Shell(tool + " stagepack new '" + Path("mine") + "' >/dev/null"));
    std::string why;
    PackInfo info;
    HostFile text;
    ASSERT_TRUE(ReadHostFile(Path("mine/pack.txt"), kPackMaxTextBytes, &text));
    ASSERT_TRUE(ParsePackText(std::string(text.bytes.begin(), text.bytes.end()), &info, &why))
        << why;
    EXPECT_EQ(info.id, "mine");
    ASSERT_EQ(info.StageCount(), 2);
    EXPECT_EQ(info.areas[0].stages[0].file, "first.txt");
    // A second new keeps the maker's pack.txt.
    EXPECT_FALSE(Shell(tool + " stagepack new '" + Path("mine") + "' 2>/dev/null"));

    ASSERT_TRUE(Shell(tool + " stagepack build '" + Path("mine") + "' -o '" + Path("mine.zip") +
                      "' >/dev/null"));
    // What "build" writes must read back in the game's own reader.
    ASSERT_TRUE(ReadStagePack(Path("mine.zip"), &info, &why)) << why;
    EXPECT_TRUE(Shell(tool + " stagepack check '" + Path("mine.zip") + "' >/dev/null"));
    EXPECT_TRUE(Shell(tool + " stagepack info '" + Path("mine.zip") + "' >/dev/null"));

    // A bad stage: build refuses and writes nothing; check and info exit 1 with the reason.
    WriteFile(Path("mine/second.txt"), "clear sometimes\n");
    EXPECT_FALSE(Shell(tool + " stagepack build '" + Path("mine") + "' -o '" + Path("bad.zip") +
                       "' 2>/dev/null"));
    // A failed build must leave no output file behind.
    EXPECT_NE(access(Path("bad.zip").c_str(), F_OK), 0);
    // A zip holding the bad stage is made by hand, since build refuses to make one.
    ASSERT_TRUE(
        Shell("cd '" + Path("mine") + "' && zip -q ../bad.zip pack.txt first.txt second.txt"));
    // Given one good and one bad pack, "check" fails overall. Its error output must name only the
    // bad pack, with the game's full reason chain.
    EXPECT_FALSE(Shell(tool + " stagepack check '" + Path("mine.zip") + "' '" + Path("bad.zip") +
                       "' 2>'" + Path("err.txt") + "' >/dev/null"));
    HostFile err;
    ASSERT_TRUE(ReadHostFile(Path("err.txt"), 4096, &err));
    const std::string said(err.bytes.begin(), err.bytes.end());
    EXPECT_NE(said.find("bad.zip: the game skips this pack: second.txt: line 1"), std::string::npos)
        << said;
    EXPECT_EQ(said.find("mine.zip"), std::string::npos) << said;
    // "info" also exits with failure on a bad pack.
    EXPECT_FALSE(Shell(tool + " stagepack info '" + Path("bad.zip") + "' 2>/dev/null >/dev/null"));
}

}  // namespace
