// Preloaded into the game by the sanitizer journey: counts the frames the game presents and keeps
// the count in the file MILTVAN_FRAME_COUNT names, so that a journey can wait for frames.
// SPDX-License-Identifier: MIT
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

struct SDL_Renderer;

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void (*)(SDL_Renderer*);
    static Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    static int fd = [] {
        const char* path = std::getenv("MILTVAN_FRAME_COUNT");
        return path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    }();
    static unsigned long long frames = 0;
    if (real) real(renderer);
    if (fd < 0) return;
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%llu\n", ++frames);
    const ssize_t written = pwrite(fd, text, size_t(n), 0);
    (void)written;  // a count that could not be written only makes the journey wait longer
}
