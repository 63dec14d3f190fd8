// Folders: the ones the game writes into, where its data is found and the player's own folder.
// SPDX-License-Identifier: MIT
#include "kit/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "kit/chooser_logic.h"
#include "kit/kit.h"

// The installation's folders, set by the build (see CMakeLists.txt).
#ifndef MILTVAN_INSTALL_PROGRAMS
#define MILTVAN_INSTALL_PROGRAMS "bin"
#endif
#ifndef MILTVAN_INSTALL_HELPERS
#define MILTVAN_INSTALL_HELPERS "libexec/miltvan"
#endif
#ifndef MILTVAN_INSTALL_DATA
#define MILTVAN_INSTALL_DATA "share/miltvan"
#endif

namespace {

// Empty until SetPlayerFolder stores a folder; while it stays empty, PlayerFilePath and
// MakePlayerFolder leave the player's files in the data folder.
std::string playerFolder;

// The prefix above `folder` when it is <prefix>/<installed>, else empty.
std::string PrefixAbove(const std::string& folder, const std::string& installed) {
    // The leading slash makes the match end on a whole folder name: "/usr/libexec/miltvan" with
    // "libexec/miltvan" gives "/usr", but "/usr/xlibexec/miltvan" gives nothing.
    const std::string tail = "/" + installed;
    if (installed.empty() || folder.size() < tail.size() ||
        folder.compare(folder.size() - tail.size(), tail.size(), tail) != 0)
        return "";
    const std::string prefix = folder.substr(0, folder.size() - tail.size());
    // A folder of exactly "/libexec/miltvan" leaves an empty prefix, which stands for the root.
    return prefix.empty() ? "/" : prefix;
}

// The prefix of an installation whose programs are in `programFolder`: as many folders up as
// `programs` has.
std::string PrefixOfPrograms(const std::string& programFolder, const std::string& programs) {
    // One ".." for the last folder of `programs` and one more per slash in it: "bin" gives "..",
    // "a/b" gives "../..", so "/opt/x/bin" leads up to "/opt/x".
    std::string up = "..";
    for (char c : programs)
        if (c == '/') up += "/..";
    return ResolvePath(programFolder, up);
}

}  // namespace

const InstallLayout& BuiltInstallLayout() {
    // Built once, on the first call, from the build's folder macros, so every caller shares one
    // layout.
    static const InstallLayout layout{MILTVAN_INSTALL_PROGRAMS, MILTVAN_INSTALL_HELPERS,
                                      MILTVAN_INSTALL_DATA};
    return layout;
}

std::string InstalledDataFolder(const std::string& programFolder, const InstallLayout& layout) {
    const std::string folder = NormalizePath(programFolder);
    // With helpers and programs the same, only the counting up below is used; otherwise a program
    // outside <prefix>/<helpers> gets an empty prefix here and falls back to it too.
    std::string prefix =
        layout.helpers == layout.programs ? "" : PrefixAbove(folder, layout.helpers);
    if (prefix.empty()) prefix = PrefixOfPrograms(folder, layout.programs);
    return ResolvePath(prefix, layout.data);
}

std::string InstalledHelperFolder(const std::string& programFolder, const InstallLayout& layout) {
    return ResolvePath(PrefixOfPrograms(NormalizePath(programFolder), layout.programs),
                       layout.helpers);
}

bool MakeFolder(const char* gamePath) {
    const std::string path = HostPath(gamePath);
    if (mkdir(path.c_str(), 0755) == 0) return true;
    struct stat st;
    // EEXIST alone would also accept a plain file of that name, so stat confirms a folder; errno
    // is read before stat can change it.
    return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HoldsGameData(const std::string& folder) {
    return IsFile(folder + "/System/SystemFile.mtvn") || IsFolder(folder + "/image") ||
           IsFile(folder + "/image.pack");
}

bool FolderWritable(const std::string& folder) {
    return IsFolder(folder) && access(folder.c_str(), W_OK | X_OK) == 0;
}

bool MakeHostFolders(const std::string& folder, unsigned mode) {
    if (folder.empty()) return false;
    // Starting the search at 1 skips the root slash: "/a/b" tries "/a", then "/a/b" when find
    // returns npos. A failing mkdir is ignored here.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        // A folder already there is fine; anything else shows in the last look below.
        if (!part.empty() && !IsFolder(part)) mkdir(part.c_str(), mode_t(mode));
        if (slash == std::string::npos) break;
    }
    return IsFolder(folder);
}

DataFolderChoice FindDataFolder(const std::string& dataOption, const std::string& startFolder,
                                const std::string& programFolder, const InstallLayout& layout) {
    DataFolderChoice choice;
    if (!dataOption.empty()) {
        // --data is resolved against the start folder, and realpath then gives the absolute folder
        // stored in the choice.
        const std::string asked = ResolvePath(startFolder, dataOption);
        char real[PATH_MAX];
        if (!IsFolder(asked) || !realpath(asked.c_str(), real)) {
            choice.problem = "--data " + dataOption + ": no such folder";
        } else if (!HoldsGameData(real)) {
            choice.problem = "--data " + dataOption +
                             ": no game data there (System/SystemFile.mtvn, image/ or image.pack)";
        } else {
            choice.folder = real;
        }
        // An explicit --data never falls back to the other candidates, even when it fails.
        return choice;
    }
    if (programFolder.empty()) {
        choice.problem = "cannot tell which folder the program is in; start it with --data DIR";
        return choice;
    }
    // The program's own folder is looked at before the installed data folder, so a built game
    // folder wins.
    if (HoldsGameData(programFolder)) {
        choice.folder = programFolder;
        return choice;
    }
    const std::string shared = InstalledDataFolder(programFolder, layout);
    if (HoldsGameData(shared)) {
        choice.folder = shared;
        choice.installed = true;
        return choice;
    }
    choice.problem = "no game data beside the program (" + programFolder + ") or in " + shared +
                     "; start it with --data DIR";
    return choice;
}

std::string XdgPlayerFolder(const char* xdgDataHome, const char* home) {
    std::string base;
    // Only an absolute XDG_DATA_HOME counts; a relative or empty one falls through to the home
    // folder.
    if (xdgDataHome && xdgDataHome[0] == '/') {
        base = xdgDataHome;
    } else {
        // A home that is not there is not made: the files would land where nobody looks.
        std::string h = home && home[0] == '/' && IsFolder(home) ? home : "";
        if (h.empty()) {
            // Without a usable HOME, the account's home from the password database is tried, with
            // the same checks.
            const passwd* account = getpwuid(getuid());
            if (account && account->pw_dir && account->pw_dir[0] == '/' &&
                IsFolder(account->pw_dir))
                h = account->pw_dir;
        }
        // An empty result means no player folder can be chosen.
        if (h.empty()) return "";
        base = h + "/.local/share";
    }
    return NormalizePath(base + "/miltvan");
}

bool KeepsPlayerFilesApart(const DataFolderChoice& data, bool (*writable)(const std::string&)) {
    // Files written into an installed game's share folder would belong to no package and to
    // every account at once, even when root could write them there.
    if (data.installed) return true;
    const std::string system = data.folder + "/System";
    // A data folder the game may write into still sends the files apart when its System folder
    // exists and is not writable.
    return !writable(data.folder) || (IsFolder(system) && !writable(system));
}

void SetPlayerFolder(const std::string& hostFolder) { playerFolder = hostFolder; }

const std::string& PlayerFolder() { return playerFolder; }

std::string PlayerFilePath(const char* gamePath, const char* name) {
    // Without a player folder the game path is kept and `name` is not used.
    if (playerFolder.empty()) return HostPath(gamePath);
    return playerFolder + "/" + name;
}

// 0700 keeps a newly made player folder private to the account; an empty player folder needs
// nothing made.
bool MakePlayerFolder() { return playerFolder.empty() || MakeHostFolders(playerFolder, 0700); }
