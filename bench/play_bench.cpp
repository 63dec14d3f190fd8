// Times the heaviest play frame's logic on the headless kit, then runs the drawing benchmark
// (the same frame on the SDL backend) when it was built.
// SPDX-License-Identifier: MIT
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/assets.h"
#include "bench/heavy_frame.h"
#include "kit/fake/fake_kit.h"
#include "kit/kit.h"
#include "play/play_state.h"

namespace {

constexpr int kWarmUpFrames = 20;
constexpr int kMeasuredFrames = 300;

// The fake kit records every call; start each frame with empty records so that their growth
// does not count.
void ClearRecords() {
    fake::K().draws.clear();
    fake::K().sounds.clear();
}

double TimeLogicFrame() {
    RestoreHeavyFrame();
    ClearRecords();
    const auto t0 = std::chrono::steady_clock::now();
    RunPlay();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// The drawing benchmark is a separate program (it links the SDL backend); it sits beside this
// one. Runs it without a shell and lets its figure line through.
void RunDrawBenchmark(const char* self) {
    std::string path = self;
    const size_t slash = path.rfind('/');
    path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) +
           "/miltvan_bench_draw";
    if (access(path.c_str(), X_OK) != 0) return;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) return;
    if (pid == 0) {
        char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
        execv(path.c_str(), argv);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

}  // namespace

int main(int, char** argv) {
    fake::K().pretendAssets = true;
    LoadAssets();
    StageBackdrop = LoadImage("image\\MainGame\\StageBack\\Back01.png");
    BuildHeavyFrame();
    KeepHeavyFrame();
    for (int f = 0; f < kWarmUpFrames; ++f) TimeLogicFrame();
    std::vector<double> times;
    for (int f = 0; f < kMeasuredFrames; ++f) times.push_back(TimeLogicFrame());
    PrintFigure("play_logic", MedianMs(times));
    RunDrawBenchmark(argv[0]);
    return 0;
}
