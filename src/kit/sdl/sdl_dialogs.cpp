// SDL backend: the modal number entry and the file chooser, drawn in the game window.
//
// Both run their own event loop over a still picture of the frame the game was drawing when it
// opened them, and put that picture back into the back buffer when they close, so the game's
// frame goes on as if nothing happened. Keys and buttons still held when they close stay hidden
// from the game until released, so an Enter or a click in a dialog never acts twice.
// SPDX-License-Identifier: MIT
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "kit/chooser_logic.h"
#include "kit/kit.h"
#include "kit/sdl/sdl_canvas.h"
#include "kit/sdl/sdl_kit.h"

namespace sdlkit {
namespace {

// ---- the picture behind a dialog, and the dialog's drawing tools ----

class Backdrop {
   public:
    // Saves the blend mode and level and sets them to 0 and 255 while the dialog draws; the
    // destructor puts the saved pair back. Members are built before this body runs, so onWindow_
    // already exists when the pixels are read.
    Backdrop() {
        SDL_Renderer* r = C().renderer;
        savedMode_ = C().blendMode;
        savedLevel_ = C().blendLevel;
        C().blendMode = 0;
        C().blendLevel = 255;
        // Keys typed for the game just before the dialog opened are not typed into it.
        SDL_PumpEvents();
        // The pump comes first so that events still waiting in the system are in the queue to be
        // flushed. The range from SDL_KEYDOWN to SDL_TEXTINPUT also covers key releases and text
        // editing.
        SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
        // Without a renderer texture_ stays null, and Draw does nothing.
        if (!r) return;
        // Read the whole output without the logical scaling, letterbox bars and all.
        SDL_RenderSetLogicalSize(r, 0, 0);
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(r, &w, &h);
        // The buffer is sized before the size check; if w or h is zero it is empty, and the read
        // is skipped.
        std::vector<Uint32> pixels(size_t(w) * size_t(h));
        if (w > 0 && h > 0 &&
            SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) == 0) {
            // The snapshot is uploaded once into a static texture. If the read or the creation
            // fails, texture_ stays null and Draw then shows only black.
            texture_ =
                SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
            if (texture_) SDL_UpdateTexture(texture_, nullptr, pixels.data(), w * 4);
        }
        // Dialog drawing uses the kScreenW by kScreenH logical space that this restores.
        SDL_RenderSetLogicalSize(r, kScreenW, kScreenH);
    }
    // The backdrop is drawn before the texture is destroyed and before the blend settings are
    // restored. Held input is latched last, once the dialog is fully gone.
    ~Backdrop() {
        Draw();  // the game's frame continues over what it had drawn
        if (texture_) SDL_DestroyTexture(texture_);
        C().blendMode = savedMode_;
        C().blendLevel = savedLevel_;
        LatchHeldInput();
    }
    // Clears the whole unscaled output to black, then copies the snapshot over all of it without
    // blending, so the letterbox bars come back as they were read. Each dialog frame calls this
    // first and draws its panels on top.
    void Draw() {
        SDL_Renderer* r = C().renderer;
        if (!r) return;
        SDL_RenderSetLogicalSize(r, 0, 0);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        if (texture_) {
            SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
            SDL_RenderCopy(r, texture_, nullptr, nullptr);
        }
        SDL_RenderSetLogicalSize(r, kScreenW, kScreenH);
    }

   private:
    DrawOnWindow onWindow_;  // first: the game's frame is on the window before it is read
    SDL_Texture* texture_ = nullptr;
    int savedMode_ = 0, savedLevel_ = 255;
};

// A colour for Fill and Frame; an alpha of 255 draws without blending.
struct Rgba {
    Uint8 r, g, b, a;
};
// kPanel's alpha of 236 lets a trace of the dimmed backdrop show through the panels.
const Rgba kPanel{14, 18, 34, 236};
const Rgba kPanelEdge{110, 140, 210, 255};
const Rgba kWell{6, 8, 18, 255};
const Rgba kSelected{54, 84, 150, 255};
const Rgba kButton{36, 48, 86, 255};
const Rgba kButtonHot{70, 96, 170, 255};
// Text colours are single numbers handed to DrawTextUtf8, unlike the Rgba fills.
const unsigned kText = 0xF0F0F0;
const unsigned kDim = 0x9AA4C0;
const unsigned kWarn = 0xFFB040;
const unsigned kFolderText = 0xFFD070;

// The blend mode is set on every call because the renderer's draw state is shared: an alpha of 255
// replaces pixels, and any lower alpha blends.
void Fill(int x, int y, int w, int h, Rgba c) {
    SDL_Renderer* r = C().renderer;
    SDL_SetRenderDrawBlendMode(r, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
    SDL_Rect rect{x, y, w, h};
    SDL_RenderFillRect(r, &rect);
}

// Outlines are drawn with blending off, so the colour is written as given.
void Frame(int x, int y, int w, int h, Rgba c) {
    SDL_Renderer* r = C().renderer;
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
    SDL_Rect rect{x, y, w, h};
    SDL_RenderDrawRect(r, &rect);
}

// Empty strings never reach DrawTextUtf8.
void Text(int x, int y, unsigned colour, int size, const std::string& s) {
    if (!s.empty()) DrawTextUtf8(x, y, colour, size, s.c_str());
}

// The end of `s` that fits in `width` pixels, with "…" in front when cut.
std::string FitTail(const std::string& s, int size, int width) {
    // If the whole string fits, it comes back unchanged. Otherwise characters are dropped from the
    // front one at a time, and each candidate is measured. Bytes of the form 10xxxxxx are skipped,
    // so a cut never splits a UTF-8 character. For "abc", the tries are "…bc", then "…c", then "…"
    // alone.
    if (TextWidth(s.c_str(), size) <= width) return s;
    size_t start = 0;
    while (start < s.size()) {
        ++start;
        while (start < s.size() && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) ++start;
        std::string t = "…" + s.substr(start);
        if (TextWidth(t.c_str(), size) <= width) return t;
    }
    return "…";
}

// The rectangle is half-open: for okBox_ {642, 620, 110, 38}, x = 751 is inside and x = 752 is
// not.
bool Inside(int x, int y, const SDL_Rect& r) {
    return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
}

// The label (size 18) and the optional small text (size 11, 6 px after it) are centred together as
// one run. Vertical placement assumes text 20 px high. With a box 110 wide, a label 40 wide and a
// small text 20 wide, the total is 66, so the label starts 22 px in.
void Button(const SDL_Rect& r, const char* label, const char* small, bool hot) {
    Fill(r.x, r.y, r.w, r.h, hot ? kButtonHot : kButton);
    Frame(r.x, r.y, r.w, r.h, kPanelEdge);
    const int lw = TextWidth(label, 18);
    const int sw = small ? TextWidth(small, 11) : 0;
    const int total = lw + (small ? sw + 6 : 0);
    Text(r.x + (r.w - total) / 2, r.y + (r.h - 20) / 2, kText, 18, label);
    if (small) Text(r.x + (r.w - total) / 2 + lw + 6, r.y + (r.h - 20) / 2 + 6, kDim, 11, small);
}

// Waits a little for input, so a dialog does not spin the processor.
bool NextEvent(SDL_Event* e, bool wait) {
    // Callers pass wait only for the first event of a pass, then drain the rest without blocking.
    // A frame is therefore drawn at least every 30 ms or so while idle, which keeps the blinking
    // cursors moving.
    return wait ? SDL_WaitEventTimeout(e, 30) != 0 : SDL_PollEvent(e) != 0;
}

// Both the main Enter and the keypad Enter count.
bool IsEnter(const SDL_Event& e) {
    return e.type == SDL_KEYDOWN && (e.key.keysym.scancode == SDL_SCANCODE_RETURN ||
                                     e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER);
}

// ---- the overwrite question ----

enum class Answer { Yes, No, Closed };

// Declared here because Chooser::Finish calls it before its definition.
Answer AskOverwrite(Backdrop& back, const std::string& name, const std::function<void()>& under);

// ---- the file chooser ----

class Chooser {
   public:
    // A null extension becomes an empty string, and browsing starts in CurrentDirectory().
    Chooser(ChooserMode mode, const std::vector<FileFilter>& filters, int filterIndex,
            const char* extension, const std::string& proposed)
        : s_(mode, filters, filterIndex, extension ? extension : "", proposed, CurrentDirectory()) {
    }

    // 1 chosen, 0 cancelled (window closed included).
    int Run(std::string* chosen, int* filterIndex) {
        // The Backdrop lives for the whole run, the overwrite question included, so the game's
        // frame is restored only when the chooser closes. Each outer pass waits for one event,
        // handles every queued one, and redraws only while the result is still -1.
        Backdrop back;
        SDL_StartTextInput();
        int result = -1;
        while (result < 0) {
            SDL_Event e;
            bool wait = true;
            while (result < 0 && NextEvent(&e, wait)) {
                wait = false;
                if (HandleCommonEvent(e))
                    result = 0;
                else
                    result = Handle(e, back);
            }
            if (result < 0) {
                back.Draw();
                Draw();
                PresentFrame();
            }
        }
        // The filter index is written back even on cancel, so a switched filter is kept; the path
        // is written only when a file was chosen.
        if (filterIndex) *filterIndex = s_.filter;
        if (result == 1 && chosen) *chosen = s_.chosen;
        return result;
    }

   private:
    // Layout rectangles are in logical screen coordinates; the list is kRows rows of 24 px each.
    static constexpr int kRows = ChooserState::kRows, kRowH = 24;
    const SDL_Rect panel_{132, 92, 760, 584};
    const SDL_Rect list_{152, 168, 720, kRows* kRowH};
    const SDL_Rect nameBox_{262, 520, 610, 30};
    const SDL_Rect filterBox_{262, 558, 610, 30};
    const SDL_Rect okBox_{642, 620, 110, 38};
    const SDL_Rect cancelBox_{762, 620, 110, 38};

    // What a step of the chooser comes to: 1 chosen, 0 closed, -1 the chooser stays open.
    int Finish(ChooserState::Step step, Backdrop& back) {
        if (step == ChooserState::Step::Chosen) return 1;
        if (step == ChooserState::Step::Stay) return -1;
        const std::string shown = s_.chosen.substr(s_.chosen.rfind('/') + 1);
        const Answer a = AskOverwrite(back, shown, [this] { Draw(); });
        if (a == Answer::Closed) return 0;
        if (a == Answer::Yes) return 1;
        s_.chosen.clear();
        return -1;
    }

    int Handle(const SDL_Event& e, Backdrop& back) {
        switch (e.type) {
            case SDL_KEYDOWN: {
                const SDL_Scancode k = e.key.keysym.scancode;
                const bool repeat = e.key.repeat != 0;
                // Escape closes the chooser as a cancel.
                if (k == SDL_SCANCODE_ESCAPE) return 0;
                // A held Enter must not save twice or save in a folder it has just entered.
                if (IsEnter(e)) return repeat ? -1 : Finish(s_.Activate(), back);
                // The other keys go to the chooser state along with the repeat flag, and it
                // decides what a repeat does.
                if (k == SDL_SCANCODE_UP) s_.Key(ChooserKey::Up, repeat);
                if (k == SDL_SCANCODE_DOWN) s_.Key(ChooserKey::Down, repeat);
                if (k == SDL_SCANCODE_PAGEUP) s_.Key(ChooserKey::PageUp, repeat);
                if (k == SDL_SCANCODE_PAGEDOWN) s_.Key(ChooserKey::PageDown, repeat);
                if (k == SDL_SCANCODE_TAB) s_.Key(ChooserKey::Tab, repeat);
                if (k == SDL_SCANCODE_BACKSPACE) s_.Key(ChooserKey::Backspace, repeat);
                return -1;
            }
            case SDL_TEXTINPUT:
                s_.Type(e.text.text);
                return -1;
            case SDL_MOUSEWHEEL:
                // Only the sign of the wheel counts: scrolling up moves three rows toward the top.
                s_.Scroll(e.wheel.y > 0 ? -3 : e.wheel.y < 0 ? 3 : 0);
                return -1;
            case SDL_MOUSEMOTION:
                mouseX_ = e.motion.x;
                mouseY_ = e.motion.y;
                return -1;
            case SDL_MOUSEBUTTONDOWN: {
                if (e.button.button != SDL_BUTTON_LEFT) return -1;
                const int x = e.button.x, y = e.button.y;
                mouseX_ = x;
                mouseY_ = y;
                // The clicked row is top + (y - 168) / 24; with y = 200 that is top + 1. Two or
                // more clicks count as a double click.
                if (Inside(x, y, list_))
                    return Finish(s_.Click(s_.top + (y - list_.y) / kRowH, e.button.clicks >= 2),
                                  back);
                // The rectangles do not overlap, so after a filter click the checks below cannot
                // match.
                if (Inside(x, y, filterBox_)) s_.NextFilter();
                if (Inside(x, y, okBox_)) return Finish(s_.Activate(), back);
                if (Inside(x, y, cancelBox_)) return 0;
                return -1;
            }
            default:
                return -1;
        }
    }

    // The whole screen is dimmed first at alpha 120, then the panel is drawn over it.
    void Draw() {
        Fill(0, 0, kScreenW, kScreenH, Rgba{0, 0, 0, 120});
        const SDL_Rect& p = panel_;
        Fill(p.x, p.y, p.w, p.h, kPanel);
        Frame(p.x, p.y, p.w, p.h, kPanelEdge);
        const bool save = s_.mode == ChooserMode::Save;
        const char* title = save ? "名前を付けて保存" : "ファイルを開く";
        Text(152, 104, kText, 22, title);
        Text(160 + TextWidth(title, 22), 112, kDim, 13, save ? "Save" : "Open");
        // The folder path is cut from the front, so its end stays visible.
        Text(152, 140, kDim, 15, FitTail(s_.folder, 15, 720));

        Fill(list_.x, list_.y, list_.w, list_.h, kWell);
        Frame(list_.x - 1, list_.y - 1, list_.w + 2, list_.h + 2, kPanelEdge);
        // Rows are drawn from s_.top, and drawing stops early when the entries run out.
        for (int row = 0; row < kRows; ++row) {
            const int i = s_.top + row;
            if (i >= int(s_.entries.size())) break;
            const ChooserEntry& en = s_.entries[size_t(i)];
            const int y = list_.y + row * kRowH;
            // The highlight stops 10 px short of the right edge, leaving room for the scroll bar.
            if (i == s_.selected) Fill(list_.x, y, list_.w - 10, kRowH, kSelected);
            if (en.folder) {
                Fill(list_.x + 8, y + 7, 14, 11, Rgba{230, 180, 70, 255});
                Fill(list_.x + 8, y + 5, 6, 3, Rgba{230, 180, 70, 255});
            } else {
                Fill(list_.x + 10, y + 4, 11, 15, Rgba{200, 210, 235, 255});
            }
            const std::string shown = en.name == ".." ? "..  (上のフォルダへ / up)" : en.name;
            Text(list_.x + 30, y + 2, en.folder ? kFolderText : kText, 17,
                 FitTail(shown, 17, list_.w - 50));
        }
        // The bar's height is the visible share of the list, but never under 20 px. Its top moves
        // linearly with s_.top, so at top == maxTop the bar's bottom meets the list's bottom. The
        // max(1, ...) guards the division.
        if (int(s_.entries.size()) > kRows) {
            const int barH = std::max(20, list_.h * kRows / int(s_.entries.size()));
            const int maxTop = int(s_.entries.size()) - kRows;
            const int barY = list_.y + (list_.h - barH) * s_.top / std::max(1, maxTop);
            Fill(list_.x + list_.w - 8, barY, 6, barH, kPanelEdge);
        }
        // A folder holding only ".." also counts as empty.
        if (s_.entries.empty() || (s_.entries.size() == 1 && s_.entries[0].name == ".."))
            Text(list_.x + 30, list_.y + kRowH + 4, kDim, 15, "(ファイルはありません / no files)");

        Text(152, 524, kText, 17, "ファイル名");
        Text(152, 544, kDim, 11, "File name");
        Fill(nameBox_.x, nameBox_.y, nameBox_.w, nameBox_.h, kWell);
        Frame(nameBox_.x, nameBox_.y, nameBox_.w, nameBox_.h, kPanelEdge);
        const std::string nameShown = FitTail(s_.name, 17, nameBox_.w - 20);
        Text(nameBox_.x + 6, nameBox_.y + 5, kText, 17, nameShown);
        // The cursor is shown for 500 ms and hidden for 500 ms, timed from the SDL tick count.
        if ((SDL_GetTicks() / 500) % 2 == 0) {
            const int cx = nameBox_.x + 7 + TextWidth(nameShown.c_str(), 17);
            Fill(cx, nameBox_.y + 5, 2, 20, Rgba{240, 240, 240, 255});
        }

        Text(152, 562, kText, 17, "種類");
        Text(152, 582, kDim, 11, "Type");
        // Hover lights the filter box only when there is another filter to switch to.
        const bool many = s_.filters.size() > 1;
        Fill(filterBox_.x, filterBox_.y, filterBox_.w, filterBox_.h,
             many && Inside(mouseX_, mouseY_, filterBox_) ? kButton : kWell);
        Frame(filterBox_.x, filterBox_.y, filterBox_.w, filterBox_.h, kPanelEdge);
        Text(filterBox_.x + 6, filterBox_.y + 5, kText, 17, s_.filters[size_t(s_.filter)].label);
        if (many)
            Text(filterBox_.x + filterBox_.w - 130, filterBox_.y + 8, kDim, 12,
                 "クリック/Tab で切替");

        if (!s_.message.empty()) Text(152, 630, kWarn, 16, s_.message);
        // Buttons light up under the last known pointer; the start value of -1 leaves none lit
        // until the mouse moves.
        Button(okBox_, save ? "保存" : "開く", "OK", Inside(mouseX_, mouseY_, okBox_));
        Button(cancelBox_, "キャンセル", nullptr, Inside(mouseX_, mouseY_, cancelBox_));
    }

    ChooserState s_;
    int mouseX_ = -1, mouseY_ = -1;
};

// The typed letter that answered must not land in the name field below.
Answer Answered(Answer a) {
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_TEXTINPUT);
    return a;
}

// Runs its own loop inside the chooser's. Each frame draws the backdrop, then the chooser through
// `under`, then a dimming layer and the box. The window closing gives Closed.
Answer AskOverwrite(Backdrop& back, const std::string& name, const std::function<void()>& under) {
    const SDL_Rect box{232, 280, 560, 200};
    const SDL_Rect yes{432, 420, 160, 40};
    const SDL_Rect no{612, 420, 160, 40};
    int mx = -1, my = -1;
    for (;;) {
        SDL_Event e;
        bool wait = true;
        while (NextEvent(&e, wait)) {
            wait = false;
            if (HandleCommonEvent(e)) return Answer::Closed;
            // Only a fresh press answers: the Enter that asked, still held, is no yes.
            if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                const SDL_Scancode k = e.key.keysym.scancode;
                if (k == SDL_SCANCODE_Y || IsEnter(e)) return Answered(Answer::Yes);
                if (k == SDL_SCANCODE_N || k == SDL_SCANCODE_ESCAPE) return Answered(Answer::No);
            } else if (e.type == SDL_MOUSEMOTION) {
                mx = e.motion.x;
                my = e.motion.y;
            } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
                if (Inside(e.button.x, e.button.y, yes)) return Answer::Yes;
                if (Inside(e.button.x, e.button.y, no)) return Answer::No;
            }
        }
        back.Draw();
        under();
        // This lighter dimming goes over the chooser, which is already drawn on a dimmed backdrop.
        Fill(0, 0, kScreenW, kScreenH, Rgba{0, 0, 0, 110});
        Fill(box.x, box.y, box.w, box.h, Rgba{24, 30, 56, 250});
        Frame(box.x, box.y, box.w, box.h, Rgba{255, 176, 64, 255});
        Text(box.x + 24, box.y + 22, kText, 18,
             FitTail("「" + name + "」は既に存在します。", 18, 510));
        Text(box.x + 24, box.y + 52, kText, 18, "上書きしますか？");
        Text(box.x + 24, box.y + 82, kDim, 13, "The file already exists. Replace it?");
        Button(yes, "はい", "Y", Inside(mx, my, yes));
        Button(no, "いいえ", "N", Inside(mx, my, no));
        PresentFrame();
    }
}

// ---- the number entry ----

int RunNumberEntry(int x, int y, int max, int min, int cancelFlag) {
    // Cancel and close return min - 1, the one value just below the accepted range.
    Backdrop back;
    SDL_StartTextInput();
    std::string typed;
    bool rejected = false;
    char bounds[64];
    // The bounds text is shown only after an entry has been rejected.
    std::snprintf(bounds, sizeof bounds, "%d～%d", min, max);
    const int boxW = 150, boxH = 30;
    // The box is kept on screen, with 26 px below it for the bounds line; an x beyond kScreenW -
    // 150 moves to kScreenW - 150.
    const int bx = std::clamp(x, 0, kScreenW - boxW), by = std::clamp(y, 0, kScreenH - boxH - 26);
    for (;;) {
        SDL_Event e;
        bool wait = true;
        while (NextEvent(&e, wait)) {
            wait = false;
            if (HandleCommonEvent(e)) return min - 1;
            if (e.type == SDL_TEXTINPUT) {
                for (const char* c = e.text.text; *c; ++c) {
                    // Only digits are taken, up to 11 characters, and '-' only as the first
                    // character. strtoll reads such a string without overflowing a long long, and
                    // the range check then decides.
                    if (*c >= '0' && *c <= '9' && typed.size() < 11) typed += *c;
                    if (*c == '-' && typed.empty()) typed += *c;
                }
            } else if (e.type == SDL_KEYDOWN || e.type == SDL_CONTROLLERBUTTONDOWN) {
                const SDL_Scancode k =
                    e.type == SDL_KEYDOWN ? e.key.keysym.scancode : SDL_SCANCODE_UNKNOWN;
                const int pad = e.type == SDL_CONTROLLERBUTTONDOWN ? e.cbutton.button : -1;
                // Backspace or pad B removes the last character.
                if ((k == SDL_SCANCODE_BACKSPACE || pad == SDL_CONTROLLER_BUTTON_B) &&
                    !typed.empty())
                    typed.pop_back();
                // Escape cancels only when cancelFlag is nonzero; otherwise it is ignored.
                if (k == SDL_SCANCODE_ESCAPE && cancelFlag) return min - 1;
                // On a pad the d-pad counts: up and down by one, right and left by ten.
                const int step = pad == SDL_CONTROLLER_BUTTON_DPAD_UP      ? 1
                                 : pad == SDL_CONTROLLER_BUTTON_DPAD_DOWN  ? -1
                                 : pad == SDL_CONTROLLER_BUTTON_DPAD_RIGHT ? 10
                                 : pad == SDL_CONTROLLER_BUTTON_DPAD_LEFT  ? -10
                                                                           : 0;
                if (step != 0) {
                    // Empty or "-" jumps to min without applying the step; otherwise the step is
                    // added and the result clamped. With min 0, max 99 and "95", a d-pad right
                    // gives 105, which clamps to 99.
                    const long long now = typed.empty() || typed == "-"
                                              ? (long long)min
                                              : std::strtoll(typed.c_str(), nullptr, 10) + step;
                    typed = std::to_string(std::clamp(now, (long long)min, (long long)max));
                }
                if (IsEnter(e) || pad == SDL_CONTROLLER_BUTTON_A) {
                    char* end = nullptr;
                    // Empty or "-" gives min - 1, which always fails the range check below.
                    const long long v = typed.empty() || typed == "-"
                                            ? (long long)min - 1
                                            : std::strtoll(typed.c_str(), &end, 10);
                    if (v >= min && v <= max) return int(v);
                    // Asked again, with the bounds shown.
                    rejected = true;
                    typed.clear();
                }
            }
        }
        back.Draw();
        Fill(bx, by, boxW, boxH, Rgba{10, 14, 30, 235});
        Frame(bx, by, boxW, boxH, kPanelEdge);
        Text(bx + 6, by + 5, kText, 18, typed);
        if ((SDL_GetTicks() / 500) % 2 == 0) {
            // The cursor sits just after the typed text.
            const int cx = bx + 7 + (typed.empty() ? 0 : TextWidth(typed.c_str(), 18));
            Fill(cx, by + 5, 2, 20, Rgba{240, 240, 240, 255});
        }
        if (rejected) {
            const int w = TextWidth(bounds, 16) + 12;
            // The bounds line is clamped horizontally, like the box.
            const int mx = std::clamp(bx, 0, kScreenW - w);
            Fill(mx, by + boxH + 2, w, 22, Rgba{10, 14, 30, 235});
            Text(mx + 6, by + boxH + 4, kWarn, 16, bounds);
        }
        // The pad hint goes above the box when there is room (by - 24 >= 0); otherwise it goes
        // below the bounds line, at by + boxH + 26.
        if (PadLastUsed()) {
            const char* hint = "十字 ±1 ±10   A 決定   B 消す";
            const int w = TextWidth(hint, 14) + 12;
            const int hx = std::clamp(bx, 0, kScreenW - w),
                      hy = by - 24 >= 0 ? by - 24 : by + boxH + 26;
            Fill(hx, hy, w, 20, Rgba{10, 14, 30, 235});
            Text(hx + 6, hy + 2, kDim, 14, hint);
        }
        PresentFrame();
    }
}

// ---- the message box ----

// Splits at the line breaks of the text.
std::vector<std::string> LinesOf(const char* text) {
    // Starting with one empty line means empty text yields one empty line, and a trailing '\n'
    // adds an empty last line. A '\r' is kept in the line.
    std::vector<std::string> lines(1);
    for (const char* c = text; *c; ++c) {
        if (*c == '\n')
            lines.emplace_back();
        else
            lines.back() += *c;
    }
    return lines;
}

// A red disc with a white cross: the error sign, drawn without any picture of the game.
void ErrorSign(int cx, int cy, int radius) {
    // The disc is drawn as horizontal spans: half is the largest value with half² + dy² ≤ radius².
    // With radius 24, dy = 0 gives half = 24, and dy = ±24 gives a single pixel. Each diagonal of
    // the cross is drawn five times, shifted -2 to 2 px, for thickness.
    SDL_Renderer* r = C().renderer;
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 210, 44, 44, 255);
    for (int dy = -radius; dy <= radius; ++dy) {
        int half = 0;
        while ((half + 1) * (half + 1) + dy * dy <= radius * radius) ++half;
        SDL_RenderDrawLine(r, cx - half, cy + dy, cx + half, cy + dy);
    }
    SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    const int arm = radius / 2;
    for (int t = -2; t <= 2; ++t) {
        SDL_RenderDrawLine(r, cx - arm + t, cy - arm, cx + arm + t, cy + arm);
        SDL_RenderDrawLine(r, cx + arm + t, cy - arm, cx - arm + t, cy + arm);
    }
}

// The message in the game window, in the game's font: it waits for Enter, Escape, a click or
// the window's close button. False when no font can draw it (the caller then uses SDL's box).
bool RunMessageBox(const char* title, const char* text) {
    // A widest width of 0 or less means nothing could be measured, so the box is not drawn.
    const int kTitleSize = 22, kTextSize = 18, kLineH = 28;
    const std::vector<std::string> lines = LinesOf(text);
    int widest = TextWidth(title, kTitleSize);
    for (const std::string& l : lines) widest = std::max(widest, TextWidth(l.c_str(), kTextSize));
    if (widest <= 0) return false;

    const int textX = 96;  // beside the error sign
    // The width is at least 420 and at most kScreenW - 16. The height is 64 for the title band, 28
    // per line and 86 for the button; three lines give 234.
    const int w = std::min(kScreenW - 16, std::max(420, widest + textX + 32));
    const int h = 64 + int(lines.size()) * kLineH + 86;
    const SDL_Rect box{(kScreenW - w) / 2, (kScreenH - h) / 2, w, h};
    // The OK button sits 20 px from the right edge and 18 px from the bottom.
    const SDL_Rect ok{box.x + box.w - 140, box.y + box.h - 58, 120, 40};

    Backdrop back;
    // A click or key that chose the file must not close the message unseen.
    SDL_FlushEvents(SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP);
    SDL_ShowCursor(SDL_ENABLE);
    int mx = -1, my = -1;
    for (;;) {
        SDL_Event e;
        bool wait = true;
        while (NextEvent(&e, wait)) {
            wait = false;
            // Closing the window, a fresh Enter or Escape press, or a left click each end the
            // message.
            if (HandleCommonEvent(e)) return true;
            if (e.type == SDL_KEYDOWN && !e.key.repeat &&
                (IsEnter(e) || e.key.keysym.scancode == SDL_SCANCODE_ESCAPE))
                return true;
            if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) return true;
            if (e.type == SDL_MOUSEMOTION) {
                mx = e.motion.x;
                my = e.motion.y;
            }
        }
        back.Draw();
        Fill(0, 0, kScreenW, kScreenH, Rgba{0, 0, 0, 140});
        Fill(box.x, box.y, box.w, box.h, kPanel);
        Fill(box.x, box.y, box.w, 44, Rgba{110, 26, 30, 255});
        Frame(box.x, box.y, box.w, box.h, Rgba{230, 90, 90, 255});
        Text(box.x + 20, box.y + 9, kText, kTitleSize, title);
        // The sign is centred 48 px in, beside the first lines of text.
        ErrorSign(box.x + 48, box.y + 64 + 30, 24);
        for (size_t i = 0; i < lines.size(); ++i)
            Text(box.x + textX, box.y + 64 + int(i) * kLineH, kText, kTextSize, lines[i]);
        Button(ok, "OK", nullptr, Inside(mx, my, ok));
        PresentFrame();
    }
}

}  // namespace
}  // namespace sdlkit

// Null title or text becomes empty. The in-window box returns 0; otherwise the result of
// SDL_ShowSimpleMessageBox is returned, which is negative on failure.
int ShowErrorBox(const char* title, const char* text) {
    title = title ? title : "";
    text = text ? text : "";
    auto& c = sdlkit::C();
    sdlkit::PointerForDialog pointer;
    if (c.renderer && !c.closed && sdlkit::RunMessageBox(title, text)) return 0;
    // Without a game window (or a font for it) SDL's own box says it, plainly.
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, c.window);
}

int InputNumber(int x, int y, int max, int min, int cancelFlag) {
    // With no renderer, or a window that has been closed, this returns min - 1, as a cancel does.
    if (!sdlkit::C().renderer || sdlkit::C().closed) return min - 1;
    sdlkit::PointerForDialog pointer;
    return sdlkit::RunNumberEntry(x, y, max, min, cancelFlag);
}

int ChooseFile(ChooserMode mode, const std::vector<FileFilter>& filters, int* filterIndex,
               const char* defaultExtension, std::string* path) {
    // With no window, this returns 0. The path doubles as the proposed name on entry and the
    // chosen file on exit; filterIndex may be null.
    if (!sdlkit::C().renderer || sdlkit::C().closed) return 0;
    sdlkit::PointerForDialog pointer;
    sdlkit::Chooser chooser(mode, filters, filterIndex ? *filterIndex : 0, defaultExtension,
                            path ? *path : std::string());
    return chooser.Run(path, filterIndex);
}
