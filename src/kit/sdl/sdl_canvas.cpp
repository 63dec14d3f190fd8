// The software frame: a streaming texture of the window's software renderer whose pixels the kit
// writes straight into, a second software renderer over the same pixels for what SDL draws, and
// one copy onto the window per frame (so the window's logical size and scaling still apply).
// SPDX-License-Identifier: MIT
#include "kit/sdl/sdl_canvas.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/sdl/sdl_kit.h"

namespace sdlkit {
namespace {

struct Canvas {
    SDL_Texture* texture = nullptr;    // on the window's renderer
    SDL_Surface* surface = nullptr;    // the texture's pixels, as a surface
    SDL_Renderer* renderer = nullptr;  // SDL's software renderer over those pixels
    uint32_t* pixels = nullptr;
    int pitch = 0;          // in pixels
    bool queued = false;    // the canvas renderer holds drawing not yet done
    bool onWindow = false;  // a dialog draws on the window itself
} canvas;

CanvasCounts counts;

// The kit's own blits are gathered and carried out a band of rows at a time, every blit that
// touches the band in the order the game made them: a band stays in the processor's cache
// while thousands of small pictures land on it, where blitting each at once would fetch its
// rows from memory again and again. The result is the same as blitting them one by one.
constexpr int kBandRows = 32;
constexpr int kBands = (kScreenH + kBandRows - 1) / kBandRows;

struct Blit {
    const uint32_t* pixels;  // null: fill with `colour`
    int pitch, w, h, x, y;
    BlendOp op;
    int alphaMod;
    const uint16_t* spans;  // of the first row blitted, or null
    int spanShift;          // pixels cut off at the left
    uint32_t colour;        // of a fill
    const uint32_t* rowAt;  // packed rows (see BlendPixels): of the first row blitted, or null
};

// True when the blit leaves nothing of what was under it: a copy or a fill (a picture of
// packed rows puts down only their spans).
bool Covers(const Blit& k) { return k.op == BlendOp::Copy && !k.rowAt; }
std::vector<Blit> blits;
std::vector<int> bandBlits[kBands];

double ThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// One band's blits, in the order the game made them.
void RunBand(int b) {
    const int top = b * kBandRows, bottom = std::min(kScreenH, top + kBandRows);
    const std::vector<int>& list = bandBlits[b];
    for (size_t n = 0; n < list.size(); ++n) {
        const Blit& k = blits[size_t(list[n])];
        const int y0 = std::max(top, k.y), y1 = std::min(bottom, k.y + k.h);
        if (!k.pixels) {
            // A fill (the frame's clear, above all) that the next blit covers wholly on one
            // side is cut back to what stays in sight.
            int x0 = k.x, x1 = k.x + k.w;
            if (n + 1 < list.size()) {
                const Blit& next = blits[size_t(list[n + 1])];
                if (Covers(next) && next.y <= y0 && next.y + next.h >= y1) {
                    if (next.x <= x0) x0 = std::max(x0, next.x + next.w);
                    if (next.x + next.w >= x1) x1 = std::min(x1, next.x);
                }
            }
            uint32_t* dst = canvas.pixels + ptrdiff_t(y0) * canvas.pitch;
            for (int y = y0; y < y1 && x0 < x1; ++y, dst += canvas.pitch)
                std::fill(dst + x0, dst + x1, k.colour);
            continue;
        }
        uint32_t* dst = canvas.pixels + ptrdiff_t(y0) * canvas.pitch + k.x;
        BlendPixels(dst, canvas.pitch, k.pixels + ptrdiff_t(y0 - k.y) * k.pitch, k.pitch, k.w,
                    y1 - y0, k.op, k.alphaMod, k.spans ? k.spans + 2 * (y0 - k.y) : nullptr,
                    k.spanShift, k.rowAt ? k.rowAt + (y0 - k.y) : nullptr);
    }
}

// Bands are independent, so a second thread takes bands beside the game's thread: on a busy
// machine the game then gets two shares of the processors for its heaviest work. Bands are
// claimed one at a time, so a helper that is slow to wake only takes fewer of them.
struct Helper {
    std::mutex lock;
    std::condition_variable wake, done;
    std::thread thread;
    long long generation = 0;
    bool stopping = false;
    std::atomic<int> nextBand{kBands};
    std::atomic<int> bandsDone{0};

    void TakeBands() {
        for (int b; (b = nextBand.fetch_add(1)) < kBands;) {
            RunBand(b);
            if (bandsDone.fetch_add(1) + 1 == kBands) {
                std::lock_guard<std::mutex> guard(lock);
                done.notify_all();
            }
        }
    }
    // The game's thread, out of bands, waits for the one the helper is still blending. It sleeps
    // rather than spins: on a busy machine the helper may be waiting for a processor, and a
    // spinning game would burn the time the helper needs.
    void WaitForBands() {
        for (int spin = 0; spin < 64; ++spin) {
            if (bandsDone.load() >= kBands) return;
            std::this_thread::yield();
        }
        std::unique_lock<std::mutex> guard(lock);
        done.wait(guard, [&] { return bandsDone.load() >= kBands; });
    }
    void Work() {
        long long seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> guard(lock);
                wake.wait(guard, [&] { return stopping || generation != seen; });
                if (stopping) return;
                seen = generation;
            }
            TakeBands();
        }
    }
    void Start() {
        if (thread.joinable() || std::thread::hardware_concurrency() < 2) return;
        stopping = false;
        thread = std::thread([this] { Work(); });
    }
    void Stop() {
        {
            std::lock_guard<std::mutex> guard(lock);
            stopping = true;
            wake.notify_all();
        }
        if (thread.joinable()) thread.join();
    }
    ~Helper() { Stop(); }
} helper;

// Below this many blits a frame is done before a helper could wake.
constexpr size_t kBlitsWorthSharing = 256;

void RunBlits() {
    if (blits.empty()) return;
    const double start = ThreadMs();
    if (helper.thread.joinable() && blits.size() >= kBlitsWorthSharing) {
        helper.bandsDone.store(0);
        helper.nextBand.store(0);
        {
            std::lock_guard<std::mutex> guard(helper.lock);
            helper.generation += 1;
        }
        helper.wake.notify_one();
        helper.TakeBands();
        helper.WaitForBands();
    } else {
        for (int b = 0; b < kBands; ++b) RunBand(b);
    }
    for (std::vector<int>& band : bandBlits) band.clear();
    blits.clear();
    counts.blitMs += ThreadMs() - start;
}

void AddBlit(const Blit& k) {
    const int index = int(blits.size());
    blits.push_back(k);
    for (int b = k.y / kBandRows; b <= (k.y + k.h - 1) / kBandRows; ++b)
        bandBlits[b].push_back(index);
}

// Lets queued SDL drawing land before the kit blits itself, so that the order of the game's
// calls is the order on screen.
void Settle() {
    if (!canvas.queued) return;
    SDL_RenderFlush(canvas.renderer);
    canvas.queued = false;
}

// Carries out everything drawn so far, whoever queued it.
void Finish() {
    RunBlits();
    Settle();
}

// A launch timed from outside: MILTVAN_EXIT_AT_FIRST_PICTURE=1 makes the program print the
// processor time it took to its first picture and end there.
void ExitAtFirstPictureIfAsked() {
    static const bool asked = [] {
        const char* v = std::getenv("MILTVAN_EXIT_AT_FIRST_PICTURE");
        return v && v[0] == '1';
    }();
    if (!asked) return;
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    std::printf("first_picture cpu_ms=%.1f\n", t.tv_sec * 1000.0 + t.tv_nsec / 1e6);
    std::fflush(stdout);
    _exit(0);
}

}  // namespace

CanvasCounts& Counts() { return counts; }

bool CanvasActive() { return canvas.pixels && !canvas.onWindow; }

bool CanvasExists() { return canvas.pixels != nullptr; }

SDL_Renderer* TextureRenderer() { return canvas.pixels ? canvas.renderer : C().renderer; }

SDL_Renderer* DrawRenderer() { return CanvasActive() ? canvas.renderer : C().renderer; }

void NoteRendererDrawing() {
    if (!CanvasActive()) return;
    RunBlits();  // SDL draws over what the kit blitted before
    canvas.queued = true;
    counts.rendererDraws += 1;
}

void FinishCanvas() {
    if (canvas.pixels) Finish();
}

void StartCanvas() {
    Core& c = C();
    if (!c.renderer || !c.softwareRenderer || canvas.pixels) return;
    // MILTVAN_SOFTWARE_CANVAS=0 leaves every drawing to SDL's renderer on the window itself.
    const char* setting = std::getenv("MILTVAN_SOFTWARE_CANVAS");
    if (setting && setting[0] == '0') return;
    // The software renderer's streaming texture is a plain surface whose pixels stay where
    // they are for the texture's life, so the kit may keep writing into them between frames.
    SDL_Texture* t = SDL_CreateTexture(c.renderer, SDL_PIXELFORMAT_RGB888,
                                       SDL_TEXTUREACCESS_STREAMING, kScreenW, kScreenH);
    if (!t) return;
    void* px = nullptr;
    int pitchBytes = 0;
    if (SDL_LockTexture(t, nullptr, &px, &pitchBytes) != 0) {
        SDL_DestroyTexture(t);
        return;
    }
    SDL_UnlockTexture(t);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px, kScreenW, kScreenH, 32, pitchBytes,
                                                        SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* r = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
    if (!r) {
        if (s) SDL_FreeSurface(s);
        SDL_DestroyTexture(t);
        return;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    canvas.texture = t;
    canvas.surface = s;
    canvas.renderer = r;
    canvas.pixels = static_cast<uint32_t*>(px);
    canvas.pitch = pitchBytes / 4;
    std::memset(px, 0, size_t(pitchBytes) * kScreenH);
    helper.Start();
}

void EndCanvas() {
    helper.Stop();
    for (std::vector<int>& band : bandBlits) band.clear();
    blits.clear();
    if (canvas.renderer) SDL_DestroyRenderer(canvas.renderer);
    if (canvas.surface) SDL_FreeSurface(canvas.surface);
    if (canvas.texture) SDL_DestroyTexture(canvas.texture);
    canvas = Canvas{};
}

void CanvasBlit(const uint32_t* pixels, int pitch, int w, int h, int x, int y, BlendOp op,
                int alphaMod, const uint16_t* spans, int shownW, const uint32_t* rowAt) {
    if (!CanvasActive()) return;
    // What the game drew is counted, not the padding: the figures compare the two.
    int shown = shownW >= 0 ? std::min(shownW, w) : w;
    if (!spans) rowAt = nullptr;
    if (rowAt) pitch = 0;  // packed rows are found through rowAt alone
    if (op == BlendOp::Copy && !rowAt) spans = nullptr;  // a copy writes clear pixels too
    // Clip at the canvas's edges.
    int spanShift = 0;
    if (x < 0) {
        if (!rowAt) pixels -= x;
        spanShift = -x;
        w += x;
        shown += x;
        x = 0;
    }
    if (y < 0) {
        pixels -= ptrdiff_t(y) * pitch;
        if (spans) spans -= 2 * ptrdiff_t(y);
        if (rowAt) rowAt -= y;
        h += y;
        y = 0;
    }
    if (x + w > kScreenW) w = kScreenW - x;
    if (y + h > kScreenH) h = kScreenH - y;
    shown = std::min(shown, w);
    if (w <= 0 || h <= 0) return;
    const long long n = (long long)std::max(shown, 0) * h;
    Settle();
    AddBlit(Blit{pixels, pitch, w, h, x, y, op, alphaMod, spans, spanShift, 0, rowAt});
    counts.blits += 1;
    if (op == BlendOp::Copy)
        counts.copied += n;
    else if (op == BlendOp::Add)
        counts.additive += n;
    else if (alphaMod == 255)
        counts.alphaFull += n;
    else
        counts.alphaModded += n;
}

bool ClearCanvas() {
    if (!CanvasActive()) return false;
    // Whatever is still queued is cleared away with the rest, band by band with what follows.
    canvas.queued = false;
    SDL_RenderFlush(canvas.renderer);
    for (std::vector<int>& band : bandBlits) band.clear();
    blits.clear();
    AddBlit(Blit{nullptr, 0, kScreenW, kScreenH, 0, 0, BlendOp::Copy, 255, nullptr, 0, 0, nullptr});
    counts.copied += (long long)kScreenW * kScreenH;
    return true;
}

bool CanvasFill(int x, int y, int w, int h, uint32_t colour) {
    if (!CanvasActive()) return false;
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    w = std::min(w, kScreenW - x);
    h = std::min(h, kScreenH - y);
    if (w <= 0 || h <= 0) return true;
    Settle();
    AddBlit(Blit{nullptr, 0, w, h, x, y, BlendOp::Copy, 255, nullptr, 0, colour, nullptr});
    counts.blits += 1;
    counts.copied += (long long)w * h;
    return true;
}

// The canvas onto the window's renderer: as it is when the output is the frame's size, else
// placed as PlaceFrame says (black bars, sharp whole multiples), SDL's logical size aside.
static void CopyCanvasToWindow() {
    SDL_Renderer* r = C().renderer;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);
    if (w == kScreenW && h == kScreenH) {
        SDL_RenderCopy(r, canvas.texture, nullptr, nullptr);
        return;
    }
    int logicalW = 0, logicalH = 0;
    SDL_RenderGetLogicalSize(r, &logicalW, &logicalH);
    SDL_RenderSetLogicalSize(r, 0, 0);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    const FramePlacement place = PlaceFrame(w, h);
    SDL_SetTextureScaleMode(canvas.texture, place.scaleMode);
    SDL_RenderCopy(r, canvas.texture, nullptr, &place.dst);
    if (logicalW > 0 && logicalH > 0) SDL_RenderSetLogicalSize(r, logicalW, logicalH);
}

void BeforePresent() {
    if (CanvasActive()) {
        Finish();
        CopyCanvasToWindow();
        counts.copied += (long long)kScreenW * kScreenH;
    }
    ExitAtFirstPictureIfAsked();
}

DrawOnWindow::DrawOnWindow() : was_(canvas.onWindow) {
    if (!canvas.pixels || canvas.onWindow) return;
    Finish();
    CopyCanvasToWindow();
    canvas.onWindow = true;
}

DrawOnWindow::~DrawOnWindow() { canvas.onWindow = was_; }

int CanvasThreads() { return helper.thread.joinable() ? 2 : 1; }

}  // namespace sdlkit
