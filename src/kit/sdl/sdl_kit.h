// State shared by the files of the SDL backend: the window, the renderer and the input latches.
// SPDX-License-Identifier: MIT
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sdlkit {

constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;

struct Config {
    int windowed = 0;
    int resizable = 1;
    std::string title = "Miltvan";
    int keyR = -1, keyG = -1, keyB = -1;  // colour key of images loaded later
    std::string fontFace;
    int fontSize = 16;
};

struct Core {
    Config config;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool started = false;
    bool displayOpen = false;  // SDL's video is up on a driver a player can see
    std::string problem;       // why the display or the window could not be had, in one line
    bool softwareRenderer = false;  // SDL's own renderer on the processor
    // Every drawing call returns at once: the benchmark times a frame's logic alone with it.
    bool drawNothing = false;
    bool closed = false;            // the window was closed; every later ProcessMessages reports it
    std::vector<std::string> droppedFiles;  // dropped onto the window, not yet taken
    int blendMode = 0, blendLevel = 255;
    // Keys and buttons held when a modal dialog closed stay hidden from the game until released.
    bool keyLatched[256] = {};
    int buttonsLatched = 0;
    // Keys and buttons pressed since the last ProcessMessages: a tap that went down and up
    // between two passes still reads as down for one pass.
    bool keyTapped[256] = {};
    // Ctrl, Shift and Alt let go since the last ProcessMessages. A quick chord (Ctrl+Z sent
    // by a tool, or typed fast) may go down in one pass and come up with its key in the next;
    // in a pass that taps a key, such a modifier still reads as down.
    bool modifierLetGo[256] = {};
    int buttonsTapped = 0;
    bool pointerShown = true;  // as the game last set it
    // The game's 1024 x 768 frame for windows larger than it: drawings land here and
    // PresentFrame scales it into the window. Null when the renderer cannot draw into a texture.
    SDL_Texture* canvas = nullptr;
    bool onCanvas = false;  // this frame is drawn into the canvas, not straight into the window
    int outputW = kScreenW, outputH = kScreenH;  // the window's size in pixels at the last present
};

Core& C();

// Where the 1024 x 768 frame goes in a renderer output of outW x outH pixels (the renderer's
// output size, which on a high-DPI screen is larger than the window's size in points): as large
// as fits, centred, with black bars on the other sides; a whole multiple of the frame is scaled
// sharply (nearest), any other size smoothly (linear).
struct FramePlacement {
    SDL_Rect dst;
    SDL_ScaleMode scaleMode;
};
FramePlacement PlaceFrame(int outW, int outH);
// A point in window coordinates (SDL's mouse positions) as a frame pixel; a point over a bar or
// outside the window clamps to the frame's nearest edge.
void WindowToFrame(int wx, int wy, int* fx, int* fy);

// Kit key code of an SDL scancode, 0 when the kit has none.
int KitKeyOf(SDL_Scancode code);
// Raw kit key states (byte k is 1 while key k is down), without the dialog latch.
void RawKeyStates(unsigned char* states256);
// Hides every key and button that is down now from the game until it is released.
void LatchHeldInput();
// Handles an event every loop must see (window close); true when it was a close.
bool HandleCommonEvent(const SDL_Event& e);

// Game pads (sdl_pad.cpp): opened at start and as they are plugged in, closed at the end.
void StartPads();
void EndPads();
// Follows pads coming and going, their presses, and which device the player used last.
void NotePadEvent(const SDL_Event& e);
// Forgets the pad presses counted since the last ProcessMessages.
void ForgetPadTaps();
// Hides every pad button that is down now from the game until it is released.
void LatchPads();

// Maps the blend state to an SDL blend mode and alpha modulation.
SDL_BlendMode CurrentBlend(Uint8* alpha);
// True when the blend state makes every drawing invisible (alpha or additive at level 0).
bool Invisible();

// Shows the pointer while a modal dialog or the message box is open, then puts back the game's
// choice.
class PointerForDialog {
   public:
    PointerForDialog();
    ~PointerForDialog();
    PointerForDialog(const PointerForDialog&) = delete;
    PointerForDialog& operator=(const PointerForDialog&) = delete;
};

// Drawing helpers for the backend's own dialogs.
void DrawTextUtf8(int x, int y, unsigned colour, int size, const char* text);
int TextWidth(const char* text, int size);
void FreeTextCache();
void FreeAllImages();
void FreeAllModels();
// The faces the last DrawModel sent through the near-plane cut: the sweep of the menu camera
// checks its own account of which faces each frame cuts against this.
int FacesCutByLastModelDraw();
void StartSound();
void EndSound();

}  // namespace sdlkit
