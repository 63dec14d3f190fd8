// Times the heaviest play frame drawn by the SDL backend with its software renderer, under the
// dummy video driver unless a display is asked for.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "app/shell.h"
#include "base/assets.h"
#include "base/system_files.h"
#include "bench/heavy_frame.h"
#include "bullets/bullets.h"
#include "kit/kit.h"
#include "play/feedback.h"
#include "play/play_state.h"

namespace {

constexpr int kWarmUpFrames = 10;
constexpr int kMeasuredFrames = 120;

double TimeDrawnFrame(bool withBullets, bool plainLook = false) {
    RestoreHeavyFrame();
    if (!withBullets) ClearBullets();
    save.plainLook = plainLook ? 1 : 0;
    const auto t0 = std::chrono::steady_clock::now();
    ClearScreen();
    RunPlay();
    PresentFrame();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double ThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

double TimeFeedbackAlone(bool plainLook) {
    RestoreHeavyFrame();
    save.plainLook = plainLook ? 1 : 0;
    const double t0 = ThreadMs();
    ClearScreen();
    DrawBlockFeedback();
    DrawPaddleFeedback();
    for (int s = 0; s < kBallSlots; ++s)
        if (play.ballActive[s] > 0) DrawBallTrail(s);
    DrawScorePops();
    PresentFrame();
    return ThreadMs() - t0;
}

}  // namespace

int main() {
    // MILTVAN_BENCH_DISPLAY=1 keeps the environment's own video driver (for example under Xvfb).
    const char* own = std::getenv("MILTVAN_BENCH_DISPLAY");
    if (!(own && own[0] == '1')) setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (chdir(MILTVAN_GAME_DIR) != 0) {
        std::fprintf(stderr, "play_draw: cannot enter the game folder %s\n", MILTVAN_GAME_DIR);
        return 0;
    }
    struct stat st;
    if (stat("image/MainGame/Block/BlockData01.png", &st) != 0) {
        std::fprintf(stderr, "play_draw: skipped, the game's pictures are not built yet\n");
        return 0;
    }
    if (StartUp() != 0) {
        std::fprintf(stderr, "play_draw: skipped, the kit could not start\n");
        return 0;
    }
    SwapImageSet(13);  // the stage backdrop of a stage file
    PlayMusic(0);
    BuildHeavyFrame();
    KeepHeavyFrame();
    for (int f = 0; f < kWarmUpFrames; ++f) TimeDrawnFrame(true);
    std::vector<double> times;
    for (int f = 0; f < kMeasuredFrames; ++f) times.push_back(TimeDrawnFrame(true));
    PrintFigure("play_draw", MedianMs(times));
    // The same frame without the 4096 bullets shows how much of it the bullets take.
    times.clear();
    for (int f = 0; f < kMeasuredFrames; ++f) times.push_back(TimeDrawnFrame(false));
    PrintFigure("play_draw_without_bullets", MedianMs(times));
    // The same frame with the plain look: no impact feedback at all.
    times.clear();
    for (int f = 0; f < kMeasuredFrames; ++f) times.push_back(TimeDrawnFrame(true, true));
    PrintFigure("play_draw_plain_look", MedianMs(times));
    // The impact feedback alone, with every pool full and all 250 balls trailing: its draws and
    // the present that carries them out, against an empty frame, in alternation and in processor
    // time of this thread, so that other programs on a busy machine do not blur a figure this
    // small.
    std::vector<double> shown, plain;
    for (int f = 0; f < kWarmUpFrames; ++f) TimeFeedbackAlone(false);
    for (int f = 0; f < 4 * kMeasuredFrames; ++f) {
        shown.push_back(TimeFeedbackAlone(false));
        plain.push_back(TimeFeedbackAlone(true));
    }
    PrintFigure("play_draw_feedback_cost", MedianMs(shown) - MedianMs(plain));
    KitEnd();
    return 0;
}
