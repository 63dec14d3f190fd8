// Before start-up: the data folder found and made current, and the player's own folder chosen.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "kit/folders.h"

// What the choice depends on, each settable by a test.
struct FolderInputs {
    std::string dataOption;     // --data as given; empty when not given
    std::string startFolder;    // the current directory the program was started in
    std::string programFolder;  // the folder of the program (ProgramFolder)
    const char* xdgDataHome = nullptr;
    const char* home = nullptr;
    bool (*writable)(const std::string&) = FolderWritable;
};

// Makes the data folder the current directory (every game path is relative to it); when the
// player's files must live apart (KeepsPlayerFilesApart) sets the player's folder under the XDG
// data home, carries an old save record over and points the stage chooser at its stages folder.
// False, with one line in *problem and nothing changed, when no data folder is found.
bool SetUpGameFolders(const FolderInputs& in, std::string* problem);
