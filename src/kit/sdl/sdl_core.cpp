// SDL backend: configuration, the window and renderer, messages, keyboard and mouse, time, chance.
// SPDX-License-Identifier: MIT
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "kit/kit.h"
#include "kit/sdl/sdl_canvas.h"
#include "kit/sdl/sdl_kit.h"

namespace sdlkit {

Core& C() {
    static Core core;
    return core;
}

namespace {

// Scancodes of the kit's key codes (PC keyboard set 1 numbering).
struct KeyPair {
    SDL_Scancode sdl;
    int kit;
};
const KeyPair kKeyTable[] = {
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16},
    {SDL_SCANCODE_W, 17},
    {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},
    {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},
    {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55},
    {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},
    {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},
    {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69},
    {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_KP_ENTER, 28},
    {SDL_SCANCODE_RCTRL, 157},
    {SDL_SCANCODE_KP_DIVIDE, 181},
    {SDL_SCANCODE_RALT, 184},
    {SDL_SCANCODE_PAUSE, 197},
    {SDL_SCANCODE_HOME, 199},
    {SDL_SCANCODE_UP, 200},
    {SDL_SCANCODE_PAGEUP, 201},
    {SDL_SCANCODE_LEFT, 203},
    {SDL_SCANCODE_RIGHT, 205},
    {SDL_SCANCODE_END, 207},
    {SDL_SCANCODE_DOWN, 208},
    {SDL_SCANCODE_PAGEDOWN, 209},
    {SDL_SCANCODE_INSERT, 210},
    {SDL_SCANCODE_DELETE, 211},
    {SDL_SCANCODE_LGUI, 219},
    {SDL_SCANCODE_RGUI, 220},
};

// A small picture for the window: a ball over a paddle among blocks, drawn in code.
SDL_Surface* MakeIcon() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    auto* px = static_cast<Uint32*>(s->pixels);
    const int pitch = s->pitch / 4;
    auto put = [&](int x, int y, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
        px[y * pitch + x] = SDL_MapRGBA(s->format, r, g, b, a);
    };
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            bool corner = (x < 2 || x > 29) && (y < 2 || y > 29);
            put(x, y, Uint8(20 + y * 2), Uint8(24 + y), Uint8(70 + y * 3), corner ? 0 : 255);
        }
    const Uint8 blockColours[4][3] = {
        {230, 80, 90}, {240, 190, 60}, {90, 200, 120}, {90, 150, 240}};
    for (int i = 0; i < 4; ++i)
        for (int y = 4; y < 10; ++y)
            for (int x = 3 + i * 7; x < 9 + i * 7; ++x)
                put(x, y, blockColours[i][0], blockColours[i][1], blockColours[i][2], 255);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            int dx = x - 16, dy = y - 18;
            if (dx * dx + dy * dy <= 12) put(x, y, 255, 255, 255, 255);
        }
    for (int y = 25; y < 28; ++y)
        for (int x = 9; x < 23; ++x) put(x, y, 250, 150, 60, 255);
    return s;
}

// True for an OpenGL renderer that runs on the processor (Mesa's llvmpipe and its kin): SDL's
// own software renderer draws the game's 2D frames several times faster than those.
bool IsSoftwareGl(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    const char* name = reinterpret_cast<const char*>(getString(0x1F01 /* GL_RENDERER */));
    if (!name) return false;
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (std::strstr(name, soft)) return true;
    return false;
}

int MouseToLogical(int* x, int* y, Uint32* buttons) {
    int wx = 0, wy = 0;
    Uint32 b = SDL_GetMouseState(&wx, &wy);
    if (buttons) *buttons = b;
    WindowToFrame(wx, wy, x, y);
    return 0;
}

// Mouse events carry frame pixels, as the kit's own mouse position does: the dialogs' event
// loops hit-test their buttons with them. Runs as the event is queued. (Drawing straight into
// the window, SDL's logical size does this itself.)
int MouseEventsToFrame(void*, SDL_Event* e) {
    if (!C().onCanvas) return 1;
    switch (e->type) {
        case SDL_MOUSEMOTION:
            WindowToFrame(e->motion.x, e->motion.y, &e->motion.x, &e->motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            WindowToFrame(e->button.x, e->button.y, &e->button.x, &e->button.y);
            break;
        case SDL_MOUSEWHEEL:
            WindowToFrame(e->wheel.mouseX, e->wheel.mouseY, &e->wheel.mouseX, &e->wheel.mouseY);
            break;
        default:
            break;
    }
    return 1;
}

// The frame as drawn so far, scaled into the window's output with bars around it; the window
// is the draw target afterwards.
void PresentCanvas() {
    auto& c = C();
    SDL_Renderer* r = c.renderer;
    SDL_SetRenderTarget(r, nullptr);
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(r, &w, &h) == 0 && w > 0 && h > 0) {
        c.outputW = w;
        c.outputH = h;
    }
    const FramePlacement place = PlaceFrame(c.outputW, c.outputH);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_SetTextureScaleMode(c.canvas, place.scaleMode);
    SDL_RenderCopy(r, c.canvas, nullptr, &place.dst);
    SDL_RenderPresent(r);
}

// Where the next frame is drawn, chosen by the window's output as it is now (the window is the
// draw target on entry). An output larger than the frame (either way) gets the canvas: it is
// drawn at the frame's size and scaled up once, sharply by whole multiples. A smaller or equal
// one is drawn into straight, SDL's logical size scaling each drawing down: fewer pixels to
// fill and no copy (a window of exactly the frame's size is drawn as it always was).
void ChooseDrawTarget() {
    auto& c = C();
    SDL_Renderer* r = c.renderer;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(r, &w, &h) == 0 && w > 0 && h > 0) {
        c.outputW = w;
        c.outputH = h;
    }
    const bool canvas = c.canvas && (c.outputW > kScreenW || c.outputH > kScreenH);
    if (canvas) {
        if (!c.onCanvas) SDL_RenderSetLogicalSize(r, 0, 0);
        c.onCanvas = SDL_SetRenderTarget(r, c.canvas) == 0;
        if (c.onCanvas) return;
    }
    int logicalW = 0, logicalH = 0;
    SDL_RenderGetLogicalSize(r, &logicalW, &logicalH);
    if (logicalW != kScreenW || logicalH != kScreenH)
        SDL_RenderSetLogicalSize(r, kScreenW, kScreenH);
    c.onCanvas = false;
}

// Makes the frame's target texture for windows larger than the frame; without one (a renderer
// that cannot draw into a texture) SDL's logical size scales every drawing at every size. The
// kit's software canvas is a frame of its own and needs none: it is placed when presented.
void StartFrameTarget() {
    auto& c = C();
    SDL_Renderer* r = c.renderer;
    if (CanvasExists()) {
        ChooseDrawTarget();
        return;
    }
    // The software renderer copies fastest between surfaces of one layout.
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    if (c.softwareRenderer) {
        const Uint32 windowFormat = SDL_GetWindowPixelFormat(c.window);
        if (windowFormat != SDL_PIXELFORMAT_UNKNOWN && SDL_BITSPERPIXEL(windowFormat) == 32)
            format = windowFormat;
    }
    c.canvas = SDL_CreateTexture(r, format, SDL_TEXTUREACCESS_TARGET, kScreenW, kScreenH);
    if (c.canvas && SDL_SetRenderTarget(r, c.canvas) != 0) {
        SDL_DestroyTexture(c.canvas);
        c.canvas = nullptr;
    }
    SDL_SetRenderTarget(r, nullptr);
    if (c.canvas) {
        SDL_SetTextureBlendMode(c.canvas, SDL_BLENDMODE_NONE);
        SDL_AddEventWatch(MouseEventsToFrame, nullptr);
    }
    ChooseDrawTarget();
}

int KitButtons(Uint32 b) {
    int out = 0;
    if (b & SDL_BUTTON_LMASK) out |= kMouseLeft;
    if (b & SDL_BUTTON_RMASK) out |= kMouseRight;
    if (b & SDL_BUTTON_MMASK) out |= kMouseMiddle;
    return out;
}

// SDL writes the old WM_NAME as a Latin-1 STRING holding the title's UTF-8 bytes, so tools and
// window managers that read WM_NAME show a Japanese title as mojibake and cannot find the window
// by it. Write it again as UTF8_STRING, the type _NET_WM_NAME already has.
void FixX11Title(SDL_Window* window, const std::string& title) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    if (utf8 == None) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
    XChangeProperty(display, info.info.x11.window, XA_WM_NAME, utf8, 8, PropModeReplace, bytes,
                    int(title.size()));
    XChangeProperty(display, info.info.x11.window, XA_WM_ICON_NAME, utf8, 8, PropModeReplace, bytes,
                    int(title.size()));
    XFlush(display);
#else
    (void)window;
    (void)title;
#endif
}

// Full screen is a request to the window manager; on a bare X server (no manager) nobody acts
// on it and the window keeps its old size while SDL draws for the whole screen, which crops the
// picture. There the window is made to cover its screen directly.
void CoverScreenWithoutWindowManager(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!window || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) !=
                       SDL_WINDOW_FULLSCREEN_DESKTOP)
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const int got = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                           AnyPropertyType, &type, &format, &count, &after, &data);
        if (data) XFree(data);
        if (got == Success && type != None && count > 0) return;  // a manager handles it
    }
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0) return;
    XMoveResizeWindow(display, info.info.x11.window, bounds.x, bounds.y, unsigned(bounds.w),
                      unsigned(bounds.h));
    XFlush(display);
#else
    (void)window;
#endif
}

}  // namespace

FramePlacement PlaceFrame(int outW, int outH) {
    FramePlacement place{{0, 0, kScreenW, kScreenH}, SDL_ScaleModeNearest};
    if (outW <= 0 || outH <= 0) return place;
    const double fit = std::min(double(outW) / kScreenW, double(outH) / kScreenH);
    const int whole = int(fit);
    // A whole multiple that leaves at most a sixteenth of the fitted size unused stays sharp
    // (a window a few pixels larger than twice the frame); below that, smooth scaling fills the
    // window better than a small sharp picture in wide bars would.
    if (whole >= 1 && whole * 16 >= fit * 15) {
        place.dst.w = kScreenW * whole;
        place.dst.h = kScreenH * whole;
    } else if (outW * kScreenH <= outH * kScreenW) {
        place.dst.w = outW;
        place.dst.h = std::max(1, (outW * kScreenH + kScreenW / 2) / kScreenW);
        place.scaleMode = SDL_ScaleModeLinear;
    } else {
        place.dst.h = outH;
        place.dst.w = std::max(1, (outH * kScreenW + kScreenH / 2) / kScreenH);
        place.scaleMode = SDL_ScaleModeLinear;
    }
    place.dst.x = (outW - place.dst.w) / 2;
    place.dst.y = (outH - place.dst.h) / 2;
    return place;
}

void WindowToFrame(int wx, int wy, int* fx, int* fy) {
    const auto& c = C();
    // The software canvas is placed by PlaceFrame even while SDL's logical size is set.
    if (!c.onCanvas && !CanvasExists()) {
        float lx = float(wx), ly = float(wy);
        if (c.renderer) SDL_RenderWindowToLogical(c.renderer, wx, wy, &lx, &ly);
        *fx = std::clamp(int(std::floor(lx)), 0, kScreenW - 1);
        *fy = std::clamp(int(std::floor(ly)), 0, kScreenH - 1);
        return;
    }
    int winW = 0, winH = 0;
    if (c.window) SDL_GetWindowSize(c.window, &winW, &winH);
    // Window points to output pixels: they differ on a high-DPI screen.
    double px = wx, py = wy;
    if (winW > 0 && winH > 0) {
        px = (wx + 0.5) * c.outputW / winW;
        py = (wy + 0.5) * c.outputH / winH;
    }
    const SDL_Rect d = PlaceFrame(c.outputW, c.outputH).dst;
    const int x = int(std::floor((px - d.x) * kScreenW / d.w));
    const int y = int(std::floor((py - d.y) * kScreenH / d.h));
    *fx = std::clamp(x, 0, kScreenW - 1);
    *fy = std::clamp(y, 0, kScreenH - 1);
}

int KitKeyOf(SDL_Scancode code) {
    for (const KeyPair& p : kKeyTable)
        if (p.sdl == code) return p.kit;
    return 0;
}

void RawKeyStates(unsigned char* states256) {
    std::memset(states256, 0, 256);
    int count = 0;
    const Uint8* sdl = SDL_GetKeyboardState(&count);
    if (!sdl) return;
    for (const KeyPair& p : kKeyTable)
        if (p.sdl < count && sdl[p.sdl]) states256[p.kit] = 1;
}

void LatchHeldInput() {
    unsigned char states[256];
    RawKeyStates(states);
    for (int k = 0; k < 256; ++k) C().keyLatched[k] = states[k] != 0;
    for (bool& t : C().keyTapped) t = false;
    for (bool& t : C().modifierLetGo) t = false;
    C().buttonsTapped = 0;
    int x, y;
    Uint32 b = 0;
    MouseToLogical(&x, &y, &b);
    C().buttonsLatched = KitButtons(b);
    LatchPads();
}

bool HandleCommonEvent(const SDL_Event& e) {
    NotePadEvent(e);
    if (e.type == SDL_QUIT ||
        (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
        C().closed = true;
        return true;
    }
    return false;
}

}  // namespace sdlkit

using sdlkit::C;

// ---- configuration ----

int SetScreenMode(int, int, int, int) {
    // The logical screen is always 1024 x 768; colour depth and refresh are the display's.
    return 0;
}

int ChangeWindowMode(int windowed) {
    C().config.windowed = windowed;
    if (C().window) {
        SDL_SetWindowFullscreen(C().window, windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        sdlkit::CoverScreenWithoutWindowManager(C().window);
    }
    return 0;
}

int SetRunInBackground(int) {
    // The loop never waits for focus; a full-screen window must not shrink to the task bar either.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    return 0;
}

int SetWindowTitle(const char* title) {
    C().config.title = title ? title : "";
    if (C().window) {
        SDL_SetWindowTitle(C().window, C().config.title.c_str());
        sdlkit::FixX11Title(C().window, C().config.title);
    }
    return 0;
}

int SetLogOutput(int) { return 0; }

int SetWindowResizable(int resizable, int) {
    C().config.resizable = resizable;
    if (C().window) SDL_SetWindowResizable(C().window, resizable ? SDL_TRUE : SDL_FALSE);
    return 0;
}

int SetWindowIcon(int) {
    // There are no resources on this platform: the icon is drawn in code when the window opens.
    return 0;
}

namespace {

// SDL falls back on drivers that draw into memory when no display answers; a game on one of
// them would run on for ever with nothing on screen. They are for the tests, which name them.
bool PlayerCanSee(const char* driver) {
    for (const char* hidden : {"offscreen", "dummy", "evdev"})
        if (SDL_strcasecmp(driver, hidden) == 0) return false;
    return true;
}

bool Set(const char* variable) {
    const char* value = SDL_getenv(variable);
    return value && *value;
}

// Which display the program looks for, for the message when it cannot be reached.
std::string DisplayNamed() {
    std::string named;
    if (Set("DISPLAY")) named = std::string("display ") + SDL_getenv("DISPLAY");
    if (Set("WAYLAND_DISPLAY"))
        named += (named.empty() ? "Wayland display " : " or Wayland display ") +
                 std::string(SDL_getenv("WAYLAND_DISPLAY"));
    return named.empty() ? "a display (DISPLAY and WAYLAND_DISPLAY are not set)" : named;
}

// Wayland without a display name and without a runtime folder cannot connect; trying only
// prints the library's complaint.
bool WorthTrying(const char* driver) {
    if (!PlayerCanSee(driver)) return false;
    if (SDL_strcasecmp(driver, "wayland") == 0)
        return Set("WAYLAND_DISPLAY") || Set("XDG_RUNTIME_DIR");
    return true;
}

}  // namespace

int OpenDisplay() {
    auto& c = C();
    if (c.displayOpen) return 0;
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        c.problem = std::string("SDL cannot start: ") + SDL_GetError();
        return -1;
    }
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked && *asked) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            c.displayOpen = true;
            return 0;
        }
        c.problem = std::string("cannot open the video driver ") + asked + ": " + SDL_GetError();
        SDL_Quit();
        return -1;
    }
    // A first connection that the X server drops while it resets succeeds on the next try, so
    // a failed round is tried again for a moment; a display that is not there fails at once
    // every time, and the whole wait stays well under a second.
    constexpr Uint32 kTryingMs = 600, kPauseMs = 100;
    const Uint32 start = SDL_GetTicks();
    std::string said;
    for (;;) {
        said.clear();
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
            const char* driver = SDL_GetVideoDriver(i);
            if (!driver || !WorthTrying(driver)) continue;
            SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
            const int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
            SDL_ResetHint(SDL_HINT_VIDEODRIVER);
            if (started == 0) {
                c.displayOpen = true;
                return 0;
            }
            said += std::string(said.empty() ? "" : "; ") + driver + ": " + SDL_GetError();
        }
        if (SDL_GetTicks() - start + kPauseMs > kTryingMs) break;
        SDL_Delay(kPauseMs);
    }
    c.problem = "cannot reach " + DisplayNamed() +
                " (SDL: " + (said.empty() ? "no video driver to try" : said) + ")";
    SDL_Quit();
    return -1;
}

const char* KitProblem() { return C().problem.c_str(); }

int KitInit() {
    auto& c = C();
    if (c.started) return 0;
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (OpenDisplay() != 0) return -1;
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (c.config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (!c.config.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    c.window = SDL_CreateWindow(c.config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, sdlkit::kScreenW, sdlkit::kScreenH, flags);
    if (!c.window) {
        c.problem = "cannot open a window on " + DisplayNamed() + ": " + SDL_GetError();
        c.displayOpen = false;
        SDL_Quit();
        return -1;
    }
    c.renderer = SDL_CreateRenderer(c.window, -1, SDL_RENDERER_ACCELERATED);
    if (c.renderer && sdlkit::IsSoftwareGl(c.renderer)) {
        SDL_DestroyRenderer(c.renderer);
        c.renderer = nullptr;
        // Straight to the window's own pixels, not through a texture of the software GL.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (!c.renderer) c.renderer = SDL_CreateRenderer(c.window, -1, SDL_RENDERER_SOFTWARE);
    if (!c.renderer) {
        c.problem = std::string("cannot draw in the window: ") + SDL_GetError();
        SDL_DestroyWindow(c.window);
        c.window = nullptr;
        c.displayOpen = false;
        SDL_Quit();
        return -1;
    }
    IMG_Init(IMG_INIT_PNG);
    SDL_RendererInfo info;
    c.softwareRenderer =
        SDL_GetRendererInfo(c.renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    // The software renderer's frames are blended by the kit into its own canvas; other
    // renderers get a target texture for windows larger than the frame.
    sdlkit::StartCanvas();
    sdlkit::StartFrameTarget();
    // Below this the menus' text would be too small to read.
    SDL_SetWindowMinimumSize(c.window, sdlkit::kScreenW / 4, sdlkit::kScreenH / 4);
    if (SDL_Surface* icon = sdlkit::MakeIcon()) {
        SDL_SetWindowIcon(c.window, icon);
        SDL_FreeSurface(icon);
    }
    // After the renderer: making one may have made the X window anew.
    sdlkit::FixX11Title(c.window, c.config.title);
    SDL_ShowWindow(c.window);
    sdlkit::CoverScreenWithoutWindowManager(c.window);
    SDL_ShowCursor(c.pointerShown ? SDL_ENABLE : SDL_DISABLE);
    ClearScreen();
    PresentFrame();
    // Each run of the program plays differently; a run that must repeat seeds again.
    SeedRandom(uint32_t(std::chrono::system_clock::now().time_since_epoch().count()));
    c.closed = false;
    c.started = true;
    sdlkit::StartSound();
    sdlkit::StartPads();
    return 0;
}

int SetDrawTarget(int target) {
    if (!C().renderer) return -1;
    return target == kBackBuffer ? 0 : -1;
}

int SetTransparentColour(int red, int green, int blue) {
    C().config.keyR = red;
    C().config.keyG = green;
    C().config.keyB = blue;
    return 0;
}

int SetFontSize(int size) {
    if (size > 0 && size <= 200) C().config.fontSize = size;
    return 0;
}

int KitEnd() {
    auto& c = C();
    sdlkit::EndPads();
    sdlkit::EndSound();
    sdlkit::FreeTextCache();
    sdlkit::FreeAllImages();
    sdlkit::FreeAllModels();
    sdlkit::EndCanvas();
    if (c.canvas) {
        SDL_DelEventWatch(sdlkit::MouseEventsToFrame, nullptr);
        SDL_DestroyTexture(c.canvas);
    }
    if (c.renderer) SDL_DestroyRenderer(c.renderer);
    if (c.window) SDL_DestroyWindow(c.window);
    c.canvas = nullptr;
    c.onCanvas = false;
    c.renderer = nullptr;
    c.window = nullptr;
    c.started = false;
    c.displayOpen = false;
    IMG_Quit();
    SDL_Quit();
    return 0;
}

// ---- frame loop ----

namespace {

bool IsModifierKey(int k) {
    return k == kKeyLControl || k == kKeyRControl || k == kKeyLShift || k == kKeyRShift ||
           k == 56 /* left Alt */ || k == 184 /* right Alt */;
}

}  // namespace

int ProcessMessages() {
    auto& c = C();
    for (bool& t : c.keyTapped) t = false;
    for (bool& t : c.modifierLetGo) t = false;
    c.buttonsTapped = 0;
    sdlkit::ForgetPadTaps();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (sdlkit::HandleCommonEvent(e)) continue;
        if (e.type == SDL_DROPFILE) {
            if (e.drop.file) c.droppedFiles.push_back(e.drop.file);
            SDL_free(e.drop.file);
        } else if (e.type == SDL_KEYDOWN && !e.key.repeat) {
            if (int k = sdlkit::KitKeyOf(e.key.keysym.scancode)) c.keyTapped[k] = true;
        } else if (e.type == SDL_KEYUP) {
            const int k = sdlkit::KitKeyOf(e.key.keysym.scancode);
            if (IsModifierKey(k)) c.modifierLetGo[k] = true;
        } else if (e.type == SDL_MOUSEBUTTONDOWN) {
            if (e.button.button == SDL_BUTTON_LEFT) c.buttonsTapped |= kMouseLeft;
            if (e.button.button == SDL_BUTTON_RIGHT) c.buttonsTapped |= kMouseRight;
            if (e.button.button == SDL_BUTTON_MIDDLE) c.buttonsTapped |= kMouseMiddle;
        }
    }
    return C().closed ? 1 : 0;
}

void CancelWindowClose() { C().closed = false; }

std::vector<std::string> TakeDroppedFiles() {
    std::vector<std::string> files;
    files.swap(C().droppedFiles);
    return files;
}

int ClearScreen() {
    if (!C().renderer) return -1;
    if (C().drawNothing) return 0;
    if (sdlkit::ClearCanvas()) return 0;
    SDL_SetRenderDrawBlendMode(C().renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(C().renderer, 0, 0, 0, 255);
    return SDL_RenderClear(C().renderer) == 0 ? 0 : -1;
}

int PresentFrame() {
    if (!C().renderer) return -1;
    if (C().drawNothing) return 0;
    sdlkit::BeforePresent();  // the software canvas goes onto the window, placed like the target
    if (C().onCanvas)
        sdlkit::PresentCanvas();
    else
        SDL_RenderPresent(C().renderer);
    sdlkit::ChooseDrawTarget();
    return 0;
}

int NowMs() { return int(SDL_GetTicks()); }

void SleepMs(int ms) {
    if (ms > 0) SDL_Delay(Uint32(ms));
}

// ---- input ----

int GetKeyStates(unsigned char* states256) {
    if (!states256) return -1;
    sdlkit::RawKeyStates(states256);
    bool chord = false;  // a key other than a modifier went down in this pass
    for (int k = 0; k < 256; ++k) chord = chord || (C().keyTapped[k] && !IsModifierKey(k));
    for (int k = 0; k < 256; ++k) {
        if (C().keyTapped[k] || (chord && C().modifierLetGo[k])) states256[k] = 1;
        if (!states256[k])
            C().keyLatched[k] = false;
        else if (C().keyLatched[k])
            states256[k] = 0;
    }
    return 0;
}

int IsKeyDown(int key) {
    if (key < 0 || key > 255) return 0;
    unsigned char states[256];
    GetKeyStates(states);
    return states[key];
}

int GetMousePos(int* x, int* y) {
    int lx = 0, ly = 0;
    sdlkit::MouseToLogical(&lx, &ly, nullptr);
    if (x) *x = lx;
    if (y) *y = ly;
    return 0;
}

int GetMouseButtons() {
    Uint32 b = 0;
    int x, y;
    sdlkit::MouseToLogical(&x, &y, &b);
    int kit = sdlkit::KitButtons(b) | C().buttonsTapped;
    C().buttonsLatched &= kit;  // a released button is the game's again
    return kit & ~C().buttonsLatched;
}

int TextWidth(const char* text) { return text ? sdlkit::TextWidth(text, C().config.fontSize) : 0; }

int ShowPointer(int shown) {
    const bool want = shown != 0;
    if (want == C().pointerShown) return 0;
    C().pointerShown = want;
    if (C().started) SDL_ShowCursor(want ? SDL_ENABLE : SDL_DISABLE);
    return 0;
}

namespace sdlkit {
PointerForDialog::PointerForDialog() {
    if (C().started) SDL_ShowCursor(SDL_ENABLE);
}
PointerForDialog::~PointerForDialog() {
    if (C().started) SDL_ShowCursor(C().pointerShown ? SDL_ENABLE : SDL_DISABLE);
}
}  // namespace sdlkit
