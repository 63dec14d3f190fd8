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

// Where an installation puts the programs, the headless player and the data, each relative to
// the installation's prefix. The build sets them: bin, libexec/miltvan and share/miltvan by
// default; games, lib/games/miltvan and share/games/miltvan in Debian's games layout.
struct InstallLayout {
    std::string programs;
    std::string helpers;
    std::string data;
};
const InstallLayout& BuiltInstallLayout();

// The installation's data folder as seen from a program in `programFolder`: <prefix>/<data> for
// the headless player in <prefix>/<helpers>, else <prefix>/<data> with <prefix> as many folders
// up from `programFolder` as <programs> has (P/bin/miltvan -> P/share/miltvan).
std::string InstalledDataFolder(const std::string& programFolder,
                                const InstallLayout& layout = BuiltInstallLayout());
// The folder of the headless player installed with the programs in `programFolder`.
std::string InstalledHelperFolder(const std::string& programFolder,
                                  const InstallLayout& layout = BuiltInstallLayout());

struct DataFolderChoice {
    std::string folder;      // absolute; empty when no candidate holds the data
    bool installed = false;  // found as the installation's data folder
    std::string problem;     // one line when `folder` is empty
};

// The data folder: `dataOption` (--data, relative to `startFolder`) when given; else the
// program's own folder when it holds the data (the built game folder); else the installed
// data folder (InstalledDataFolder).
DataFolderChoice FindDataFolder(const std::string& dataOption, const std::string& startFolder,
                                const std::string& programFolder,
                                const InstallLayout& layout = BuiltInstallLayout());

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
