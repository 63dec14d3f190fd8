// Times the heaviest play frame drawn by the SDL backend with its software renderer (under the
// dummy video driver unless a display is asked for), the bare cost of that frame's pixels, the
// same frame with both cores busy, the title's 3D background, the start-up and the memory held
// in play.
// SPDX-License-Identifier: MIT
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/shell.h"
#include "base/assets.h"
#include "base/settings.h"
#include "base/system_files.h"
#include "bench/heavy_frame.h"
#include "bullets/bullets.h"
#include "front/front_state.h"
#include "front/scenes.h"
#include "kit/kit.h"
#include "kit/sdl/sdl_blend.h"
#include "kit/sdl/sdl_canvas.h"
#include "kit/sdl/sdl_kit.h"
#include "play/feedback.h"
#include "play/play_state.h"

namespace {

constexpr int kWarmUpFrames = 10;
constexpr int kRounds = 5;
constexpr int kFramesPerRound = 30;

double ProcessMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

double ThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

double WallMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double LoadAverage() {
    double one = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &one) != 1) one = 0;
        std::fclose(f);
    }
    return one;
}

// Every bullet of the frame of one of the glowing kinds (drawn additively, unturned).
void MakeEveryBulletGlow() {
    static const int kGlowing[] = {14, 15, 16, 17};
    for (int b = 0; b < kBulletSlots; ++b) bullets.pool[b].kind = kGlowing[b % 4];
}

// Seeing: the bullet outline on and the backdrop dimmed by half, the aids a player turns on
// when bullets are lost against the field.
enum class Variant { Normal, WithoutBullets, PlainLook, Glowing, Seeing };

void SetUpFrame(Variant v) {
    RestoreHeavyFrame();
    SeedRandom(1);
    save.plainLook = v == Variant::PlainLook ? 1 : 0;
    // Whatever the game folder's settings.txt says, the frame is the same in every run.
    settings.bulletOutline = v == Variant::Seeing;
    settings.backdropDim = v == Variant::Seeing ? 50 : 0;
    if (v == Variant::WithoutBullets) ClearBullets();
    if (v == Variant::Glowing) MakeEveryBulletGlow();
}

void DrawFrame() {
    ClearScreen();
    RunPlay();
    PresentFrame();
}

// Median processor time of one frame over several rounds.
double TimeFrames(Variant v);

// The frame's drawing: the whole frame less its logic, which is timed as the same frame with every
// drawing call returning at once. Both are medians over the same rounds.
struct DrawFigures {
    double frame = 0, logic = 0;
    double Drawing() const { return frame - logic; }
};
DrawFigures TimeDrawing(Variant v) {
    DrawFigures d;
    d.frame = TimeFrames(v);
    sdlkit::C().drawNothing = true;
    d.logic = TimeFrames(v);
    sdlkit::C().drawNothing = false;
    return d;
}

void PrintDrawing(const char* name, const DrawFigures& d) {
    std::printf("%s median_ms=%.3f budget_ratio=%.3f frame_ms=%.3f logic_ms=%.3f\n", name,
                d.Drawing(), d.Drawing() / 25.0, d.frame, d.logic);
    std::fflush(stdout);
}

double TimeFrames(Variant v) {
    for (int f = 0; f < kWarmUpFrames; ++f) {
        SetUpFrame(v);
        DrawFrame();
    }
    std::vector<double> times;
    for (int r = 0; r < kRounds; ++r)
        for (int f = 0; f < kFramesPerRound; ++f) {
            SetUpFrame(v);
            const double t0 = ProcessMs();
            DrawFrame();
            times.push_back(ProcessMs() - t0);
        }
    return MedianMs(times);
}

// The bare cost of a frame's pixels, once: as many pixels as the frame cleared, copied and
// blended (by kind of blending), pushed through plain loops over whole rows, nothing else.
// Thread time.
double PixelLimitOnce(const sdlkit::CanvasCounts& n) {
    constexpr int kW = 1024, kH = 768;
    static std::vector<uint32_t> frame(size_t(kW) * kH), picture;
    if (picture.empty()) {
        picture.resize(size_t(kW) * 64);
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = (uint32_t((i * 37) % 256) << 24) | uint32_t(i * 2654435761u & 0xFFFFFF);
    }
    auto run = [&](long long pixels, sdlkit::BlendOp op, int mod) {
        long long row = 0;
        while (pixels > 0) {
            const int w = int(std::min<long long>(pixels, kW));
            uint32_t* dst = frame.data() + size_t(row % kH) * kW;
            const uint32_t* src = picture.data() + size_t(row % 64) * kW;
            if (op == sdlkit::BlendOp::Copy)
                std::memcpy(dst, src, size_t(w) * 4);
            else
                sdlkit::BlendPixels(dst, kW, src, kW, w, 1, op, mod);
            pixels -= w;
            ++row;
        }
    };
    const double t0 = ThreadMs();
    run(n.copied, sdlkit::BlendOp::Copy, 255);
    run(n.alphaFull, sdlkit::BlendOp::Alpha, 255);
    run(n.alphaModded, sdlkit::BlendOp::Alpha, 150);
    run(n.additive, sdlkit::BlendOp::Add, 255);
    return ThreadMs() - t0;
}

double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[size_t(std::lround(q * double(v.size() - 1)))];
}

// The heavy frame's drawing against the pixel limit in alternation, pair by pair on this one
// thread, so that whatever else the machine does weighs on both alike: the median of the pairs'
// ratios and their spread, with processor time (the helper thread's included) and wall time.
void TimePairs(const sdlkit::CanvasCounts& n) {
    constexpr int kWarmUpPairs = 5, kPairs = 40;
    std::vector<double> ratioCpu, ratioWall, drawCpu, drawWall, limits;
    for (int p = 0; p < kWarmUpPairs + kPairs; ++p) {
        const double limit = PixelLimitOnce(n);
        SetUpFrame(Variant::Normal);
        double c0 = ProcessMs(), w0 = WallMs();
        DrawFrame();
        const double frameCpu = ProcessMs() - c0, frameWall = WallMs() - w0;
        sdlkit::C().drawNothing = true;
        SetUpFrame(Variant::Normal);
        c0 = ProcessMs();
        w0 = WallMs();
        DrawFrame();
        const double logicCpu = ProcessMs() - c0, logicWall = WallMs() - w0;
        sdlkit::C().drawNothing = false;
        if (p < kWarmUpPairs || limit <= 0) continue;
        limits.push_back(limit);
        drawCpu.push_back(frameCpu - logicCpu);
        drawWall.push_back(frameWall - logicWall);
        ratioCpu.push_back((frameCpu - logicCpu) / limit);
        ratioWall.push_back((frameWall - logicWall) / limit);
    }
    std::printf(
        "play_draw_pairs pairs=%zu ratio_median=%.2f ratio_p10=%.2f ratio_p90=%.2f goal_ratio=1.5 "
        "wall_ratio_median=%.2f draw_cpu_ms=%.3f draw_wall_ms=%.3f limit_ms=%.3f path=%s "
        "threads=%d loadavg=%.1f\n",
        ratioCpu.size(), Quantile(ratioCpu, 0.5), Quantile(ratioCpu, 0.1), Quantile(ratioCpu, 0.9),
        Quantile(ratioWall, 0.5), Quantile(drawCpu, 0.5), Quantile(drawWall, 0.5),
        Quantile(limits, 0.5), sdlkit::BlendPath(), sdlkit::CanvasThreads(), LoadAverage());
    std::fflush(stdout);
}

// The bare cost of a frame's pixels, as a median over many runs.
double TimePixelLimit(const sdlkit::CanvasCounts& n) {
    std::vector<double> times;
    for (int r = 0; r < kRounds * kFramesPerRound; ++r) times.push_back(PixelLimitOnce(n));
    return MedianMs(times);
}

// The impact feedback alone, with every pool full and all 250 balls trailing: its draws and
// the present that carries them out.
double TimeFeedbackAlone(bool plainLook) {
    RestoreHeavyFrame();
    save.plainLook = plainLook ? 1 : 0;
    const double t0 = ThreadMs();
    ClearScreen();
    DrawBlockFeedback();
    DrawPaddleFeedback();
    for (int s = 0; s < kBallSlots; ++s)
        if (stageRun.ballActive[s] > 0) DrawBallTrail(s);
    DrawScorePops();
    PresentFrame();
    return ThreadMs() - t0;
}

// The pixels of one frame, counted by the kit's blender.
sdlkit::CanvasCounts CountFrame(Variant v) {
    SetUpFrame(v);
    sdlkit::Counts() = sdlkit::CanvasCounts{};
    DrawFrame();
    return sdlkit::Counts();
}

// Two processes that only spin, one per core, for as long as the object lives.
class BusyCores {
   public:
    BusyCores() {
        for (pid_t& p : pids_) {
            p = fork();
            if (p == 0) {
                volatile unsigned long x = 0;
                for (;;) x = x + 1;
            }
        }
        usleep(200 * 1000);  // let the scheduler spread them
    }
    ~BusyCores() {
        for (pid_t p : pids_)
            if (p > 0) {
                kill(p, SIGKILL);
                waitpid(p, nullptr, 0);
            }
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

   private:
    pid_t pids_[2] = {-1, -1};
};

// The frame as the game runs it beside the busy cores: one frame every 25 ms, each timed on
// the wall clock from its start to its present.
void TimeLoadedFrames(double* wallMs, double* cpuMs) {
    BusyCores busy;
    std::vector<double> wall, cpu;
    double next = WallMs();
    for (int f = 0; f < kWarmUpFrames + kRounds * kFramesPerRound; ++f) {
        const double now = WallMs();
        if (next > now) usleep(useconds_t((next - now) * 1000));
        next = std::max(next, WallMs()) + 25.0;
        SetUpFrame(Variant::Normal);
        const double w0 = WallMs(), c0 = ProcessMs();
        DrawFrame();
        if (f >= kWarmUpFrames) {
            wall.push_back(WallMs() - w0);
            cpu.push_back(ProcessMs() - c0);
        }
    }
    *wallMs = MedianMs(wall);
    *cpuMs = MedianMs(cpu);
}

// The title's background alone (the white screen and the model under its camera), over a
// stretch of the camera's path.
double TimeTitleBackground() {
    SceneId = kSceneTitle;
    std::vector<double> times;
    for (int f = 0; f < kWarmUpFrames + kRounds * kFramesPerRound * 2; ++f) {
        const double t0 = ProcessMs();
        ClearScreen();
        DrawMenuBackground(0);
        PresentFrame();
        if (f >= kWarmUpFrames) times.push_back(ProcessMs() - t0);
    }
    SceneId = kScenePlay;
    return MedianMs(times);
}

long ResidentMb() {
    long kb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmRSS: %ld", &kb) == 1) break;
        std::fclose(f);
    }
    return (kb + 512) / 1024;
}

// Starts the real program, which prints at its first picture and ends there; the time runs
// from just before the start to that line.
bool TimeOneLaunch(double* wallMs, double* cpuMs) {
    int out[2];
    if (pipe(out) != 0) return false;
    const double t0 = WallMs();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        setenv("MILTVAN_EXIT_AT_FIRST_PICTURE", "1", 1);
        unsetenv("SDL_RENDER_DRIVER");  // the program picks its renderer as it always does
        const char* path = "./miltvan";
        char* const argv[] = {const_cast<char*>(path), nullptr};
        execv(path, argv);
        _exit(127);
    }
    close(out[1]);
    char buf[256] = {};
    size_t got = 0;
    ssize_t n;
    while (got + 1 < sizeof buf && (n = read(out[0], buf + got, sizeof buf - 1 - got)) > 0)
        got += size_t(n);
    const double t1 = WallMs();
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const char* line = std::strstr(buf, "first_picture cpu_ms=");
    if (!line) return false;
    *wallMs = t1 - t0;
    *cpuMs = std::atof(line + std::strlen("first_picture cpu_ms="));
    return true;
}

void TimeLaunches() {
    std::vector<double> wall, cpu;
    for (int k = 0; k < kRounds; ++k) {
        double w = 0, c = 0;
        if (!TimeOneLaunch(&w, &c)) {
            std::fprintf(stderr, "first_picture: the program did not report its first picture\n");
            return;
        }
        wall.push_back(w);
        cpu.push_back(c);
    }
    std::printf("first_picture median_ms=%.1f cpu_ms=%.1f goal_ms=800 loadavg=%.1f\n",
                MedianMs(wall), MedianMs(cpu), LoadAverage());
    std::fflush(stdout);
}

// MILTVAN_BENCH_DUMP=folder writes the frames the figures are made of as PPM pictures, to
// compare the look of two builds pixel by pixel.
void DumpFrame(const char* name) {
    const char* folder = std::getenv("MILTVAN_BENCH_DUMP");
    if (!folder || !*folder) return;
    SDL_Renderer* r = sdlkit::C().renderer;
    SDL_RenderSetLogicalSize(r, 0, 0);
    std::vector<uint32_t> px(size_t(sdlkit::kScreenW) * sdlkit::kScreenH);
    const bool read = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(),
                                           sdlkit::kScreenW * 4) == 0;
    SDL_RenderSetLogicalSize(r, sdlkit::kScreenW, sdlkit::kScreenH);
    if (!read) return;
    const std::string path = std::string(folder) + "/" + name + ".ppm";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", sdlkit::kScreenW, sdlkit::kScreenH);
    for (uint32_t p : px) {
        const unsigned char rgb[3] = {Uint8(p >> 16), Uint8(p >> 8), Uint8(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
}

void DumpFrames() {
    if (!std::getenv("MILTVAN_BENCH_DUMP")) return;
    const Variant kinds[] = {Variant::Normal, Variant::WithoutBullets, Variant::PlainLook,
                             Variant::Glowing};
    const char* names[] = {"play", "play_without_bullets", "play_plain", "play_glowing"};
    for (int k = 0; k < 4; ++k) {
        for (int f = 0; f < 3; ++f) {  // the same frame again: turned copies in place
            SetUpFrame(kinds[k]);
            DrawFrame();
        }
        DumpFrame(names[k]);
    }
    SceneId = kSceneTitle;
    for (int f = 0; f < 240; ++f) {
        ClearScreen();
        DrawMenuBackground(0);
        PresentFrame();
        if (f % 80 == 79) DumpFrame(("title" + std::to_string(f / 80)).c_str());
    }
    SceneId = kScenePlay;
}

}  // namespace

int main() {
    // MILTVAN_BENCH_DISPLAY=1 keeps the environment's own video driver (for example under Xvfb).
    const char* own = std::getenv("MILTVAN_BENCH_DISPLAY");
    if (!(own && own[0] == '1')) setenv("SDL_VIDEODRIVER", "dummy", 1);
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
    // MILTVAN_BENCH_QUICK=1 times only the drawing figures (for work on the blender).
    const char* quickSetting = std::getenv("MILTVAN_BENCH_QUICK");
    const bool quick = quickSetting && quickSetting[0] == '1';
    // Start-up first, while this process is still small and nothing else runs.
    if (!quick) TimeLaunches();
    setenv("SDL_RENDER_DRIVER", "software", 1);
    if (StartUp() != 0) {
        std::fprintf(stderr, "play_draw: skipped, the kit could not start\n");
        return 0;
    }
    // A stage of the campaign's first place: its backdrop, its field and its full-length track.
    EnterStageImageSet(0, 0, 0);
    if (MusicHandle <= 0) PlayMusic(4);
    // What entering play readies behind the veil: every turn of the bullet pictures.
    double t0 = ThreadMs();
    PrepareBulletPictures();
    const double prepare = ThreadMs() - t0;
    BuildHeavyFrame();
    KeepHeavyFrame();
    // The stage's first heavy frame, which makes whatever else it meets for the first time:
    // the hitch a player may see when the bullets first fill the screen. The game's thread
    // alone is timed, against the same frame again: pictures still decoding beside start-up
    // must not count.
    SetUpFrame(Variant::Normal);
    t0 = ThreadMs();
    DrawFrame();
    const double firstFrame = ThreadMs() - t0;
    SetUpFrame(Variant::Normal);
    t0 = ThreadMs();
    DrawFrame();
    const double againFrame = ThreadMs() - t0;
    DumpFrames();
    if (const char* size = std::getenv("MILTVAN_BENCH_WINDOW")) {  // e.g. 1920x1080
        int w = 0, h = 0;
        if (std::sscanf(size, "%dx%d", &w, &h) == 2) SDL_SetWindowSize(sdlkit::C().window, w, h);
        ProcessMessages();
    }

    const DrawFigures playFigures = TimeDrawing(Variant::Normal);
    const double play = playFigures.Drawing();
    PrintDrawing("play_draw", playFigures);
    std::printf("play_draw_first_frame thread_ms=%.3f again_thread_ms=%.3f entry_ms=%.3f\n",
                firstFrame, againFrame, prepare);
    const double limit = TimePixelLimit(CountFrame(Variant::Normal));
    std::printf(
        "pixel_limit median_ms=%.3f budget_ratio=%.3f play_draw_ratio=%.2f goal_ratio=1.5 "
        "frame_ratio=%.2f\n",
        limit, limit / 25.0, limit > 0 ? play / limit : 0.0,
        limit > 0 ? playFigures.frame / limit : 0.0);
    TimePairs(CountFrame(Variant::Normal));
    const double glowing = TimeDrawing(Variant::Glowing).Drawing();
    const double glowLimit = TimePixelLimit(CountFrame(Variant::Glowing));
    std::printf(
        "play_draw_glowing median_ms=%.3f budget_ratio=%.3f vs_play_draw=%.2f "
        "pixel_limit_ms=%.3f play_draw_ratio=%.2f\n",
        glowing, glowing / 25.0, play > 0 ? glowing / play : 0.0, glowLimit,
        glowLimit > 0 ? glowing / glowLimit : 0.0);
    const double seeing = TimeDrawing(Variant::Seeing).Drawing();
    const double seeingLimit = TimePixelLimit(CountFrame(Variant::Seeing));
    std::printf(
        "play_draw_seeing outline=on dim=50 median_ms=%.3f budget_ratio=%.3f vs_play_draw=%.2f "
        "pixel_limit_ms=%.3f play_draw_ratio=%.2f\n",
        seeing, seeing / 25.0, play > 0 ? seeing / play : 0.0, seeingLimit,
        seeingLimit > 0 ? seeing / seeingLimit : 0.0);
    std::fflush(stdout);
    if (quick) {
        const sdlkit::CanvasCounts n = CountFrame(Variant::Normal);
        // Where the frame's time goes: the game's pass (logic and the queueing of draws), the
        // blits, and the copy onto the window.
        std::vector<double> pass, blit, show;
        for (int f = 0; f < kRounds * kFramesPerRound; ++f) {
            SetUpFrame(Variant::Normal);
            const double t0 = ProcessMs();
            ClearScreen();
            RunPlay();
            const double t1 = ProcessMs();
            sdlkit::FinishCanvas();
            const double t2 = ProcessMs();
            PresentFrame();
            const double t3 = ProcessMs();
            pass.push_back(t1 - t0);
            blit.push_back(t2 - t1);
            show.push_back(t3 - t2);
        }
        std::printf("parts pass_ms=%.3f blits_ms=%.3f present_ms=%.3f\n", MedianMs(pass),
                    MedianMs(blit), MedianMs(show));
        std::vector<double> blitting;
        for (int f = 0; f < kRounds * kFramesPerRound; ++f)
            blitting.push_back(CountFrame(Variant::Normal).blitMs);
        std::printf("blits_alone median_ms=%.3f\n", MedianMs(blitting));
        std::printf(
            "counts blits=%lld copied=%lld alpha=%lld faded=%lld additive=%lld sdl_draws=%lld\n",
            n.blits, n.copied, n.alphaFull, n.alphaModded, n.additive, n.rendererDraws);
        KitEnd();
        return 0;
    }
    PrintDrawing("play_draw_without_bullets", TimeDrawing(Variant::WithoutBullets));
    PrintDrawing("play_draw_plain_look", TimeDrawing(Variant::PlainLook));
    // Against an empty frame, in alternation, so that a figure this small is not blurred.
    std::vector<double> shown, plain;
    for (int f = 0; f < kWarmUpFrames; ++f) TimeFeedbackAlone(false);
    for (int f = 0; f < kRounds * kFramesPerRound * 4; ++f) {
        shown.push_back(TimeFeedbackAlone(false));
        plain.push_back(TimeFeedbackAlone(true));
    }
    PrintFigure("play_draw_feedback_cost", MedianMs(shown) - MedianMs(plain));
    std::printf("rss_play mb=%ld goal_mb=120 music=%s\n", ResidentMb(),
                IsSoundPlaying(MusicHandle) ? "playing" : "silent");
    std::fflush(stdout);
    PrintFigure("title_frame", TimeTitleBackground());
    double wall = 0, cpu = 0;
    TimeLoadedFrames(&wall, &cpu);
    std::printf("play_frame_loaded median_ms=%.3f budget_ratio=%.3f cpu_ms=%.3f loadavg=%.1f\n",
                wall, wall / 25.0, cpu, LoadAverage());
    std::fflush(stdout);
    KitEnd();
    return 0;
}
