// The platform kit: every window, drawing, sound, input, file and timing operation the game uses.
//
// The game includes only this header for platform services. Two backends implement it and are
// chosen at link time: kit_sdl (the real program) and kit_fake (tests, benchmarks and tools).
// Handles are plain ints; -1 means "not loaded" and 0 means "never loaded": every operation that
// takes a handle does nothing for those or for a freed handle.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/host_files.h"

// ---- configuration, start and end (called by the start-up sequence, in this order) ----

int SetScreenMode(int width, int height, int colourBits, int refreshRate);
// windowed != 0 runs in a window; otherwise the kit starts in desktop full screen.
int ChangeWindowMode(int windowed);
int SetRunInBackground(int on);
// UTF-8 text; may be called at any time, before or after KitInit.
int SetWindowTitle(const char* title);
int SetLogOutput(int on);
int SetWindowResizable(int resizable, int keepAspect);
int SetWindowIcon(int resourceId);
// Reaches the display the window will open on; KitInit does it when nobody has. Only a display
// a player can see will do (the drawing-into-memory drivers only when SDL_VIDEODRIVER names
// them). 0 on success, -1 on failure with KitProblem saying why.
int OpenDisplay();
// Creates the window and starts graphics, sound and input. 0 on success, -1 on failure.
int KitInit();
// One line on why OpenDisplay or KitInit failed (which display, what the system said).
const char* KitProblem();
constexpr int kBackBuffer = -2;
// 0 on success.
int SetDrawTarget(int target);
// A folder in an asset path may be served from "<folder>.<extension>" (at most 63 characters;
// an empty or longer text clears the setting).
int SetArchiveExtension(const char* extension);
// Key of the asset archives; nullptr or "" means no key.
int SetArchiveKey(const char* key);
// Pixels of exactly this colour become transparent in every image loaded afterwards.
int SetTransparentColour(int red, int green, int blue);
int SetFontFace(const char* face, int charset);
int SetFontSize(int size);
int KitEnd();

// ---- frame loop ----

// Pumps window messages; non-zero once the window has been closed or the kit must stop.
int ProcessMessages();
// The files dropped onto the window since the last call, oldest first, as host paths.
std::vector<std::string> TakeDroppedFiles();
// Clears the draw target to black; non-zero on failure.
int ClearScreen();
int PresentFrame();
// Milliseconds since an arbitrary start.
int NowMs();
void SleepMs(int ms);

// ---- input ----

// Key codes of the kit (keyboard scan codes).
enum KitKey : int {
    kKeyEscape = 1,
    kKey1 = 2, kKey2 = 3, kKey3 = 4, kKey4 = 5, kKey5 = 6, kKey6 = 7, kKey7 = 8, kKey8 = 9,
    kKey9 = 10, kKey0 = 11, kKeyMinus = 12,
    kKeyBack = 14, kKeyTab = 15,
    kKeyQ = 16, kKeyW = 17, kKeyE = 18, kKeyR = 19, kKeyT = 20, kKeyY = 21, kKeyU = 22,
    kKeyI = 23, kKeyO = 24, kKeyP = 25,
    kKeyEnter = 28, kKeyLControl = 29,
    kKeyA = 30, kKeyS = 31, kKeyD = 32, kKeyF = 33, kKeyG = 34, kKeyH = 35, kKeyJ = 36,
    kKeyK = 37, kKeyL = 38,
    kKeyLShift = 42,
    kKeyZ = 44, kKeyX = 45, kKeyC = 46, kKeyV = 47, kKeyB = 48, kKeyN = 49, kKeyM = 50,
    kKeyRShift = 54,
    kKeySpace = 57,
    kKeyF1 = 59, kKeyF2 = 60, kKeyF3 = 61, kKeyF4 = 62, kKeyF5 = 63,
    kKeyRControl = 157,
    kKeyUp = 200, kKeyLeft = 203, kKeyRight = 205, kKeyDown = 208, kKeyDelete = 211,
};

// Fills 256 bytes: byte k is 1 while key k is down. 0 on success.
int GetKeyStates(unsigned char* states256);
int IsKeyDown(int key);
// Mouse position in logical screen pixels (0..1023, 0..767 inside the window).
int GetMousePos(int* x, int* y);
constexpr int kMouseLeft = 1;
constexpr int kMouseRight = 2;
constexpr int kMouseMiddle = 4;
int GetMouseButtons();
// 0 hides the mouse pointer over the window, anything else shows it (the default). The modal
// dialogs and the message box show it while they are open and then put back what was set.
int ShowPointer(int shown);

// ---- game pads (every pad plugged in, in the common layout: A at the bottom, B to the right) ----

enum KitPadButton : int {
    kPadA = 1 << 0,
    kPadB = 1 << 1,
    kPadX = 1 << 2,
    kPadY = 1 << 3,
    kPadBack = 1 << 4,
    kPadStart = 1 << 5,
    kPadLeftShoulder = 1 << 6,
    kPadRightShoulder = 1 << 7,
    kPadUp = 1 << 8,
    kPadDown = 1 << 9,
    kPadLeft = 1 << 10,
    kPadRight = 1 << 11,
};
constexpr int kPadStickMax = 32767;
// Buttons held on any pad (KitPadButton bits; a press since the last ProcessMessages counts once
// even if already released) and the left stick, each axis -32768..32767 with right and down
// positive. All 0 without a pad.
int GetPadState(int* buttons, int* stickX, int* stickY);
// 1 when the last button, key, stick or mouse the player touched was on a pad: the screens that
// name controls show the pad's buttons then.
int PadLastUsed();

// ---- 2D drawing ----

enum BlendMode : int {
    kBlendNone = 0,
    kBlendAlpha = 1,
    kBlendAdd = 2,
};
// mode: a BlendMode; level is clamped to 0..255.
int SetBlend(int mode, int level);
unsigned GetColour(int red, int green, int blue);
int DrawImage(int x, int y, int image, int transparent);
int DrawImageF(float x, float y, int image, int transparent);
// Centred at (cx, cy), scaled about the centre, angle in radians (positive turns clockwise).
int DrawImageRotated(int cx, int cy, double scale, double angle, int image, int transparent,
                     int mirror = 0);
int DrawImageRotatedF(float cx, float cy, double scale, double angle, int image,
                      int transparent, int mirror = 0);
// Makes ready, ahead of drawing, what drawing the picture at full size at each of the angles
// (radians, as DrawImageRotated takes them) needs, so that the first frame that shows those
// turns does not pay for them. Only the software renderer keeps such copies.
void PrepareTurns(int image, const double* angles, int count);
// Corners (x1, y1) inclusive to (x2, y2) exclusive; filled or a one-pixel outline.
int DrawRect(int x1, int y1, int x2, int y2, unsigned colour, int filled);
// printf-style text in the default font, top-left at (x, y).
int DrawText(int x, int y, unsigned colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// How wide UTF-8 `text` is drawn in the default font at the current size, in pixels.
int TextWidth(const char* text);

// ---- pictures ----

// PNG through the file layer (so archives may serve it). -1 on failure.
int LoadImage(const char* path);
// Cuts the picture into count cells of cellWidth x cellHeight, numbered row by row, `across`
// to a row; writes count handles. 0 on success, -1 on failure (handles then all -1).
int LoadImageCells(const char* path, int count, int across, int down, int cellWidth,
                   int cellHeight, int* handles);
int FreeImage(int image);
int GetImageSize(int image, int* width, int* height);

// ---- sound ----

constexpr int kPlayOnce = 1;   // play once in the background
constexpr int kPlayLoop = 3;   // loop in the background
// buffers: how many copies of the sound may sound at once. -1 on failure.
int LoadSound(const char* path, int buffers);
int FreeSound(int sound);
// fromTop != 0 restarts a sound that is already playing.
int PlaySound(int sound, int mode, int fromTop = 1);
int StopSound(int sound);
// 1 while the sound (any of its buffers) is audible.
int IsSoundPlaying(int sound);
// volume 0..255.
int SetSoundVolume(int volume, int sound);
// Plays a file directly, without a handle.
int PlaySoundFile(const char* path, int mode);
// The player's volumes, 0..100 % of each sound's own: music (the long tracks, which are
// streamed) and effects (every other sound, jingles and sound files included). Heard at once,
// playing sounds too; may be called before KitInit.
int SetVolumes(int musicPercent, int effectsPercent);

// ---- 3D model ----

// A text model in the ".mqo" layout. -1 on failure or a malformed file.
int LoadModel(const char* path);
int SetModelVector(int model, float x, float y, float z);
// Camera at (px, py, pz) looking at (tx, ty, tz), world y up.
int SetCamera(float px, float py, float pz, float tx, float ty, float tz);
int DrawModel(int model);

// ---- modal dialogs (the frame loop stops until they close) ----

// Forgets that the window was closed, so that ProcessMessages reports 0 again: for a scene that
// asks before anything unsaved is thrown away.
void CancelWindowClose();

// Number entry drawn in the game window at (x, y). Asks again while the number is outside
// min..max; Escape does not cancel. Closing the window returns min - 1 and makes the next
// ProcessMessages report the close.
int InputNumber(int x, int y, int max, int min, int cancelFlag);

struct FileFilter {
    std::string label;    // shown to the user, e.g. "ミルトヴァンファイル {*.mtvn}"
    std::string pattern;  // "*.mtvn" or "*.*"
};
enum class ChooserMode { Open, Save };
// Modal file chooser. `path` is the proposed path on entry (empty: the game's folder) and the
// absolute chosen path on return. `filterIndex` is the filter shown first and the user's last
// choice on return. A saved name without an extension gets `defaultExtension`. Saving over an
// existing file asks first. Never changes the current directory.
// Returns 1 when a file was chosen, 0 when cancelled.
int ChooseFile(ChooserMode mode, const std::vector<FileFilter>& filters, int* filterIndex,
               const char* defaultExtension, std::string* path);

// Modal message box with an error icon and one OK button.
int ShowErrorBox(const char* title, const char* text);

// ---- randomness (one generator in the kit's shared code, the same for both backends) ----

// The play stream: every draw that changes how a stage plays (reflections, extra balls). A
// uniform whole number from 0 to n inclusive (0, without a draw, for n <= 0).
int Random(int n);
// The cosmetic stream, for looks only (the bomb's cut-in shake): drawing from it never moves the
// play stream, so a recorded run replays the same whatever was drawn. Same range as Random.
int CosmeticRandom(int n);
// 32 bits from the play stream, for the seed of a new run.
uint32_t RandomBits();
// Restarts both streams from `seed`; a seed gives the same numbers on every machine.
void SeedRandom(uint32_t seed);
// Where the play stream stands, without drawing from it: two runs that drew the same numbers
// stand at the same place.
uint64_t PlayRandomState();

// ---- files (the file layer; shared by both backends) ----

// Maps a game path ("System\Systems.mtvn") onto the host (backslashes become slashes).
std::string HostPath(const char* gamePath);
// Reads a whole asset through the archive look-up, falling back to the plain file.
// Returns false when neither serves it.
bool ReadAssetFile(const char* gamePath, std::vector<unsigned char>* bytes);
// The current directory as an absolute host path.
std::string CurrentDirectory();
// Makes the folder (one level) unless it is there already; false when it cannot.
bool MakeFolder(const char* gamePath);
// Reads up to `size` bytes of a plain file into `buffer`; returns the bytes read, -1 when the
// file does not open or is not a regular file. Host files and the atomic writer: host_files.h.
long ReadFilePrefix(const char* gamePath, void* buffer, long size);
