// Folders the game writes into (the replays beside System).
#include <sys/stat.h>

#include <cerrno>

#include "kit/kit.h"

bool MakeFolder(const char* gamePath) {
    const std::string path = HostPath(gamePath);
    if (mkdir(path.c_str(), 0755) == 0) return true;
    struct stat st;
    return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
