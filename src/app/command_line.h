// The program's command line: the few options a player or a launcher passes to miltvan.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

struct CommandLine {
    enum class Action { Run, Help, Version, Fail };
    Action action = Action::Run;
    // -1: the window mode stored in the save record; 0 windowed, 1 full screen for this run.
    int fullScreen = -1;
    std::string dataFolder;  // --data as given; empty: found beside the program or installed
    std::string error;       // for Fail: one line naming the option
};

// Reads argv[1..argc-1]. The first wrong argument makes it Fail; otherwise --help wins over
// --version, which wins over running. Of --windowed and --fullscreen the last one counts.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// What --help prints: the usage lines.
extern const char kCommandLineHelp[];
// What --version prints first: the program and its version, one line.
std::string VersionLine();
// What --version prints after it: the copyright and the licence.
extern const char kLicenceNotice[];
