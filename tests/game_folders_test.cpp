// The command line, where the data is found, where the player's files go (the built game folder
// against an installed or read-only one), the save record carried over once, and XDG_DATA_HOME.
// SPDX-License-Identifier: MIT
#include "app/game_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/shell.h"
#include "base/system_files.h"
#include "kit/fake/fake_kit.h"
#include "kit/folders.h"
#include "kit/kit.h"
#include "play/replay.h"
#include "stage/stage_record.h"
#include "tests/support.h"

namespace fs = std::filesystem;

namespace {

// ---- the command line ----

TEST(CommandLineTest, OptionsAndWrongArguments) {
    using A = CommandLine::Action;
    struct Case {
        std::vector<const char*> args;
        A action;
        int fullScreen;
        const char* data;
        const char* errorNames;  // what the one-line error must name (Fail only)
    };
    const Case cases[] = {
        {{}, A::Run, -1, "", ""},
        {{"--help"}, A::Help, -1, "", ""},
        {{"-h"}, A::Help, -1, "", ""},
        {{"--version"}, A::Version, -1, "", ""},
        {{"--version", "--help"}, A::Help, -1, "", ""},
        {{"--windowed"}, A::Run, 0, "", ""},
        {{"--fullscreen"}, A::Run, 1, "", ""},
        {{"--fullscreen", "--windowed"}, A::Run, 0, "", ""},
        {{"--windowed", "--fullscreen"}, A::Run, 1, "", ""},
        {{"--data", "/srv/miltvan"}, A::Run, -1, "/srv/miltvan", ""},
        {{"--data=my data"}, A::Run, -1, "my data", ""},
        {{"--data", "./-odd", "--windowed"}, A::Run, 0, "./-odd", ""},
        {{"--data", "a", "--data", "b"}, A::Run, -1, "b", ""},
        {{"--data"}, A::Fail, -1, "", "--data"},
        {{"--data="}, A::Fail, -1, "", "--data"},
        {{"--data", ""}, A::Fail, -1, "", "--data"},
        {{"--data", "--windowed"}, A::Fail, -1, "", "--data"},
        {{"--window"}, A::Fail, -1, "", "'--window'"},
        {{"-x"}, A::Fail, -1, "", "'-x'"},
        {{"--help", "--nope"}, A::Fail, -1, "", "'--nope'"},
        {{"stage.mtvn"}, A::Fail, -1, "", "'stage.mtvn'"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"miltvan"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string shown;
        for (const char* a : c.args) shown += std::string(" [") + a + "]";
        SCOPED_TRACE("miltvan" + shown);
        const CommandLine line = ParseCommandLine(int(argv.size()), argv.data());
        EXPECT_EQ(line.action, c.action);
        if (c.action == A::Fail) {
            EXPECT_NE(line.error.find(c.errorNames), std::string::npos) << line.error;
            EXPECT_EQ(line.error.rfind("miltvan: ", 0), 0u) << line.error;
            EXPECT_NE(line.error.find("--help"), std::string::npos) << line.error;
            EXPECT_EQ(line.error.find('\n'), std::string::npos) << line.error;
            continue;
        }
        EXPECT_EQ(line.fullScreen, c.fullScreen);
        EXPECT_EQ(line.dataFolder, c.data);
    }
}

TEST(CommandLineTest, HelpNamesEveryOptionAndVersionIsOneLine) {
    const std::string help = kCommandLineHelp;
    EXPECT_EQ(help.rfind("usage: miltvan", 0), 0u);
    for (const char* option : {"--help", "--version", "--windowed", "--fullscreen", "--data DIR"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    EXPECT_EQ(VersionLine(), std::string("miltvan ") + kGameVersion);
}

// ---- the folders ----

void WriteFile(const std::string& path, const void* data, size_t size) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), std::streamsize(size));
}

void WriteText(const std::string& path, const std::string& text) {
    WriteFile(path, text.data(), text.size());
}

SaveRecord ReadSave(const std::string& path) {
    SaveRecord r{};
    HostFile file;
    EXPECT_TRUE(ReadHostFile(path, sizeof r, &file)) << path << ": " << file.problem;
    EXPECT_EQ(file.bytes.size(), sizeof r) << path;
    if (file.bytes.size() == sizeof r) std::memcpy(&r, file.bytes.data(), sizeof r);
    return r;
}

SaveRecord SaveWithScore(int score) {
    SaveRecord r{};
    r.unlocked[0] = 1;
    r.totalScore = score;
    return r;
}

bool Writable(const std::string&) { return true; }
bool NothingWritable(const std::string&) { return false; }
// The System folder alone read-only, as a package might leave it.
bool SystemReadOnly(const std::string& folder) {
    return folder.size() < 7 || folder.compare(folder.size() - 7, 7, "/System") != 0;
}

// A temporary folder as the current directory, with the player's folder and the chooser's
// proposal put back afterwards.
class GameFoldersTest : public ::testing::Test {
   protected:
    TempDir dir;
    std::string root;
    void SetUp() override {
        ResetGame();
        dir.Enter();
        root = dir.path();
        SetPlayerFolder("");
    }
    void TearDown() override {
        SetPlayerFolder("");
        stageDialog = StageDialogState();
        // A read-only folder left behind would keep the temporary folder from being removed.
        std::error_code ec;
        for (auto& e : fs::recursive_directory_iterator(root, ec))
            if (e.is_directory(ec)) fs::permissions(e.path(), fs::perms::owner_all, ec);
        dir.Leave();
    }

    // A built game folder (the program beside image/ and System/), an installed one
    // (P/bin/miltvan with P/share/miltvan) and a bare folder with no data.
    void MakeBuiltGame(const std::string& at) {
        WriteText(at + "/System/SystemFile.mtvn", "");
        fs::create_directories(at + "/image");
    }
    // In the folders this build installs to (P/bin and P/share/miltvan unless told otherwise).
    std::string MakeInstalled(const std::string& prefix) {
        fs::create_directories(prefix + "/" + BuiltInstallLayout().programs);
        MakeBuiltGame(InstalledData(prefix));
        return prefix + "/" + BuiltInstallLayout().programs;
    }
    static std::string InstalledData(const std::string& prefix) {
        return prefix + "/" + BuiltInstallLayout().data;
    }
};

// The layouts a build may install: its own default and Debian's games folders. The tests name
// theirs, whichever the build was made with.
const InstallLayout kPlainLayout{"bin", "libexec/miltvan", "share/miltvan"};
const InstallLayout kGamesLayout{"games", "lib/games/miltvan", "share/games/miltvan"};

TEST(InstallLayoutTest, ProgramsAndTheHeadlessPlayerFindTheDataAndEachOther) {
    struct Case {
        const char* name;
        const InstallLayout& layout;
        std::string programFolder, data, helpers;
    };
    const Case cases[] = {
        {"a program, plain", kPlainLayout, "/p/bin", "/p/share/miltvan", "/p/libexec/miltvan"},
        {"the headless player, plain", kPlainLayout, "/p/libexec/miltvan", "/p/share/miltvan", ""},
        {"a program, games", kGamesLayout, "/usr/games", "/usr/share/games/miltvan",
         "/usr/lib/games/miltvan"},
        {"the headless player, games", kGamesLayout, "/usr/lib/games/miltvan",
         "/usr/share/games/miltvan", ""},
        {"a program under a scratch root", kGamesLayout, "/tmp/root/usr/games/",
         "/tmp/root/usr/share/games/miltvan", "/tmp/root/usr/lib/games/miltvan"},
        {"a prefix at the root", kGamesLayout, "/games", "/share/games/miltvan",
         "/lib/games/miltvan"},
        {"a program moved elsewhere, one folder up", kGamesLayout, "/opt/x/y",
         "/opt/x/share/games/miltvan", "/opt/x/lib/games/miltvan"},
        {"deeper program folders", InstallLayout{"a/b", "a/b", "d"}, "/p/a/b", "/p/d", "/p/a/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InstalledDataFolder(c.programFolder, c.layout), c.data);
        if (!c.helpers.empty()) {
            EXPECT_EQ(InstalledHelperFolder(c.programFolder, c.layout), c.helpers);
        }
    }
}

TEST_F(GameFoldersTest, TheDataFolderIsTheOptionTheProgramsFolderOrTheInstalledOne) {
    MakeBuiltGame(root + "/build/game");
    const std::string installedBin = MakeInstalled(root + "/usr");
    fs::create_directories(root + "/empty/bin");
    fs::create_directories(root + "/work/data/image");  // an image folder alone is data too
    WriteText(root + "/packed/image.pack", "");
    fs::create_directories(root + "/work/nodata");
    struct Case {
        const char* name;
        std::string option, start, program;
        std::string folder;  // empty: none found
        bool installed;
        const char* problemNames;
    };
    const Case cases[] = {
        {"the built game folder", "", "/", root + "/build/game", root + "/build/game", false, ""},
        {"an installed game", "", "/", installedBin, InstalledData(root + "/usr"), true, ""},
        {"--data, relative to where it started", "data", root + "/work", installedBin,
         root + "/work/data", false, ""},
        {"--data over the program's own data", root + "/packed", "/", root + "/build/game",
         root + "/packed", false, ""},
        {"--data with .. in it", "../build/game", root + "/work", installedBin,
         root + "/build/game", false, ""},
        {"--data without data", "nodata", root + "/work", installedBin, "", false, "no game data"},
        {"--data that is no folder", "missing", root + "/work", installedBin, "", false,
         "--data missing: no such folder"},
        {"no data anywhere", "", "/", root + "/empty/bin", "", false, "--data DIR"},
        {"a program folder unknown", "", "/", "", "", false, "--data DIR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DataFolderChoice got = FindDataFolder(c.option, c.start, c.program);
        EXPECT_EQ(got.folder, c.folder);
        EXPECT_EQ(got.installed, c.installed);
        if (c.folder.empty()) {
            EXPECT_NE(got.problem.find(c.problemNames), std::string::npos) << got.problem;
        } else {
            EXPECT_EQ(got.problem, "");
        }
    }
}

TEST_F(GameFoldersTest, ThePlayersFilesLeaveOnlyAnInstalledOrReadOnlyDataFolder) {
    MakeBuiltGame(root + "/game");
    DataFolderChoice built{root + "/game", false, ""};
    DataFolderChoice installed{root + "/game", true, ""};
    EXPECT_FALSE(KeepsPlayerFilesApart(built, Writable));
    EXPECT_TRUE(KeepsPlayerFilesApart(built, NothingWritable));
    EXPECT_TRUE(KeepsPlayerFilesApart(built, SystemReadOnly));
    // Even where the game could write (root, or a prefix in the home folder).
    EXPECT_TRUE(KeepsPlayerFilesApart(installed, Writable));
    // A data folder without System: only the folder itself counts.
    fs::remove_all(root + "/game/System");
    EXPECT_FALSE(KeepsPlayerFilesApart(built, SystemReadOnly));
}

// The real check, on a folder made read-only. Root writes into such folders all the same, so as
// root only the injected checks above stand for it.
TEST_F(GameFoldersTest, AFolderMadeReadOnlyIsNotWritable) {
    MakeBuiltGame(root + "/game");
    const DataFolderChoice built{root + "/game", false, ""};
    EXPECT_FALSE(KeepsPlayerFilesApart(built));
    if (geteuid() == 0) GTEST_SKIP() << "running as root, who may write into read-only folders";
    ASSERT_EQ(chmod((root + "/game/System").c_str(), 0555), 0);
    EXPECT_TRUE(KeepsPlayerFilesApart(built));
    ASSERT_EQ(chmod((root + "/game/System").c_str(), 0755), 0);
    ASSERT_EQ(chmod((root + "/game").c_str(), 0555), 0);
    EXPECT_TRUE(KeepsPlayerFilesApart(built));
}

TEST_F(GameFoldersTest, TheXdgDataHomeOrTheHomesLocalShare) {
    const std::string home = root + "/home/alice";
    fs::create_directories(home);
    const std::string local = home + "/.local/share/miltvan";
    struct Case {
        const char* xdg;
        std::string home;
        std::string folder;
    };
    const Case cases[] = {
        {"/data/alice", home, "/data/alice/miltvan"},
        {"/data/alice/", home, "/data/alice/miltvan"},
        {nullptr, home, local},
        {"", home, local},
        {nullptr, home + "/", local},
        // A relative XDG_DATA_HOME is invalid and ignored.
        {"data", home, local},
        {"./data", home, local},
        {"/data/alice", "", "/data/alice/miltvan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + c.home);
        EXPECT_EQ(XdgPlayerFolder(c.xdg, c.home.empty() ? nullptr : c.home.c_str()), c.folder);
    }
    // Without a usable HOME (relative, or not there) the account's own home is asked for; a
    // missing home is never made.
    for (const char* unusable : {"relative", "/nonexistent/alice"}) {
        SCOPED_TRACE(unusable);
        const std::string fromAccount = XdgPlayerFolder(nullptr, unusable);
        EXPECT_EQ(fromAccount.find("alice"), std::string::npos) << fromAccount;
        if (!fromAccount.empty()) {
            EXPECT_EQ(fromAccount.front(), '/');
        }
    }
}

TEST_F(GameFoldersTest, AnInstalledGameSavesInThePlayersFolderAndCarriesTheOldSaveOverOnce) {
    const std::string bin = MakeInstalled(root + "/usr");
    const std::string data = InstalledData(root + "/usr");
    StageCatalogue shipped{};
    shipped.areaCount = 7;
    WriteFile(data + "/System/SystemFile.mtvn", &shipped, sizeof shipped);
    const SaveRecord old = SaveWithScore(123);
    WriteFile(data + "/System/Systems.mtvn", &old, sizeof old);
    const std::string xdg = root + "/xdg";
    FolderInputs in;
    in.startFolder = root;
    in.programFolder = bin;
    in.xdgDataHome = xdg.c_str();
    in.home = "/nonexistent";
    in.writable = Writable;  // as root might find it: an installed game keeps apart all the same

    std::string problem;
    ASSERT_TRUE(SetUpGameFolders(in, &problem)) << problem;
    const std::string player = xdg + "/miltvan";
    EXPECT_EQ(CurrentDirectory(), data);
    EXPECT_EQ(PlayerFolder(), player);
    EXPECT_EQ(SaveRecordPath(), player + "/Systems.mtvn");
    EXPECT_EQ(ReadSave(player + "/Systems.mtvn").totalScore, 123);
    EXPECT_TRUE(fs::is_directory(player + "/stages"));
    EXPECT_EQ(stageDialog.path, player + "/stages");
    std::string chosen;
    EXPECT_EQ(ChooseStageFile(ChooserMode::Open, &chosen), 0);
    ASSERT_EQ(fake::K().chooserCalls.size(), 1u);
    EXPECT_EQ(fake::K().chooserCalls[0].proposed, player + "/stages")
        << "the chooser opens in the player's stages folder, not the read-only data";
    struct stat st;
    ASSERT_EQ(stat(player.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the XDG rules ask for a private folder";

    // The game reads the carried record, the catalogue from the data folder, and saves at the
    // end into the player's folder only.
    ASSERT_EQ(StartUp(), 0);
    EXPECT_EQ(save.totalScore, 123);
    EXPECT_EQ(catalogue.areaCount, 7);
    save.totalScore = 456;
    EXPECT_EQ(EndProgram(), 0);
    EXPECT_EQ(ReadSave(player + "/Systems.mtvn").totalScore, 456);
    EXPECT_EQ(ReadSave(data + "/System/Systems.mtvn").totalScore, 123) << "copied, never moved";

    // The next start finds the player's own record and leaves it be.
    ResetGame();
    ASSERT_TRUE(SetUpGameFolders(in, &problem)) << problem;
    EXPECT_EQ(ReadSave(player + "/Systems.mtvn").totalScore, 456);
    ASSERT_EQ(StartUp(), 0);
    EXPECT_EQ(save.totalScore, 456);
    EXPECT_EQ(fs::exists(data + "/System/Systems.mtvn"), true);
}

TEST_F(GameFoldersTest, WhatIsAlreadyInThePlayersFolderIsNeverReplacedByTheOldSave) {
    MakeInstalled(root + "/usr");
    const std::string data = InstalledData(root + "/usr");
    const SaveRecord old = SaveWithScore(123);
    WriteFile(data + "/System/Systems.mtvn", &old, sizeof old);
    const std::string player = root + "/xdg/miltvan";
    SetPlayerFolder(player);
    struct Case {
        const char* name;
        std::function<void()> make;
        bool copied;
    };
    const Case cases[] = {
        {"nothing yet", [] {}, true},
        {"a save of its own", [&] { WriteText(player + "/Systems.mtvn", "mine"); }, false},
        {"an empty save", [&] { WriteText(player + "/Systems.mtvn", ""); }, false},
        {"a folder in its place", [&] { fs::create_directories(player + "/Systems.mtvn"); }, false},
        {"a dangling link",
         [&] {
             fs::create_directories(player);
             fs::create_symlink(root + "/nowhere", player + "/Systems.mtvn");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root + "/xdg");
        c.make();
        EXPECT_EQ(CarryOverSaveRecord(data), c.copied);
        if (c.copied) {
            EXPECT_EQ(ReadSave(player + "/Systems.mtvn").totalScore, 123);
        }
    }
    // No old save: nothing to carry, and no folder made for it.
    fs::remove_all(root + "/xdg");
    fs::remove(data + "/System/Systems.mtvn");
    EXPECT_FALSE(CarryOverSaveRecord(data));
    EXPECT_FALSE(fs::exists(player));
}

TEST_F(GameFoldersTest, TheBuiltGameFolderKeepsEverythingBesideSystem) {
    const std::string game = root + "/build/game";
    MakeBuiltGame(game);
    const SaveRecord old = SaveWithScore(77);
    WriteFile(game + "/System/Systems.mtvn", &old, sizeof old);
    FolderInputs in;
    in.startFolder = root;
    in.programFolder = game;
    const std::string xdg = root + "/xdg";
    in.xdgDataHome = xdg.c_str();
    in.writable = Writable;
    std::string problem;
    ASSERT_TRUE(SetUpGameFolders(in, &problem)) << problem;
    EXPECT_EQ(CurrentDirectory(), game);
    EXPECT_EQ(PlayerFolder(), "");
    EXPECT_EQ(SaveRecordPath(), "System/Systems.mtvn");
    EXPECT_EQ(stageDialog.path, "") << "the chooser starts in the game folder as ever";
    ASSERT_EQ(StartUp(), 0);
    EXPECT_EQ(save.totalScore, 77);
    save.totalScore = 78;
    EXPECT_EQ(EndProgram(), 0);
    EXPECT_EQ(ReadSave(game + "/System/Systems.mtvn").totalScore, 78);
    EXPECT_FALSE(fs::exists(xdg)) << "nothing is made in the player's data home";
}

TEST_F(GameFoldersTest, AReadOnlyDataFolderSendsThePlayersFilesHome) {
    const std::string game = root + "/game";
    MakeBuiltGame(game);
    FolderInputs in;
    in.startFolder = root;
    in.programFolder = game;
    in.xdgDataHome = "relative/ignored";
    const std::string home = root + "/home";
    fs::create_directories(home);
    in.home = home.c_str();
    in.writable = NothingWritable;  // root would pass a real chmod; the rule is the same
    std::string problem;
    ASSERT_TRUE(SetUpGameFolders(in, &problem)) << problem;
    EXPECT_EQ(PlayerFolder(), home + "/.local/share/miltvan");
    EXPECT_TRUE(fs::is_directory(home + "/.local/share/miltvan/stages"));
}

TEST_F(GameFoldersTest, NoDataFolderChangesNothing) {
    fs::create_directories(root + "/bin");
    FolderInputs in;
    in.startFolder = root;
    in.programFolder = root + "/bin";
    in.xdgDataHome = "/nonexistent";
    std::string problem;
    EXPECT_FALSE(SetUpGameFolders(in, &problem));
    EXPECT_NE(problem.find(root + "/bin"), std::string::npos) << problem;
    EXPECT_EQ(CurrentDirectory(), root);
    EXPECT_EQ(PlayerFolder(), "");
}

// The command line's window mode holds for the run; the stored choice is written back as it was.
TEST_F(GameFoldersTest, TheCommandLinesWindowModeIsForThisRunOnly) {
    struct Case {
        int stored, thisRun, windowed;
    };
    for (const Case& c : {Case{1, 0, 1}, Case{0, 1, 0}, Case{1, -1, 0}, Case{0, -1, 1}}) {
        SCOPED_TRACE(std::to_string(c.stored) + " " + std::to_string(c.thisRun));
        ResetGame();
        mkdir("System", 0755);
        SaveRecord r = SaveWithScore(1);
        r.fullScreen = c.stored;
        WriteFile("System/Systems.mtvn", &r, sizeof r);
        shell.fullScreenThisRun = c.thisRun;
        ASSERT_EQ(StartUp(), 0);
        EXPECT_EQ(fake::K().windowed, c.windowed);
        EXPECT_EQ(EndProgram(), 0);
        EXPECT_EQ(ReadSave("System/Systems.mtvn").fullScreen, c.stored);
    }
}

// Whatever the player already keeps where the save record goes is read when it is a save, never
// fails the start or the end, and is not replaced by the old record from the data folder.
TEST_F(GameFoldersTest, SomethingAlreadyAtTheSaveRecordsPlaceNeitherStopsNorIsOverwritten) {
    const std::string bin = MakeInstalled(root + "/usr");
    const std::string data = InstalledData(root + "/usr");
    const SaveRecord old = SaveWithScore(123);
    WriteFile(data + "/System/Systems.mtvn", &old, sizeof old);
    const std::string xdg = root + "/xdg", player = xdg + "/miltvan";
    const std::string savePath = player + "/Systems.mtvn";
    const std::string elsewhere = root + "/synced/Systems.mtvn";
    struct Case {
        const char* name;
        std::function<void()> make;
        int readScore;    // the score the game starts with (0: a fresh record)
        bool saveIsFile;  // after the end: a save record at its place, or the folder as it was
        int keptScore;    // the score at the link's target afterwards (-1: no target)
    };
    const Case cases[] = {
        {"a folder in its place", [&] { fs::create_directories(savePath + "/photos"); }, 0, false,
         -1},
        // The link leads nowhere: the end's save takes the link's place.
        {"a dangling link",
         [&] {
             fs::create_directories(player);
             fs::create_symlink(root + "/nowhere/Systems.mtvn", savePath);
         },
         0, true, -1},
        // A save kept elsewhere through a link is read and saved through it; the link stays.
        {"a link to a save elsewhere",
         [&] {
             const SaveRecord mine = SaveWithScore(55);
             WriteFile(elsewhere, &mine, sizeof mine);
             fs::create_directories(player);
             fs::create_symlink(elsewhere, savePath);
         },
         55, true, 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(xdg);
        fs::remove_all(root + "/synced");
        c.make();
        ResetGame();
        FolderInputs in;
        in.startFolder = root;
        in.programFolder = bin;
        in.xdgDataHome = xdg.c_str();
        in.writable = Writable;
        std::string problem;
        ASSERT_TRUE(SetUpGameFolders(in, &problem)) << problem;
        ASSERT_EQ(StartUp(), 0);
        EXPECT_EQ(save.totalScore, c.readScore) << "the old record is not carried over onto it";
        EXPECT_EQ(save.unlocked[0], 1) << "a fresh record gets the first-run unlocks";
        save.totalScore += 1;
        EXPECT_EQ(EndProgram(), 0);
        if (c.saveIsFile) {
            EXPECT_EQ(ReadSave(savePath).totalScore, c.readScore + 1);
        } else {
            EXPECT_TRUE(fs::is_directory(savePath + "/photos")) << "the folder stays as it was";
        }
        if (c.keptScore >= 0) {
            EXPECT_TRUE(fs::is_symlink(savePath));
            EXPECT_EQ(ReadSave(elsewhere).totalScore, c.keptScore);
        }
        EXPECT_EQ(ReadSave(data + "/System/Systems.mtvn").totalScore, 123);
    }
}

}  // namespace
