// Tests of the file chooser's rules: filters, listing, path handling, the default extension, and
// what the player's keys do (where a held key may lead, where a save may go).
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kit/chooser_logic.h"
#include "kit/kit.h"
#include "tests/support.h"

namespace {

// Each case gives a name, a pattern and whether MatchesFilter must accept it. A pattern may join
// several globs with ';', with or without a space after it, and an empty pattern matches nothing.
// The glob has to reach the end of the name, so "stage.mtvn.bak" fails "*.mtvn", and the
// comparison ignores case.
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
    // The name and the pattern go into the failure message, so a broken case can be told from the
    // others in the table.
    for (const Case& c : cases)
        EXPECT_EQ(MatchesFilter(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

// WithDefaultExtension adds the extension only when the last path component has none. A leading
// dot on the extension is dropped, and a name ending in a dot counts as having none, so "stage."
// becomes "stage.mtvn". A dot in a folder name, as in "/home/a.b/stage", does not count. A name
// that only starts with a dot, like ".hidden", still gets one. An empty name or an empty extension
// is returned unchanged.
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

// NormalizePath drops doubled slashes, "." parts and a trailing slash, lets ".." remove the part
// before it, and never climbs above the root. ResolvePath joins a relative path onto the base
// before normalising, so "../x.mtvn" from "/games/miltvan" lands in "/games". An absolute path
// ignores the base.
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

// Each test gets a fresh temporary folder holding two visible folders and a hidden one. It also
// holds five empty files that mix letter case, extensions, a name without a dot and a hidden file.
// ResetGame runs first so that no game state is left over from an earlier test.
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
    // ASSERT_NE in a void helper returns only from Touch, so a failed create is reported but SetUp
    // carries on with the remaining files.
    void Touch(const std::string& name) {
        std::FILE* f = std::fopen((root_ + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // Folders get a leading "[" so that one vector comparison checks both the order of the entries
    // and which of them are folders.
    static std::vector<std::string> Names(const std::vector<ChooserEntry>& entries) {
        std::vector<std::string> out;
        for (const ChooserEntry& e : entries) out.push_back((e.folder ? "[" : "") + e.name);
        return out;
    }
    TempDir dir_;
    std::string root_;
};

// The expected listing puts ".." first, then the folders, then the files, each group sorted
// without regard to case ("art" before "Stages", "A.MTVN" before "b.mtvn"). Folders are listed
// whatever the filter, while hidden entries like ".cache" and ".hidden.mtvn" are left out even
// when they match.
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
    // A folder that cannot be read returns false and also empties the vector, which still held the
    // previous listing.
    EXPECT_FALSE(ListFolder(root_ + "/missing", "*.*", &entries));
    EXPECT_TRUE(entries.empty());
}

// An empty proposal starts in the game's folder, and an existing folder is taken whole with an
// empty name. A relative name resolves against the game's folder. A path whose folder is gone
// falls back to the game's folder but keeps the file name.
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
    // The directory is recorded before the splits so the test can check afterwards that the paths
    // were resolved without a chdir.
    const std::string before = CurrentDirectory();
    for (const Case& c : cases) {
        std::string folder, name;
        SplitProposal(c.proposed, root_, &folder, &name);
        EXPECT_EQ(folder, c.folder) << c.proposed;
        EXPECT_EQ(name, c.name) << c.proposed;
    }
    EXPECT_EQ(CurrentDirectory(), before) << "the chooser never changes the current directory";
}

// Each check is true only for its own kind of entry, and a path that does not exist is not a file.
TEST_F(ChooserFolderTest, FilesAndFoldersAreTold) {
    EXPECT_TRUE(IsFolder(root_ + "/Stages"));
    EXPECT_FALSE(IsFile(root_ + "/Stages"));
    EXPECT_TRUE(IsFile(root_ + "/b.mtvn"));
    EXPECT_FALSE(IsFolder(root_ + "/b.mtvn"));
    EXPECT_FALSE(IsFile(root_ + "/none.mtvn"));
}

// Builds a save chooser with one filter, selected by index 0, and the default extension "mtvn". A
// name, when given, is joined onto the folder to form the proposed path.
ChooserState SaveChooser(const std::string& folder, const std::string& name = "") {
    return ChooserState(ChooserMode::Save, {{"stage {*.mtvn}", "*.mtvn"}}, 0, "mtvn",
                        name.empty() ? folder : folder + "/" + name, "/");
}

// Backspace held to clear the name repeats; only a fresh press on an empty name climbs, so a
// held key stops at the empty name in the folder in view.
TEST_F(ChooserFolderTest, HeldBackspaceClearsTheNameAndStaysInTheFolder) {
    const std::string deep = root_ + "/Stages";
    ChooserState s = SaveChooser(deep, "ab");
    // A false second argument is a fresh press, and it removes one character of "ab".
    s.Key(ChooserKey::Backspace, false);
    EXPECT_EQ(s.name, "a");
    // The repeats remove the last "a", and every later repeat does nothing, because repeats never
    // leave the folder.
    for (int i = 0; i < 100; ++i) s.Key(ChooserKey::Backspace, true);
    EXPECT_EQ(s.name, "");
    EXPECT_EQ(s.folder, deep);
    s.Key(ChooserKey::Backspace, false);
    EXPECT_EQ(s.folder, root_) << "a fresh press goes up one folder";
    // Root_ still has parent folders, yet the repeats keep the view there.
    for (int i = 0; i < 100; ++i) s.Key(ChooserKey::Backspace, true);
    EXPECT_EQ(s.folder, root_);

    // "Ω" takes more than one byte in UTF-8, so a backspace that removed single bytes would leave
    // a stump behind.
    s.Type("Ω");
    s.Key(ChooserKey::Backspace, true);
    EXPECT_EQ(s.name, "") << "a whole character goes, not a byte of it";
}

// A save goes only into the folder the chooser shows: a name that points elsewhere shows that
// folder first, and only the next Enter there saves.
TEST_F(ChooserFolderTest, SaveGoesOnlyIntoTheFolderInView) {
    struct Case {
        std::string typed;
        std::string shownAfter;  // the folder in view after the first Enter
        ChooserState::Step first;
        std::string savedAs;  // after a second Enter, when the first only showed the folder
    };
    const std::string stages = root_ + "/Stages";
    // "new" gets the default extension and is chosen at once, in the folder in view. "../new" and
    // the absolute art path only move the view, and the second Enter saves there. "../b.mtvn"
    // names a file made in SetUp, so its second Enter asks before overwriting. "missing/x" points
    // into a folder that does not exist, so the view stays and a message explains why.
    const std::vector<Case> cases = {
        {"new", stages, ChooserState::Step::Chosen, ""},
        {"../new", root_, ChooserState::Step::Stay, root_ + "/new.mtvn"},
        {root_ + "/art/x.mtvn", root_ + "/art", ChooserState::Step::Stay, root_ + "/art/x.mtvn"},
        {"../b.mtvn", root_, ChooserState::Step::Stay, root_ + "/b.mtvn"},
        {"missing/x", stages, ChooserState::Step::Stay, ""},
    };
    for (const Case& c : cases) {
        ChooserState s = SaveChooser(stages);
        s.Type(c.typed);
        EXPECT_EQ(s.Activate(), c.first) << c.typed;
        EXPECT_EQ(s.folder, c.shownAfter) << c.typed;
        if (c.first == ChooserState::Step::Chosen) {
            EXPECT_EQ(s.chosen, stages + "/new.mtvn");
        } else if (c.savedAs.empty()) {
            EXPECT_FALSE(s.message.empty()) << c.typed << ": the player is told why";
            EXPECT_EQ(s.chosen, "");
        } else {
            EXPECT_EQ(s.chosen, "") << c.typed;
            // The chosen path is already set when the step is AskOverwrite, so it is checked
            // before the step is compared.
            const ChooserState::Step second = s.Activate();
            EXPECT_EQ(s.chosen, c.savedAs) << c.typed;
            EXPECT_EQ(second, IsFile(c.savedAs) ? ChooserState::Step::AskOverwrite
                                                : ChooserState::Step::Chosen)
                << c.typed;
        }
    }
}

}  // namespace
