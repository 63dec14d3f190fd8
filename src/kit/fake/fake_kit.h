// Control panel of the headless kit: scripted input, a clock the test advances, recorded output.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <unordered_map>
#include <optional>
#include <string>
#include <vector>

namespace fake {

enum class DrawKind { Image, ImageF, Rotated, RotatedF, Rect, Text, Model };

// One recorded draw call with the blend state in force when it was made.
struct DrawCall {
    DrawKind kind = DrawKind::Image;
    float x = 0, y = 0;    // top-left, centre (rotated) or first corner (rect)
    float x2 = 0, y2 = 0;  // second corner of a rect
    double scale = 1.0, angle = 0.0;
    int handle = 0;        // image or model handle
    int transparent = 0, mirror = 0, filled = 0;
    unsigned colour = 0;
    int blendMode = 0, blendLevel = 255;
    std::string text;
};

struct SoundCall {
    enum Op { Play, Stop, Volume, PlayFile } op = Play;
    int handle = 0;
    int mode = 0;      // play mode, or the volume for Volume
    int fromTop = 0;
    std::string path;  // PlayFile only
};

struct ImageInfo {
    std::string path;
    int cell = -1;  // cell index for cut images, -1 for whole pictures
    int width = 0, height = 0;
    bool freed = false;
};

struct State {
    // configuration as the game set it
    std::string windowTitle;
    int windowed = 0, screenW = 0, screenH = 0, initialised = 0, kitEnded = 0;
    int transparentR = -1, transparentG = -1, transparentB = -1;
    std::string fontFace;
    int fontSize = 0;
    bool failInit = false, failDrawTarget = false, failClear = false;

    // input, set by the test and read by the game
    unsigned char keys[256] = {};
    int mouseX = 0, mouseY = 0, mouseButtons = 0;
    bool windowClosed = false;
    std::vector<std::string> droppedFiles;  // what TakeDroppedFiles hands over next
    int pointerShown = 1;  // as the game last set it (ShowPointer)
    // the game pad: KitPadButton bits, the left stick, whether it was the last device used
    int padButtons = 0, stickX = 0, stickY = 0, padLastUsed = 0;

    // time
    int clockMs = 0;
    int msPerPass = 0;            // added to the clock by every PresentFrame
    std::vector<int> sleeps;      // every SleepMs argument
    bool sleepAdvancesClock = true;

    // output
    // false: draw, sound and sleep calls answer as ever but leave no record, for long fuzz runs
    // that never look at what was drawn
    bool recordOutput = true;
    std::vector<DrawCall> draws;  // cleared by ClearScreen
    int blendMode = 0, blendLevel = 255;
    int presents = 0, clears = 0;
    // Called after every PresentFrame: lets a test act between the passes of a whole program run.
    std::function<void()> onPresent;
    std::vector<SoundCall> sounds;
    std::map<int, bool> soundPlaying;  // what IsSoundPlaying answers
    std::map<int, int> soundVolume;
    std::vector<std::string> errorBoxes;  // "title\ntext"
    int musicVolume = 100, effectsVolume = 100;  // SetVolumes, in percent

    // assets
    bool pretendAssets = false;  // loads succeed without files (handles still distinct)
    std::unordered_map<int, ImageInfo> images;
    // Indexed by handle: 1 while the picture is loaded and not freed. Every draw asks it, and a
    // long fuzz run asks it millions of times a second.
    std::vector<unsigned char> imageLive;
    std::map<int, std::string> soundsLoaded;
    std::map<int, std::string> models;
    std::map<int, bool> freedSounds;
    int nextHandle = 100;
    struct ModelPos { float x, y, z; };
    std::map<int, ModelPos> modelPos;
    float camera[6] = {};

    // modal dialogs: scripted answers, consumed in order
    std::deque<int> numberAnswers;             // InputNumber results
    std::deque<std::optional<std::string>> chooserAnswers;  // nullopt = cancel
    struct ChooserCall { int save; std::string proposed; int filterIndex; size_t filters; };
    std::vector<ChooserCall> chooserCalls;
    struct NumberCall { int x, y, max, min; };
    std::vector<NumberCall> numberCalls;
};

// The seed of the shared random generator after Reset().
constexpr unsigned kStartSeed = 12345;

// The one fake kit instance. Tests reset it with Reset() (which also seeds the generator).
State& K();
void Reset();

// Helpers for tests.
inline void Press(int key) { K().keys[key & 255] = 1; }
inline void Release(int key) { K().keys[key & 255] = 0; }
inline void ReleaseAll() { std::memset(K().keys, 0, sizeof K().keys); }
inline void MoveMouse(int x, int y) { K().mouseX = x; K().mouseY = y; }
inline void SetButtons(int b) { K().mouseButtons = b; }
// The pad: pressing or tilting makes it the last device used, as a real pad does.
inline void PressPad(int buttons) {
    K().padButtons |= buttons;
    K().padLastUsed = 1;
}
inline void ReleasePad(int buttons) { K().padButtons &= ~buttons; }
inline void TiltStick(int x, int y) {
    K().stickX = x;
    K().stickY = y;
    K().padLastUsed = 1;
}

// Draw calls of a given image handle in the current frame.
std::vector<DrawCall> DrawsOf(int handle);
// Number of PlaySound calls for a handle since the last Reset.
int PlaysOf(int sound);

}  // namespace fake
