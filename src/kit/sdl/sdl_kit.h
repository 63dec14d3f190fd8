// State shared by the files of the SDL backend: the window, the renderer and the input latches.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>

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
    bool softwareRenderer = false;  // SDL's own renderer on the processor
    bool closed = false;            // the window was closed; every later ProcessMessages reports it
    int blendMode = 0, blendLevel = 255;
    // Keys and buttons held when a modal dialog closed stay hidden from the game until released.
    bool keyLatched[256] = {};
    int buttonsLatched = 0;
    // Keys and buttons pressed since the last ProcessMessages: a tap that went down and up
    // between two passes still reads as down for one pass.
    bool keyTapped[256] = {};
    int buttonsTapped = 0;
    bool pointerShown = true;  // as the game last set it
};

Core& C();

// Kit key code of an SDL scancode, 0 when the kit has none.
int KitKeyOf(SDL_Scancode code);
// Raw kit key states (byte k is 1 while key k is down), without the dialog latch.
void RawKeyStates(unsigned char* states256);
// Hides every key and button that is down now from the game until it is released.
void LatchHeldInput();
// Handles an event every loop must see (window close); true when it was a close.
bool HandleCommonEvent(const SDL_Event& e);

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
void StartSound();
void EndSound();

}  // namespace sdlkit
