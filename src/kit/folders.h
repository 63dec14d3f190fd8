// Where the game's data is found and where the player's own files (save record, replays) go.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The folder that holds the running program (absolute); empty when it cannot be told.
std::string ProgramFolder();

// True when `folder` holds the game's data: the catalogue System/SystemFile.mtvn, an image
// folder or image.pack. One of them is enough; the rest may be missing as in any game folder.
bool HoldsGameData(const std::string& folder);

// True when this process may make and replace files in `folder` (access with W_OK, so root
// passes wherever the file system is not mounted read-only).
bool FolderWritable(const std::string& folder);

// Makes `folder` and every missing folder above it with `mode`; true when it is a folder then.
bool MakeHostFolders(const std::string& folder, unsigned mode);

struct DataFolderChoice {
    std::string folder;      // absolute; empty when no candidate holds the data
    bool installed = false;  // found as <program folder>/../share/miltvan
    std::string problem;     // one line when `folder` is empty
};

// The data folder: `dataOption` (--data, relative to `startFolder`) when given; else the
// program's own folder when it holds the data (the built game folder); else the installed
// <program folder>/../share/miltvan.
DataFolderChoice FindDataFolder(const std::string& dataOption, const std::string& startFolder,
                                const std::string& programFolder);

// The player's folder for this game under the XDG data home: $XDG_DATA_HOME/miltvan, or
// <home>/.local/share/miltvan when XDG_DATA_HOME is unset, empty or relative (the XDG rules
// ignore a relative one). `home` null, relative or not an existing folder: the account's home
// from the password database. Empty when no home can be found.
std::string XdgPlayerFolder(const char* xdgDataHome, const char* home);

// Whether the player's files leave the data folder: an installed game keeps them in the player's
// folder always, any other data folder only when the game may not write into it or its System.
bool KeepsPlayerFilesApart(const DataFolderChoice& data,
                           bool (*writable)(const std::string&) = FolderWritable);

// The player's folder in use; empty (the default) while the data folder keeps the player's
// files, as the built game folder always has.
void SetPlayerFolder(const std::string& hostFolder);
const std::string& PlayerFolder();
// Host path of one of the player's files or folders: `gamePath` in the data folder (the current
// directory) while there is no player folder, else `name` inside the player folder.
std::string PlayerFilePath(const char* gamePath, const char* name);
// Makes the player's folder (0700, as the XDG rules ask) when there is one; true when there is
// none or it is there.
bool MakePlayerFolder();
