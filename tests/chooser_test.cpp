// Tests of the file chooser's rules: filters, listing, path handling and the default extension.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kit/chooser_logic.h"
#include "kit/kit.h"
#include "tests/support.h"

namespace {

TEST(ChooserLogic, FiltersMatchByPatternWithoutCase) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    const Case cases[] = {
        {"stage.mtvn", "*.mtvn", true},
        {"STAGE.MTVN", "*.mtvn", true},
        {"stage.mtvn.bak", "*.mtvn", false},
        {"stage.txt", "*.mtvn", false},
        {"mtvn", "*.mtvn", false},
        {"notes", "*.*", true},  // "all files" includes names without a dot
        {"a.b", "*.*", true},
        {"a.txt", "*.mtvn;*.txt", true},
        {"a.txt", "*.mtvn; *.txt", true},
        {"a.png", "*.mtvn;*.txt", false},
        {"a.mtvn", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesFilter(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST(ChooserLogic, DefaultExtensionOnlyWhenTheNameHasNone) {
    struct Case {
        const char* name;
        const char* extension;
        const char* result;
    };
    const Case cases[] = {
        {"stage", "mtvn", "stage.mtvn"},
        {"stage", ".mtvn", "stage.mtvn"},
        {"stage.mtvn", "mtvn", "stage.mtvn"},
        {"stage.txt", "mtvn", "stage.txt"},
        {"stage.", "mtvn", "stage.mtvn"},
        {".hidden", "mtvn", ".hidden.mtvn"},
        {"/home/a.b/stage", "mtvn", "/home/a.b/stage.mtvn"},
        {"stage", "", "stage"},
        {"", "mtvn", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithDefaultExtension(c.name, c.extension), c.result) << c.name;
}

TEST(ChooserLogic, PathsAreAbsoluteAndNormalised) {
    EXPECT_EQ(NormalizePath("/a//b/./c/"), "/a/b/c");
    EXPECT_EQ(NormalizePath("/a/b/../c"), "/a/c");
    EXPECT_EQ(NormalizePath("/.."), "/");
    EXPECT_EQ(ResolvePath("/games/miltvan", "stages/one.mtvn"), "/games/miltvan/stages/one.mtvn");
    EXPECT_EQ(ResolvePath("/games/miltvan", "../x.mtvn"), "/games/x.mtvn");
    EXPECT_EQ(ResolvePath("/games/miltvan", "/tmp/y.mtvn"), "/tmp/y.mtvn");
    EXPECT_EQ(ParentFolder("/games/miltvan"), "/games");
    EXPECT_EQ(ParentFolder("/games"), "/");
    EXPECT_EQ(ParentFolder("/"), "/");
}

class ChooserFolderTest : public ::testing::Test {
   protected:
    void SetUp() override {
        ResetGame();
        root_ = dir_.path();
        mkdir((root_ + "/Stages").c_str(), 0755);
        mkdir((root_ + "/art").c_str(), 0755);
        mkdir((root_ + "/.cache").c_str(), 0755);
        for (const char* f : {"b.mtvn", "A.MTVN", "c.txt", "notes", ".hidden.mtvn"}) Touch(f);
    }
    void Touch(const std::string& name) {
        std::FILE* f = std::fopen((root_ + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    static std::vector<std::string> Names(const std::vector<ChooserEntry>& entries) {
        std::vector<std::string> out;
        for (const ChooserEntry& e : entries) out.push_back((e.folder ? "[" : "") + e.name);
        return out;
    }
    TempDir dir_;
    std::string root_;
};

TEST_F(ChooserFolderTest, ListsParentFoldersThenMatchingFiles) {
    std::vector<ChooserEntry> entries;
    ASSERT_TRUE(ListFolder(root_, "*.mtvn", &entries));
    EXPECT_EQ(Names(entries),
              (std::vector<std::string>{"[..", "[art", "[Stages", "A.MTVN", "b.mtvn"}));
    ASSERT_TRUE(ListFolder(root_, "*.*", &entries));
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"[..", "[art", "[Stages", "A.MTVN",
                                                        "b.mtvn", "c.txt", "notes"}));
    ASSERT_TRUE(ListFolder("/", "*.mtvn", &entries));
    ASSERT_FALSE(entries.empty());
    EXPECT_NE(entries[0].name, "..") << "the root has no parent entry";
    EXPECT_FALSE(ListFolder(root_ + "/missing", "*.*", &entries));
    EXPECT_TRUE(entries.empty());
}

TEST_F(ChooserFolderTest, ProposalSplitsIntoFolderAndName) {
    struct Case {
        std::string proposed;
        std::string folder;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"", root_, ""},                                              // start where the game is
        {root_ + "/Stages/new.mtvn", root_ + "/Stages", "new.mtvn"},  // the last path again
        {root_ + "/Stages", root_ + "/Stages", ""},                   // a folder
        {"b.mtvn", root_, "b.mtvn"},                                  // relative to the game
        {"/no/such/folder/x.mtvn", root_, "x.mtvn"},                  // gone: keep the name
    };
    const std::string before = CurrentDirectory();
    for (const Case& c : cases) {
        std::string folder, name;
        SplitProposal(c.proposed, root_, &folder, &name);
        EXPECT_EQ(folder, c.folder) << c.proposed;
        EXPECT_EQ(name, c.name) << c.proposed;
    }
    EXPECT_EQ(CurrentDirectory(), before) << "the chooser never changes the current directory";
}

TEST_F(ChooserFolderTest, FilesAndFoldersAreTold) {
    EXPECT_TRUE(IsFolder(root_ + "/Stages"));
    EXPECT_FALSE(IsFile(root_ + "/Stages"));
    EXPECT_TRUE(IsFile(root_ + "/b.mtvn"));
    EXPECT_FALSE(IsFolder(root_ + "/b.mtvn"));
    EXPECT_FALSE(IsFile(root_ + "/none.mtvn"));
}

}  // namespace
