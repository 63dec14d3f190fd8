// The pad's controls named on screen: button caps among words in the game's font.
// SPDX-License-Identifier: MIT
#include "play/pad_hints.h"

#include <cctype>
#include <cstring>
#include <string>

#include "base/settings.h"
#include "kit/kit.h"

namespace {

// Both the measuring and the drawing call below switch to the requested size and then set this one
// back, so text drawn afterwards keeps the shell's size.
constexpr int kGameFontSize = 20;  // what the shell sets at start-up
constexpr int kCapPadding = 7;     // each side of a cap's name

struct Rgb {
    int r, g, b;
};
struct CapColour {
    const char* name;
    Rgb fill;
};
// The face buttons in the colours most pads print on them; every other cap is slate.
constexpr CapColour kFaceCaps[] = {
    {"A", {52, 150, 66}}, {"B", {190, 54, 54}}, {"X", {48, 98, 196}}, {"Y", {196, 152, 28}}};
constexpr Rgb kPlainCap = {78, 88, 124};
constexpr Rgb kCapText = {246, 248, 255};

struct LookColours {
    Rgb panel, edge, words;
};
constexpr LookColours kDarkLook = {{22, 30, 58}, {96, 170, 230}, {236, 240, 250}};
constexpr LookColours kLightLook = {{236, 238, 250}, {150, 160, 214}, {38, 48, 96}};
// Any look other than Dark gets the light colours.
const LookColours& ColoursOf(HintLook look) {
    return look == HintLook::Dark ? kDarkLook : kLightLook;
}

unsigned Colour(Rgb c) { return GetColour(c.r, c.g, c.b); }

// A filled box with its corners cut, which reads as rounded at this size.
void RoundBox(int x1, int y1, int x2, int y2, Rgb fill) {
    // Three overlapping rectangles, inset by 2, 1 and 0 pixels in turn, leave each corner with a
    // two-step notch.
    DrawRect(x1 + 2, y1, x2 - 2, y2, Colour(fill), 1);
    DrawRect(x1 + 1, y1 + 1, x2 - 1, y2 - 1, Colour(fill), 1);
    DrawRect(x1, y1 + 2, x2, y2 - 2, Colour(fill), 1);
}

// A cap is never narrower than size + 8: a name 10 pixels wide with 7 pixels each side gives 24,
// which at size 20 is raised to 28.
int CapWidth(const std::string& name, int size) {
    const int inner = TextWidth(name.c_str());
    return inner + 2 * kCapPadding < size + 8 ? size + 8 : inner + 2 * kCapPadding;
}

// Walks the line, calling words(text) and cap(name) in order.
template <typename Words, typename Cap>
void Walk(const char* line, Words words, Cap cap) {
    std::string part;
    for (const char* c = line; *c; ++c) {
        // Text gathered before a bracket is handed over first, so words and caps keep the line's
        // order.
        if (*c == '[') {
            if (!part.empty()) words(part);
            part.clear();
            const char* end = std::strchr(c, ']');
            // An unclosed '[' ends the walk: nothing after it is measured or drawn.
            if (!end) return;
            cap(std::string(c + 1, end));
            // The loop's ++c then steps past the ']'.
            c = end;
        } else {
            part += *c;
        }
    }
    if (!part.empty()) words(part);
}

}  // namespace

int PadHintLineWidth(const char* line, int size) {
    SetFontSize(size);
    int w = 0;
    // This walks the line exactly as DrawPadHintLine does, so at the same size the width equals
    // the advance that drawing returns.
    Walk(
        line, [&](const std::string& s) { w += TextWidth(s.c_str()); },
        [&](const std::string& name) { w += CapWidth(name, size); });
    SetFontSize(kGameFontSize);
    return w;
}

int DrawPadHintLine(int x, int y, const char* line, HintLook look, int size) {
    SetFontSize(size);
    int at = x;
    Walk(
        line,
        [&](const std::string& s) {
            DrawText(at, y, Colour(ColoursOf(look).words), "%s", s.c_str());
            at += TextWidth(s.c_str());
        },
        [&](const std::string& name) {
            Rgb fill = kPlainCap;
            for (const CapColour& c : kFaceCaps)
                if (name == c.name) fill = c.fill;
            const int w = CapWidth(name, size);
            // The box runs from 2 pixels above the text to 4 below its size, and the name is
            // centred inside it.
            RoundBox(at, y - 2, at + w, y + size + 4, fill);
            DrawText(at + (w - TextWidth(name.c_str())) / 2, y, Colour(kCapText), "%s",
                     name.c_str());
            at += w;
        });
    SetFontSize(kGameFontSize);
    return at - x;
}

void DrawPadHintPanel(int x, int y, int w, int h, HintLook look) {
    const LookColours& c = ColoursOf(look);
    // The panel box, inset by one pixel, leaves a one-pixel edge showing.
    RoundBox(x, y, x + w, y + h, c.edge);
    RoundBox(x + 1, y + 1, x + w - 1, y + h - 1, c.panel);
}

std::string PadButtonCap(int action) {
    // An action outside 0..kControlActions-1, or a button with no name, gives the cap "[?]".
    const char* name = action >= 0 && action < kControlActions
                           ? PadButtonName(settings.controls.pad[action])
                           : nullptr;
    std::string cap = name ? name : "?";
    // The name is upper-cased and bracketed so that it can go straight into a hint line as a cap.
    for (char& c : cap) c = char(std::toupper(static_cast<unsigned char>(c)));
    return "[" + cap + "]";
}
