// SDL backend: game pads through SDL's game controller layer, plugged in and out while running.
// SPDX-License-Identifier: MIT
#include <SDL2/SDL.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "kit/kit.h"
#include "kit/sdl/sdl_kit.h"

namespace sdlkit {
namespace {

constexpr int kMaxPads = 8;

struct PadState {
    SDL_GameController* pads[kMaxPads] = {};
    int tapped = 0;   // buttons pressed since the last ProcessMessages
    int latched = 0;  // held when a dialog closed: hidden until released
    bool lastUsed = false;
    bool started = false;
};
PadState pad;

struct ButtonPair {
    SDL_GameControllerButton sdl;
    int kit;
};
const ButtonPair kButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, kPadA},
    {SDL_CONTROLLER_BUTTON_B, kPadB},
    {SDL_CONTROLLER_BUTTON_X, kPadX},
    {SDL_CONTROLLER_BUTTON_Y, kPadY},
    {SDL_CONTROLLER_BUTTON_BACK, kPadBack},
    {SDL_CONTROLLER_BUTTON_START, kPadStart},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kPadLeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kPadRightShoulder},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, kPadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPadRight},
};

int KitButtonOf(Uint8 button) {
    for (const ButtonPair& b : kButtons)
        if (b.sdl == button) return b.kit;
    return 0;
}

// A stick pushed this far is the player reaching for the pad, not drift.
constexpr int kStickUseThreshold = 12000;

// Mappings the player keeps beside the game's data (the community database's format); SDL has
// already read SDL_GAMECONTROLLERCONFIG by itself.
void AddPlayerMappings() {
    std::string folder;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        folder = data;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        folder = std::string(home) + "/.local/share";
    if (folder.empty()) return;
    const std::string path = folder + "/miltvan/gamecontrollerdb.txt";
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (SDL_GameControllerAddMappingsFromFile(path.c_str()) < 0)
        SDL_Log("%s: %s", path.c_str(), SDL_GetError());
}

void OpenPad(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    for (SDL_GameController* p : pad.pads)
        if (p && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p)) == id) return;
    for (SDL_GameController*& p : pad.pads)
        if (!p) {
            p = SDL_GameControllerOpen(deviceIndex);
            return;
        }
}

void ClosePad(SDL_JoystickID id) {
    for (SDL_GameController*& p : pad.pads)
        if (p && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p)) == id) {
            SDL_GameControllerClose(p);
            p = nullptr;
        }
}

int HeldButtons() {
    int held = 0;
    for (SDL_GameController* p : pad.pads) {
        if (!p) continue;
        for (const ButtonPair& b : kButtons)
            if (SDL_GameControllerGetButton(p, b.sdl)) held |= b.kit;
    }
    return held;
}

}  // namespace

void StartPads() {
    if (pad.started) return;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;  // play on without pads
    pad.started = true;
    AddPlayerMappings();
    // Pads already plugged in arrive as "added" events too; opening them now lets the first
    // frame see them.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenPad(i);
}

void EndPads() {
    if (!pad.started) return;
    for (SDL_GameController*& p : pad.pads)
        if (p) {
            SDL_GameControllerClose(p);
            p = nullptr;
        }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    pad = PadState();
}

void NotePadEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            OpenPad(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            ClosePad(e.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            pad.tapped |= KitButtonOf(e.cbutton.button);
            pad.lastUsed = true;
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.value > kStickUseThreshold || e.caxis.value < -kStickUseThreshold)
                pad.lastUsed = true;
            break;
        case SDL_KEYDOWN:
        case SDL_MOUSEBUTTONDOWN:
            pad.lastUsed = false;
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.xrel != 0 || e.motion.yrel != 0) pad.lastUsed = false;
            break;
        default:
            break;
    }
}

void ForgetPadTaps() { pad.tapped = 0; }

void LatchPads() {
    pad.tapped = 0;
    pad.latched = HeldButtons();
}

}  // namespace sdlkit

int GetPadState(int* buttons, int* stickX, int* stickY) {
    using sdlkit::pad;
    const int held = sdlkit::HeldButtons();
    pad.latched &= held;  // a released button is the game's again
    int x = 0, y = 0;
    // With several pads the stick pushed furthest steers.
    for (SDL_GameController* p : pad.pads) {
        if (!p) continue;
        const int px = SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTX);
        const int py = SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTY);
        if (std::abs(px) + std::abs(py) > std::abs(x) + std::abs(y)) {
            x = px;
            y = py;
        }
    }
    if (buttons) *buttons = (held | pad.tapped) & ~pad.latched;
    if (stickX) *stickX = x;
    if (stickY) *stickY = y;
    return 0;
}

int PadLastUsed() { return sdlkit::pad.lastUsed ? 1 : 0; }
