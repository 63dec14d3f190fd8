// Headless kit backend: records drawing and sound, serves scripted input, keeps a test clock.
// SPDX-License-Identifier: MIT
#include "kit/fake/fake_kit.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kit/kit.h"
#include "kit/model.h"

namespace fake {

namespace {
// Created on the first K() and kept for the whole run; Reset replaces its contents rather than the
// object.
State* gState = nullptr;

// Images, sounds and models all draw handles from this one counter, so between resets a handle
// names one object of one kind.
int NewHandle() { return K().nextHandle++; }

void Record(DrawCall call) {
    State& s = K();
    if (!s.recordOutput) return;
    // Each kept call is stamped with the blend state current at draw time, so tests can check how
    // a picture was blended.
    call.blendMode = s.blendMode;
    call.blendLevel = s.blendLevel;
    s.draws.push_back(std::move(call));
}

// A picture's draw call. Kept out of line: the record is a large local, and the draw functions
// stay cheap when no record is kept (long fuzz runs draw some hundred pictures a frame).
[[gnu::noinline]] void RecordImage(DrawKind kind, float x, float y, double scale, double angle,
                                   int handle, int transparent, int mirror) {
    DrawCall c;
    c.kind = kind;
    c.x = x;
    c.y = y;
    c.scale = scale;
    c.angle = angle;
    c.handle = handle;
    c.transparent = transparent;
    c.mirror = mirror;
    Record(std::move(c));
}

void RecordSound(SoundCall call) {
    if (K().recordOutput) K().sounds.push_back(std::move(call));
}

bool ImageValid(const State& s, int h) {
    // imageLive is indexed by handle. A handle that is not positive, lies past the vector, or is
    // marked 0 (freed) fails every draw and size query.
    if (h <= 0) return false;
    return size_t(h) < s.imageLive.size() && s.imageLive[size_t(h)] != 0;
}

bool ImageValid(int h) { return ImageValid(K(), h); }

void MarkImage(int h, unsigned char live) {
    std::vector<unsigned char>& marks = K().imageLive;
    // The vector grows 64 past the needed slot so that a run of new handles does not resize it on
    // every load.
    if (size_t(h) >= marks.size()) marks.resize(size_t(h) + 64);
    marks[size_t(h)] = live;
}

bool SoundValid(int h) { return h > 0 && K().soundsLoaded.count(h) && !K().freedSounds[h]; }

// Reads width and height from a PNG header; false when the bytes are no PNG.
bool PngSize(const std::vector<unsigned char>& b, int* w, int* h) {
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 24 bytes cover the 8-byte signature and the IHDR length and type. The big-endian width and
    // height follow at offsets 16 and 20.
    if (b.size() < 24 || std::memcmp(b.data(), sig, 8) != 0) return false;
    auto be32 = [&](size_t o) {
        return int((unsigned(b[o]) << 24) | (unsigned(b[o + 1]) << 16) | (unsigned(b[o + 2]) << 8) |
                   unsigned(b[o + 3]));
    };
    *w = be32(16);
    *h = be32(20);
    // A width or height with the top bit set reads as negative through int, and is rejected
    // together with zero.
    return *w > 0 && *h > 0;
}
}  // namespace

State& K() {
    if (!gState) gState = new State();
    return *gState;
}

void Reset() {
    // Assignment replaces every field, including the scripted answers, records and clock, with a
    // fresh State.
    K() = State();
    // Every test starts from the same numbers.
    SeedRandom(kStartSeed);
}

std::vector<DrawCall> DrawsOf(int handle) {
    std::vector<DrawCall> out;
    // Rect and Text calls are left out because they carry no picture or model handle of their own.
    for (const auto& d : K().draws)
        if (d.handle == handle && d.kind != DrawKind::Rect && d.kind != DrawKind::Text)
            out.push_back(d);
    return out;
}

int PlaysOf(int sound) {
    int n = 0;
    for (const auto& c : K().sounds)
        if (c.op == SoundCall::Play && c.handle == sound) ++n;
    return n;
}

}  // namespace fake

using fake::K;

int SetScreenMode(int width, int height, int, int) {
    // Only the size is kept; the other two arguments are ignored.
    K().screenW = width;
    K().screenH = height;
    return 0;
}
int ChangeWindowMode(int windowed) {
    K().windowed = windowed;
    return 0;
}
int SetRunInBackground(int) { return 0; }
int SetWindowTitle(const char* title) {
    K().windowTitle = title ? title : "";
    return 0;
}
int SetLogOutput(int) { return 0; }
int SetWindowResizable(int, int) { return 0; }
int SetWindowIcon(int) { return 0; }
// failInit lets a test take the start-up failure path through OpenDisplay, KitProblem and KitInit
// together.
int OpenDisplay() { return K().failInit ? -1 : 0; }
const char* KitProblem() {
    return K().failInit ? "cannot reach display :99 (the fake kit was told to fail)" : "";
}
int KitInit() {
    if (K().failInit) return -1;
    K().initialised = 1;
    return 0;
}
int SetDrawTarget(int) { return K().failDrawTarget ? -1 : 0; }
int SetTransparentColour(int r, int g, int b) {
    K().transparentR = r;
    K().transparentG = g;
    K().transparentB = b;
    return 0;
}
int SetFontFace(const char* face, int) {
    K().fontFace = face ? face : "";
    return 0;
}
int SetFontSize(int size) {
    K().fontSize = size;
    return 0;
}
int KitEnd() {
    K().kitEnded = 1;
    return 0;
}

// Reports the close on every pass until CancelWindowClose clears it.
int ProcessMessages() { return K().windowClosed ? 1 : 0; }
std::vector<std::string> TakeDroppedFiles() {
    std::vector<std::string> files;
    // The swap empties the queue, so each dropped file is handed over once.
    files.swap(K().droppedFiles);
    return files;
}
void CancelWindowClose() { K().windowClosed = false; }
int ClearScreen() {
    if (K().failClear) return -1;
    // Clearing the record at each clear leaves only the calls of the frame being drawn in `draws`.
    K().draws.clear();
    K().clears++;
    return 0;
}
int PresentFrame() {
    K().presents++;
    // Each presented frame moves the test clock by msPerPass. onPresent lets a test change input
    // or state between frames.
    K().clockMs += K().msPerPass;
    if (K().onPresent) K().onPresent();
    return 0;
}
int NowMs() { return K().clockMs; }
void SleepMs(int ms) {
    if (K().recordOutput) K().sleeps.push_back(ms);
    // The clock moves on sleeps only when sleepAdvancesClock is set; otherwise only PresentFrame
    // moves it.
    if (K().sleepAdvancesClock && ms > 0) K().clockMs += ms;
}

int GetKeyStates(unsigned char* states) {
    // The caller's buffer must hold 256 bytes.
    std::memcpy(states, K().keys, 256);
    return 0;
}
int IsKeyDown(int key) { return (key >= 0 && key < 256 && K().keys[key]) ? 1 : 0; }
int GetMousePos(int* x, int* y) {
    if (x) *x = K().mouseX;
    if (y) *y = K().mouseY;
    return 0;
}
int GetMouseButtons() { return K().mouseButtons; }
int ShowPointer(int shown) {
    K().pointerShown = shown != 0 ? 1 : 0;
    return 0;
}

int SetBlend(int mode, int level) {
    K().blendMode = mode;
    // The level is clamped to 0–255; for example, 300 becomes 255 and -5 becomes 0.
    K().blendLevel = level < 0 ? 0 : (level > 255 ? 255 : level);
    return 0;
}
unsigned GetColour(int r, int g, int b) {
    // Packs the low 8 bits of each channel as 0xRRGGBB. For example, (255, 128, 0) gives 0xFF8000,
    // and 256 wraps to 0.
    return (unsigned(r & 255) << 16) | (unsigned(g & 255) << 8) | unsigned(b & 255);
}
int DrawImage(int x, int y, int image, int transparent) {
    const fake::State& k = K();
    // An invalid or freed handle fails even while nothing is recorded, just as in a recording run.
    if (!fake::ImageValid(k, image)) return -1;
    if (k.recordOutput)
        fake::RecordImage(fake::DrawKind::Image, float(x), float(y), 1.0, 0.0, image, transparent,
                          0);
    return 0;
}
int DrawImageF(float x, float y, int image, int transparent) {
    const fake::State& k = K();
    if (!fake::ImageValid(k, image)) return -1;
    if (k.recordOutput)
        fake::RecordImage(fake::DrawKind::ImageF, x, y, 1.0, 0.0, image, transparent, 0);
    return 0;
}
void PrepareTurns(int, const double*, int) {}
int DrawImageRotated(int cx, int cy, double scale, double angle, int image, int transparent,
                     int mirror) {
    const fake::State& k = K();
    if (!fake::ImageValid(k, image)) return -1;
    if (k.recordOutput)
        fake::RecordImage(fake::DrawKind::Rotated, float(cx), float(cy), scale, angle, image,
                          transparent, mirror);
    return 0;
}
int DrawImageRotatedF(float cx, float cy, double scale, double angle, int image, int transparent,
                      int mirror) {
    const fake::State& k = K();
    if (!fake::ImageValid(k, image)) return -1;
    if (k.recordOutput)
        fake::RecordImage(fake::DrawKind::RotatedF, cx, cy, scale, angle, image, transparent,
                          mirror);
    return 0;
}
int DrawRect(int x1, int y1, int x2, int y2, unsigned colour, int filled) {
    // No handle or range check is made: a rectangle always succeeds.
    if (!K().recordOutput) return 0;
    fake::DrawCall c;
    c.kind = fake::DrawKind::Rect;
    c.x = float(x1);
    c.y = float(y1);
    c.x2 = float(x2);
    c.y2 = float(y2);
    c.colour = colour;
    c.filled = filled;
    fake::Record(c);
    return 0;
}
int DrawText(int x, int y, unsigned colour, const char* format, ...) {
    if (!K().recordOutput) return 0;
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    // vsnprintf cuts text longer than 1023 characters and always ends the buffer with a zero.
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    fake::DrawCall c;
    c.kind = fake::DrawKind::Text;
    c.x = float(x);
    c.y = float(y);
    c.colour = colour;
    c.text = buf;
    fake::Record(c);
    return 0;
}

int LoadImage(const char* path) {
    int w = 1, h = 1;
    // With pretendAssets no file is read and every picture is 1 by 1. Otherwise the file must be a
    // PNG, and its header gives the size.
    if (!K().pretendAssets) {
        std::vector<unsigned char> bytes;
        if (!ReadAssetFile(path, &bytes) || !fake::PngSize(bytes, &w, &h)) return -1;
    }
    int handle = fake::NewHandle();
    // Cell -1 marks a whole picture rather than a cell of a sheet.
    K().images[handle] = fake::ImageInfo{path, -1, w, h, false};
    fake::MarkImage(handle, 1);
    return handle;
}
int LoadImageCells(const char* path, int count, int across, int down, int cellWidth, int cellHeight,
                   int* handles) {
    // Presetting every slot to -1 means a failed call leaves no stale handle behind.
    for (int i = 0; i < count; ++i) handles[i] = -1;
    if (count <= 0 || across <= 0 || down <= 0 || count > across * down) return -1;
    int w = across * cellWidth, h = down * cellHeight;
    if (!K().pretendAssets) {
        std::vector<unsigned char> bytes;
        // For example, 8 cells of 32 by 32 at 4 across and 2 down need a sheet of at least 128 by
        // 64 pixels. In pretend mode the computed size is used and the check is skipped.
        if (!ReadAssetFile(path, &bytes) || !fake::PngSize(bytes, &w, &h)) return -1;
        if (w < across * cellWidth || h < down * cellHeight) return -1;
    }
    for (int i = 0; i < count; ++i) {
        handles[i] = fake::NewHandle();
        K().images[handles[i]] = fake::ImageInfo{path, i, cellWidth, cellHeight, false};
        fake::MarkImage(handles[i], 1);
    }
    return 0;
}
int FreeImage(int image) {
    if (!fake::ImageValid(image)) return -1;
    // The entry stays in `images` marked freed, and the live mark goes to 0, so a second FreeImage
    // returns -1.
    K().images[image].freed = true;
    fake::MarkImage(image, 0);
    return 0;
}
int GetImageSize(int image, int* width, int* height) {
    if (!fake::ImageValid(image)) return -1;
    if (width) *width = K().images[image].width;
    if (height) *height = K().images[image].height;
    return 0;
}

int LoadSound(const char* path, int) {
    if (!K().pretendAssets) {
        std::vector<unsigned char> bytes;
        // The sound file must exist and be non-empty; its contents are not examined.
        if (!ReadAssetFile(path, &bytes) || bytes.empty()) return -1;
    }
    int handle = fake::NewHandle();
    K().soundsLoaded[handle] = path;
    return handle;
}
int FreeSound(int sound) {
    if (!fake::SoundValid(sound)) return -1;
    K().freedSounds[sound] = true;
    // Freeing also forgets any playing state that a test set.
    K().soundPlaying.erase(sound);
    return 0;
}
int PlaySound(int sound, int mode, int fromTop) {
    if (!fake::SoundValid(sound)) return -1;
    // Only a record is made. soundPlaying is not set here, so IsSoundPlaying reports only what a
    // test writes into soundPlaying.
    fake::RecordSound(fake::SoundCall{fake::SoundCall::Play, sound, mode, fromTop, {}});
    return 0;
}
int StopSound(int sound) {
    if (!fake::SoundValid(sound)) return -1;
    fake::RecordSound(fake::SoundCall{fake::SoundCall::Stop, sound, 0, 0, {}});
    K().soundPlaying[sound] = false;
    return 0;
}
int IsSoundPlaying(int sound) {
    if (!fake::SoundValid(sound)) return 0;
    auto it = K().soundPlaying.find(sound);
    return (it != K().soundPlaying.end() && it->second) ? 1 : 0;
}
int SetSoundVolume(int volume, int sound) {
    if (!fake::SoundValid(sound)) return -1;
    K().soundVolume[sound] = volume;
    fake::RecordSound(fake::SoundCall{fake::SoundCall::Volume, sound, volume, 0, {}});
    return 0;
}
int PlaySoundFile(const char* path, int mode) {
    // A file played by path has no handle, so 0 stands in its call, with fromTop 1 and the path
    // kept as text.
    fake::RecordSound(fake::SoundCall{fake::SoundCall::PlayFile, 0, mode, 1, path ? path : ""});
    return 0;
}

int LoadModel(const char* path) {
    if (!K().pretendAssets) {
        std::vector<unsigned char> bytes;
        if (!ReadAssetFile(path, &bytes)) return -1;
        Model model;
        // The model is parsed only to refuse files that ParseModel rejects. The parsed model is
        // discarded, and only the path is stored.
        if (!ParseModel(bytes, &model)) return -1;
    }
    int handle = fake::NewHandle();
    K().models[handle] = path;
    return handle;
}
int SetModelVector(int model, float x, float y, float z) {
    // Only handles returned by LoadModel accept a position.
    if (!K().models.count(model)) return -1;
    K().modelPos[model] = fake::State::ModelPos{x, y, z};
    return 0;
}
int SetCamera(float px, float py, float pz, float tx, float ty, float tz) {
    float v[6] = {px, py, pz, tx, ty, tz};
    std::memcpy(K().camera, v, sizeof v);
    return 0;
}
int DrawModel(int model) {
    if (!K().models.count(model)) return -1;
    fake::DrawCall c;
    c.kind = fake::DrawKind::Model;
    c.handle = model;
    auto it = K().modelPos.find(model);
    if (it != K().modelPos.end()) {
        c.x = it->second.x;
        c.y = it->second.y;
        // The DrawCall has no z field, so z travels in x2. A model never given a position keeps
        // the DrawCall defaults.
        c.x2 = it->second.z;
    }
    fake::Record(c);
    return 0;
}

int InputNumber(int x, int y, int max, int min, int) {
    // Every call is logged with its position and bounds, whether or not an answer is queued.
    K().numberCalls.push_back(fake::State::NumberCall{x, y, max, min});
    // An unscripted entry behaves like a closed window.
    if (K().numberAnswers.empty()) {
        K().windowClosed = true;
        // min - 1 lies below the accepted range. Together with windowClosed it signals that no
        // number was entered.
        return min - 1;
    }
    int n = K().numberAnswers.front();
    K().numberAnswers.pop_front();
    return n;
}

int ChooseFile(ChooserMode mode, const std::vector<FileFilter>& filters, int* filterIndex,
               const char*, std::string* path) {
    K().chooserCalls.push_back(
        fake::State::ChooserCall{mode == ChooserMode::Save ? 1 : 0, path ? *path : std::string(),
                                 filterIndex ? *filterIndex : 0, filters.size()});
    // An empty queue or an empty answer means the chooser was cancelled. In that case `path` is
    // left as it was, and `filterIndex` is never changed.
    if (K().chooserAnswers.empty()) return 0;
    auto answer = K().chooserAnswers.front();
    K().chooserAnswers.pop_front();
    if (!answer) return 0;
    if (path) *path = *answer;
    return 1;
}

int SetVolumes(int musicPercent, int effectsPercent) {
    // Both volumes are kept as percentages clamped to 0–100.
    K().musicVolume = std::clamp(musicPercent, 0, 100);
    K().effectsVolume = std::clamp(effectsPercent, 0, 100);
    return 0;
}

int ShowErrorBox(const char* title, const char* text) {
    // Title and text are joined by a newline into one string; both must be non-null.
    K().errorBoxes.push_back(std::string(title) + "\n" + text);
    return 0;
}

// ---- the game pad, as the test sets it (fake::PressPad, fake::TiltStick) ----

int GetPadState(int* buttons, int* stickX, int* stickY) {
    if (buttons) *buttons = K().padButtons;
    if (stickX) *stickX = K().stickX;
    if (stickY) *stickY = K().stickY;
    return 0;
}
int PadLastUsed() { return K().padLastUsed; }

// ---- text measure: half the font size for ASCII, the whole size for anything wider ----

int TextWidth(const char* text) {
    // The width falls back to a size of 20 when no font size has been set.
    const int size = K().fontSize > 0 ? K().fontSize : 20;
    int w = 0;
    for (const char* c = text; c && *c; ++c) {
        const unsigned char b = static_cast<unsigned char>(*c);
        // ASCII bytes count half the size, a lead byte of a multi-byte UTF-8 character counts the
        // full size, and continuation bytes add nothing. For example, at size 20, "Aあ" measures 10
        // + 20 = 30.
        if (b < 0x80)
            w += size / 2;
        else if ((b & 0xC0) == 0xC0)
            w += size;
    }
    return w;
}
