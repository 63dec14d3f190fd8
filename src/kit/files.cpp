// The file layer: game paths onto host paths, asset reads through archives, System file reads.
// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "kit/archive.h"
#include "kit/folders.h"
#include "kit/kit.h"

namespace {

// Larger than any picture, sound or music track of the game; a bigger "asset" is not one.
constexpr size_t kMaxAssetBytes = size_t(256) << 20;

}  // namespace

std::string HostPath(const char* gamePath) {
    std::string out = gamePath ? gamePath : "";
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

bool ReadAssetFile(const char* gamePath, std::vector<unsigned char>* bytes) {
    bytes->clear();
    int served = ArchiveLookup(gamePath ? gamePath : "", bytes);
    if (served == 1) return true;
    if (served == -1) {
        bytes->clear();
        return false;
    }
    HostFile file;
    if (!ReadHostFile(HostPath(gamePath), kMaxAssetBytes, &file) || file.size > kMaxAssetBytes)
        return false;
    bytes->swap(file.bytes);
    return true;
}

std::string ProgramFolder() {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    exe[n] = 0;
    std::string dir(exe);
    size_t slash = dir.rfind('/');
    if (slash == std::string::npos) return "";
    dir.resize(slash == 0 ? 1 : slash);
    return dir;
}

std::string CurrentDirectory() {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return ".";
    return buf;
}

long ReadFilePrefix(const char* gamePath, void* buffer, long size) {
    HostFile file;
    if (size < 0 || !ReadHostFile(HostPath(gamePath), size_t(size), &file)) return -1;
    if (!file.bytes.empty()) std::memcpy(buffer, file.bytes.data(), file.bytes.size());
    return long(file.bytes.size());
}
