// Reading the stage catalogue and the save record, where the save record lives, and the
// first-run defaults.
// SPDX-License-Identifier: MIT
#include "base/system_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "kit/folders.h"
#include "kit/kit.h"

StageCatalogue catalogue;
SaveRecord save;

void ReadSystemFiles() {
    // A missing file leaves its record zero; a short one fills only the start.
    ReadFilePrefix("System\\SystemFile.mtvn", &catalogue, sizeof catalogue);
    HostFile file;
    if (ReadHostFile(SaveRecordPath(), sizeof save, &file) && !file.bytes.empty())
        std::memcpy(&save, file.bytes.data(), file.bytes.size());
}

int FlatIndexOfStageName(const std::string& s) {
    if (s.size() != 4) return -1;
    for (char c : s)
        if (c < '0' || c > '9') return -1;
    const int kind = s[0] - '0';
    if (kind != 0 && kind != 2) return -1;
    const int flat = StageFlatIndex(kind, (s[1] - '0') * 10 + (s[2] - '0'), s[3] - '0');
    return ValidFlatIndex(flat) ? flat : -1;
}

bool ReadSystemText(const char* gamePath, long maxBytes, std::string* text) {
    text->assign(size_t(maxBytes) + 1, '\0');
    const long got = ReadFilePrefix(gamePath, text->data(), long(text->size()));
    if (got < 0 || got > maxBytes) return false;
    text->resize(size_t(got));
    return true;
}

std::string SaveRecordPath() { return PlayerFilePath("System\\Systems.mtvn", "Systems.mtvn"); }

bool CarryOverSaveRecord(const std::string& dataFolder) {
    if (PlayerFolder().empty()) return false;
    // Anything already there, even something that is no file, is the player's and stays.
    struct stat st;
    if (lstat(SaveRecordPath().c_str(), &st) == 0 || errno != ENOENT) return false;
    HostFile old;
    if (!ReadHostFile(dataFolder + "/System/Systems.mtvn", sizeof(SaveRecord), &old) ||
        old.bytes.empty())
        return false;
    return MakePlayerFolder() &&
           WriteBytesAtomic(SaveRecordPath(), old.bytes.data(), old.bytes.size());
}

void ApplyFirstRunDefaults() {
    if (save.unlocked[0] != 0) return;
    for (int flat : {0, 1, 1000, 1001, 1002}) save.unlocked[flat] = 1;
}
