// Entry point of the game program.
// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"
#include "app/game_folders.h"
#include "app/shell.h"
#include "kit/folders.h"
#include "kit/kit.h"

int main(int argc, char** argv) {
    const CommandLine line = ParseCommandLine(argc, argv);
    switch (line.action) {
        case CommandLine::Action::Fail:
            std::fprintf(stderr, "%s\n", line.error.c_str());
            return 2;
        case CommandLine::Action::Help:
            std::fputs(kCommandLineHelp, stdout);
            return 0;
        case CommandLine::Action::Version:
            std::printf("%s\n%s", VersionLine().c_str(), kLicenceNotice);
            return 0;
        case CommandLine::Action::Run:
            break;
    }
    // System and image are found beside the program (the built game folder), in the installed
    // share folder or where --data says, wherever the program is started from.
    FolderInputs folders;
    folders.dataOption = line.dataFolder;
    folders.startFolder = CurrentDirectory();
    folders.programFolder = ProgramFolder();
    folders.xdgDataHome = std::getenv("XDG_DATA_HOME");
    folders.home = std::getenv("HOME");
    std::string problem;
    // Without a display the game has nothing to show; it says so before it writes anything
    // (and after saying that the data is missing, the more useful word when both are).
    if (!FindDataFolder(folders.dataOption, folders.startFolder, folders.programFolder)
             .folder.empty() &&
        OpenDisplay() != 0) {
        std::fprintf(stderr, "miltvan: %s\n", KitProblem());
        return 1;
    }
    if (!SetUpGameFolders(folders, &problem)) {
        std::fprintf(stderr, "miltvan: %s\n", problem.c_str());
        // Started from a desktop menu nobody reads the error output.
        ShowErrorBox("Miltvan", ("The game's data was not found.\n" + problem).c_str());
        return 1;
    }
    shell.fullScreenThisRun = line.fullScreen;
    return GameMain();
}
