// Plain files on the host: bounded reads of regular files and the one atomic writer.
// SPDX-License-Identifier: MIT
#include "kit/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string KindProblem(mode_t mode) {
    if (S_ISREG(mode)) return "";
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISFIFO(mode)) return "is a FIFO (named pipe), not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
    if (S_ISSOCK(mode)) return "is a socket, not a file";
    return "is not a regular file";
}

std::string ErrorProblem(const char* what, int error) {
    if (error == ENOENT) return "no such file";
    return std::string(what) + " (" + std::strerror(error) + ")";
}

// A descriptor open for reading on a regular file, or -1 and the problem. Looking before opening
// keeps a FIFO from being opened at all; opening without blocking and looking again covers a
// file swapped for something else in between.
int OpenRegular(const std::string& path, std::string* problem, struct stat* st) {
    if (stat(path.c_str(), st) != 0) {
        *problem = ErrorProblem("cannot be opened", errno);
        return -1;
    }
    *problem = KindProblem(st->st_mode);
    if (!problem->empty()) return -1;
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *problem = ErrorProblem("cannot be opened", errno);
        return -1;
    }
    if (fstat(fd, st) != 0) {
        *problem = ErrorProblem("cannot be opened", errno);
    } else {
        *problem = KindProblem(st->st_mode);
    }
    if (!problem->empty()) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool ReadHostFile(const std::string& path, size_t limit, HostFile* file) {
    file->bytes.clear();
    file->size = 0;
    struct stat st;
    int fd = OpenRegular(path, &file->problem, &st);
    if (fd < 0) return false;
    const uint64_t statSize = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    std::vector<unsigned char>& bytes = file->bytes;
    bytes.reserve(size_t(std::min<uint64_t>(limit, statSize)));
    unsigned char chunk[65536];
    bool longer = false;
    while (true) {
        // Once the limit is reached, one more byte tells whether the file goes on.
        const size_t want = bytes.size() < limit ? std::min(sizeof chunk, limit - bytes.size()) : 1;
        const ssize_t n = read(fd, chunk, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            file->problem = ErrorProblem("cannot be read", errno);
            bytes.clear();
            close(fd);
            return false;
        }
        if (n == 0) break;
        if (bytes.size() >= limit) {
            longer = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    close(fd);
    file->size = std::max<uint64_t>(statSize, bytes.size() + (longer ? 1 : 0));
    return true;
}

std::FILE* OpenHostFileForReading(const std::string& path, std::string* problem) {
    std::string why;
    struct stat st;
    int fd = OpenRegular(path, &why, &st);
    std::FILE* f = fd < 0 ? nullptr : fdopen(fd, "rb");
    if (fd >= 0 && !f) {
        why = ErrorProblem("cannot be opened", errno);
        close(fd);
    }
    if (problem) *problem = why;
    return f;
}

std::string NotAFileProblem(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "";
    return KindProblem(st.st_mode);
}

// ---- the atomic writer ----

namespace {

// The permissions a new file gets: the usual ones under the umask.
mode_t NewFileMode() {
    mode_t mask = umask(022);
    umask(mask);
    return 0666 & ~mask;
}

std::string ResolveLink(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            std::string out = real;
            std::free(real);
            return out;
        }
    }
    return path;
}

bool TemplateLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The names mkstemp makes from ".NAME.XXXXXX": exactly six letters or digits after the prefix.
bool IsTemporaryOf(const std::string& entry, const std::string& name) {
    const size_t n = name.size();
    if (entry.size() != n + 8 || entry[0] != '.' || entry.compare(1, n, name) != 0 ||
        entry[n + 1] != '.')
        return false;
    return std::all_of(entry.begin() + long(n) + 2, entry.end(), TemplateLetter);
}

// Removes what killed saves of `name` left in `folder`. A save in progress holds a lock on its
// temporary file until it has been renamed, so only files nobody holds are taken.
void RemoveLeftovers(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> found;
    while (dirent* e = readdir(dir))
        if (IsTemporaryOf(e->d_name, name)) found.push_back(e->d_name);
    closedir(dir);
    for (const std::string& entry : found) {
        const std::string path = folder + "/" + entry;
        struct stat before, held;
        if (lstat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) continue;
        int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 &&
            held.st_dev == before.st_dev && held.st_ino == before.st_ino)
            unlink(path.c_str());
        close(fd);
    }
}

bool WriteAll(int fd, const void* data, size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

bool WriteBytesAtomic(const std::string& path, const void* data, size_t size, AtomicSync sync) {
    // Past a file size limit the system ends the program unless the signal is ignored; ignored,
    // the write fails like one on a full disk, and the program keeps what it had.
    static const bool sizeLimitFailsWrites = signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
    (void)sizeLimitFailsWrites;
    if (path.empty()) return false;
    // Writing through a link replaces what it points at, not the link.
    const std::string target = ResolveLink(path);
    struct stat old;
    const bool replacing = stat(target.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) return false;
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) return false;

    RemoveLeftovers(folder, name);
    std::string pattern = folder + "/." + name + ".XXXXXX";
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // Tells a save of the same target running meanwhile that this file is no leftover. A file
    // system without locks refuses; leftovers are then never taken there either.
    flock(fd, LOCK_EX | LOCK_NB);
    bool ok = fchmod(fd, replacing ? old.st_mode & 07777 : NewFileMode()) == 0;
    ok = ok && WriteAll(fd, data, size);
    ok = ok && (sync == AtomicSync::Later || fsync(fd) == 0);
    // Renamed while still held, so that it is never taken for a leftover on its way.
    ok = ok && std::rename(temp.data(), target.c_str()) == 0;
    if (!ok) unlink(temp.data());
    close(fd);
    if (!ok) return false;
    if (sync == AtomicSync::Later) return true;
    // Makes the rename itself durable; a failure here cannot undo a finished save.
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

bool SyncHostFiles(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = syncfs(fd) == 0;
    close(fd);
    return synced;
}

std::string PutFileAside(const std::string& path) {
    for (int n = 1; n <= 99; ++n) {
        std::string name = path + ".damaged";
        if (n > 1) name += "-" + std::to_string(n);
        struct stat st;
        if (lstat(name.c_str(), &st) == 0 || errno != ENOENT) continue;
        return std::rename(path.c_str(), name.c_str()) == 0 ? name : std::string();
    }
    return std::string();
}
