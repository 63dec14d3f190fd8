// Before start-up: the data folder found and made current, and the player's own folder chosen.
// SPDX-License-Identifier: MIT
#include "app/game_folders.h"

#include <unistd.h>

#include "base/system_files.h"
#include "stage/stage_record.h"

bool SetUpGameFolders(const FolderInputs& in, std::string* problem) {
    const DataFolderChoice data = FindDataFolder(in.dataOption, in.startFolder, in.programFolder);
    if (data.folder.empty()) {
        *problem = data.problem;
        return false;
    }
    if (chdir(data.folder.c_str()) != 0) {
        *problem = "cannot enter the data folder " + data.folder;
        return false;
    }
    SetPlayerFolder("");
    if (!KeepsPlayerFilesApart(data, in.writable)) return true;
    // Without a home to put it in, the player's files stay where the game always put them and a
    // save that cannot be written there is skipped, as in any folder the game may not write.
    const std::string player = XdgPlayerFolder(in.xdgDataHome, in.home);
    if (player.empty()) return true;
    SetPlayerFolder(player);
    CarryOverSaveRecord(data.folder);
    const std::string stages = player + "/stages";
    if (MakePlayerFolder() && MakeHostFolders(stages, 0755)) stageDialog.path = stages;
    return true;
}
