// The file layer: game paths onto host paths, asset reads through archives, System file reads.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/archive.h"
#include "kit/kit.h"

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
    std::FILE* f = std::fopen(HostPath(gamePath).c_str(), "rb");
    if (!f) return false;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes->insert(bytes->end(), buf, buf + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) bytes->clear();
    return ok;
}

bool ChangeToProgramFolder() {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return false;
    exe[n] = 0;
    std::string dir(exe);
    size_t slash = dir.rfind('/');
    if (slash == std::string::npos) return false;
    dir.resize(slash == 0 ? 1 : slash);
    return chdir(dir.c_str()) == 0;
}

std::string CurrentDirectory() {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return ".";
    return buf;
}

long ReadFilePrefix(const char* gamePath, void* buffer, long size) {
    std::FILE* f = std::fopen(HostPath(gamePath).c_str(), "rb");
    if (!f) return -1;
    size_t n = std::fread(buffer, 1, size_t(size), f);
    std::fclose(f);
    return long(n);
}
