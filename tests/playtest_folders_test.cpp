// Where miltvan-playtest finds the game's data, checked on its headless twin (the same lookup,
// no display): copies of it in built, installed and bare layouts, with and without --data.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/folders.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;

const std::string kHeadless = std::string(MILTVAN_GAME_DIR) + "/miltvan-playtest-headless";
const std::string kStage = std::string(MILTVAN_GAME_DIR) + "/System/0001.mtvn";
const std::string kCatalogue = std::string(MILTVAN_GAME_DIR) + "/System/SystemFile.mtvn";
const std::string kReplay = std::string(MILTVAN_SOURCE_DIR) + "/tests/replays/0001-arrow-keys.mtvr";

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything below the folder as "path size" lines, to tell that nothing was written there.
std::string Listing(const std::string& folder) {
    std::string out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        out += e.path().string() + " " +
               (e.is_regular_file() ? std::to_string(e.file_size()) : std::string("-")) + "\n";
    return out;
}

TEST(PlaytestFolders, TheDataIsFoundAsTheGameFindsItOrTheReasonIsOneLine) {
    if (!fs::exists(kHeadless)) GTEST_SKIP() << "miltvan-playtest-headless is not built";
    TempDir dir;
    dir.Enter();
    const std::string root = dir.path();
    // A data folder as the game needs it: the catalogue (the pictures are not read headless).
    auto makeData = [](const std::string& folder) {
        fs::create_directories(folder + "/System");
        fs::copy_file(kCatalogue, folder + "/System/SystemFile.mtvn");
    };
    // An installation in the folders this build installs to (usr/bin and usr/share/miltvan
    // unless told otherwise).
    const InstallLayout& layout = BuiltInstallLayout();
    const std::string installedPrograms = "usr/" + layout.programs;
    const std::string installedData = "usr/" + layout.data;
    makeData(installedData);
    makeData("build/game");
    makeData("start/mydata");
    fs::create_directories("start/empty");
    fs::create_directories("bare/bin");
    const std::string dataBefore = Listing(installedData);

    struct Case {
        const char* what;
        std::string program;  // the folder the player is copied to
        const char* data;     // --data, or nullptr
        int status;
        std::string says;  // on the standard output for 0, else on the standard error
    };
    const Case cases[] = {
        {"installed", installedPrograms, nullptr, 0, "cleared="},
        {"the built game folder", "build/game", nullptr, 0, "cleared="},
        {"--data, relative to where it started", "bare/bin", "mydata", 0, "cleared="},
        {"--data over the installed data", installedPrograms, "mydata", 0, "cleared="},
        {"--data without the game's data", installedPrograms, "empty", 1,
         "miltvan-playtest: --data empty: no game data there"},
        {"--data that is no folder", installedPrograms, "missing", 1,
         "--data missing: no such folder"},
        {"no data anywhere", "bare/bin", nullptr, 1, layout.data + "; start it with --data DIR"},
        {"--data without its folder", installedPrograms, "--headless", 2, "usage:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string program = root + "/" + c.program + "/miltvan-playtest-headless";
        if (!fs::exists(program)) {
            fs::create_directories(root + "/" + c.program);
            ASSERT_TRUE(fs::copy_file(kHeadless, program));
            fs::permissions(program, fs::perms::owner_all);
        }
        std::string command = "cd start && XDG_DATA_HOME='" + root + "/xdg' HOME='" + root +
                              "/home' '" + program + "' '" + kStage + "' --replay '" + kReplay +
                              "'";
        if (c.data) command += std::string(" --data ") + c.data;
        command += " >../out.txt 2>../err.txt";
        const int status = std::system(command.c_str());
        const std::string out = FileText("out.txt"), err = FileText("err.txt");
        ASSERT_TRUE(WIFEXITED(status)) << err;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << err;
        if (c.status == 0) {
            EXPECT_EQ(out.rfind(c.says, 0), 0u) << out;
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find(c.says), std::string::npos) << err;
            EXPECT_EQ(out, "");
            if (c.status == 1) {
                EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
            }
        }
    }
    // The playtest reads the player's save record but never writes: no player's folder is made
    // and the installed data is as it was.
    EXPECT_FALSE(fs::exists(root + "/xdg"));
    EXPECT_FALSE(fs::exists(root + "/home"));
    EXPECT_EQ(Listing(installedData), dataBefore);
    dir.Leave();
}

}  // namespace
