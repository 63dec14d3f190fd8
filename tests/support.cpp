// Shared test support.
// SPDX-License-Identifier: MIT
#include "tests/support.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

TempDir::TempDir() {
    char tmpl[] = "/tmp/miltvan-test-XXXXXX";
    // mkdtemp replaces the X characters with a unique suffix and creates the folder, with mode
    // 0700.
    char* made = mkdtemp(tmpl);
    path_ = made ? made : "/tmp";
}

// Leave runs first so the process is no longer inside the folder being deleted. The error_code
// overload keeps remove_all from throwing out of a destructor.
TempDir::~TempDir() {
    Leave();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempDir::Enter() {
    char buf[4096];
    // The starting directory is saved only when previous_ is empty, so calling Enter twice still
    // returns to the first directory. The process aborts if chdir fails, since tests would
    // otherwise write files into the wrong folder.
    if (previous_.empty() && getcwd(buf, sizeof buf)) previous_ = buf;
    if (chdir(path_.c_str()) != 0) std::abort();
}

void TempDir::Leave() {
    // Clearing previous_ turns a second Leave into a no-op, such as the one the destructor makes
    // after TearDown.
    if (!previous_.empty()) {
        if (chdir(previous_.c_str()) != 0) std::abort();
        previous_.clear();
    }
}

int CountFiles(const std::string& folder) {
    DIR* d = opendir(folder.c_str());
    if (!d) return -1;
    int n = 0;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") ++n;
    }
    closedir(d);
    return n;
}

// Only the soft file-size limit is lowered. SIGXFSZ is ignored first, so a write past the limit
// fails with an error instead of killing the test process. Both the limit and the signal handler
// are restored after run returns.
bool WithFileSizeLimit(long bytes, const std::function<void()>& run) {
    struct rlimit old;
    if (getrlimit(RLIMIT_FSIZE, &old) != 0) return false;
    struct rlimit small = old;
    small.rlim_cur = rlim_t(bytes);
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) {
        std::signal(SIGXFSZ, previousHandler);
        return false;
    }
    run();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    return true;
}
