// The overview: the whole stage scaled to fit the field, with the screen in view, the start
// screen and the screens the triggers glide to outlined. Tab or its button opens and closes it;
// a click there moves the view to that place.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cmath>

#include "base/assets.h"
#include "base/scene.h"
#include "editor/editor.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/play_state.h"
#include "stage/stage_record.h"

namespace {

// The button beside the select tool's at the top of the field.
constexpr int kButtonX1 = 470, kButtonX2 = 545, kButtonY1 = 0, kButtonY2 = 22;

// Where the overview draws: the field below the buttons along its top.
constexpr int kTop = 24, kWidth = 800, kHeight = 768 - kTop;
constexpr int kFieldW = 800, kFieldH = 768;

// Positions further out than this are nobody's stage; they are left out of the bounds.
constexpr double kFar = 1e7;

bool overviewOpen = false;

struct Box {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    void Add(double ax1, double ay1, double ax2, double ay2) {
        if (!(std::fabs(ax1) < kFar && std::fabs(ay1) < kFar && std::fabs(ax2) < kFar &&
              std::fabs(ay2) < kFar))
            return;
        x1 = std::min(x1, ax1);
        y1 = std::min(y1, ay1);
        x2 = std::max(x2, ax2);
        y2 = std::max(y2, ay2);
    }
};

// The screen a view offset (in pixels) shows, as stage points.
void AddScreen(Box* b, double ox, double oy) { b->Add(-ox, -oy, -ox + kFieldW, -oy + kFieldH); }

// Stage points to overview pixels.
struct Map {
    double scale = 1, left = 0, top = 0, x0 = 0, y0 = 0;
    double X(double x) const { return left + (x - x0) * scale; }
    double Y(double y) const { return top + (y - y0) * scale; }
};

Map Fit() {
    Box b;
    b.x2 = kFieldW;
    b.y2 = kFieldH;
    AddScreen(&b, editor.editorViewX, editor.editorViewY);
    for (int i = 0; i < kBlockSlots; ++i)
        if (stage.blockUsed[i] == 1)
            b.Add(stage.blockX[i] - 16.0, stage.blockY[i] - 16.0, stage.blockX[i] + 16.0,
                  stage.blockY[i] + 16.0);
    for (int t = 0; t < kTriggerSlots; ++t) {
        if (stage.triggerKind[t] <= kTriggerFree) continue;
        b.Add(stage.triggerX[t], stage.triggerY[t], stage.triggerX[t], stage.triggerY[t]);
        AddScreen(&b, 32.0 * stage.triggerScrollX[t], 32.0 * stage.triggerScrollY[t]);
    }
    Map m;
    m.scale = std::min({1.0, kWidth / (b.x2 - b.x1), kHeight / (b.y2 - b.y1)});
    m.x0 = b.x1;
    m.y0 = b.y1;
    m.left = (kWidth - (b.x2 - b.x1) * m.scale) / 2;
    m.top = kTop + (kHeight - (b.y2 - b.y1) * m.scale) / 2;
    return m;
}

void Outline(const Map& m, double ox, double oy, unsigned colour, int thickness) {
    const int x1 = int(m.X(-ox)), y1 = int(m.Y(-oy));
    const int x2 = int(m.X(-ox + kFieldW)), y2 = int(m.Y(-oy + kFieldH));
    for (int k = 0; k < thickness; ++k) DrawRect(x1 + k, y1 + k, x2 - k, y2 - k, colour, 0);
}

// A dotted line from a trigger to the middle of the screen it glides to.
void Dots(double x1, double y1, double x2, double y2, unsigned colour) {
    const double length = std::hypot(x2 - x1, y2 - y1);
    if (!(length > 1) || length > 4000) return;
    for (double d = 0; d < length; d += 5) {
        const int x = int(x1 + (x2 - x1) * d / length), y = int(y1 + (y2 - y1) * d / length);
        DrawRect(x - 1, y - 1, x, y, colour, 1);
    }
}

void Draw(const Map& m) {
    DrawRect(0, kTop, kWidth - 1, kFieldH - 1, GetColour(236, 232, 220), 1);
    for (int t = 0; t < kTriggerSlots; ++t) {
        if (stage.triggerKind[t] <= kTriggerFree) continue;
        const double ox = 32.0 * stage.triggerScrollX[t], oy = 32.0 * stage.triggerScrollY[t];
        Outline(m, ox, oy, GetColour(150, 150, 150), 1);
        Dots(m.X(stage.triggerX[t]), m.Y(stage.triggerY[t]), m.X(-ox + kFieldW / 2),
             m.Y(-oy + kFieldH / 2), GetColour(90, 90, 90));
    }
    for (int i = 0; i < kBlockSlots; ++i) {
        if (stage.blockUsed[i] != 1) continue;
        const int type = stage.blockType[i];
        if (type < 0 || type >= kBlockTypes) continue;
        const double x = m.X(stage.blockX[i]), y = m.Y(stage.blockY[i]);
        if (x >= 0 && x <= kWidth && y >= kTop && y <= kFieldH)
            DrawImageRotatedF(float(x), float(y), m.scale, 0.0, BlockImage[type], 1);
    }
    for (int t = 0; t < kTriggerSlots; ++t) {
        if (stage.triggerKind[t] <= kTriggerFree) continue;
        const double x = m.X(stage.triggerX[t]), y = m.Y(stage.triggerY[t]);
        if (x >= 0 && x <= kWidth && y >= kTop && y <= kFieldH)
            DrawRect(int(x) - 3, int(y) - 3, int(x) + 3, int(y) + 3, GetColour(0, 0, 0), 1);
    }
    Outline(m, 0, 0, GetColour(230, 170, 0), 2);  // where play starts
    Outline(m, editor.editorViewX, editor.editorViewY, GetColour(0, 90, 220), 3);
    DrawText(8, kFieldH - 22, GetColour(0, 0, 160),
             "全体 (Tab) : クリックでその場所へ / Click to go there, Tab to close");
}

}  // namespace

bool EditorOverviewOpen() { return overviewOpen; }

void ResetEditorOverview() { overviewOpen = false; }

void OverviewButton() {
    DrawRect(kButtonX1, kButtonY1, kButtonX2, kButtonY2, GetColour(210, 105, 31),
             overviewOpen ? 1 : 0);
    DrawText(kButtonX1 + 6, kButtonY1 + 2,
             overviewOpen ? GetColour(255, 255, 255) : GetColour(139, 69, 19), "全体");
    const bool clicked = (Input.mouseButtons & kMouseLeft) && editor.mouseLatch == 0 &&
                         play.mouseX >= kButtonX1 && play.mouseX <= kButtonX2 &&
                         play.mouseY >= kButtonY1 && play.mouseY <= kButtonY2;
    if (clicked) {
        editor.mouseLatch = 1;
        PlaySound(SoundEffect[kSoundEditor], kPlayOnce);
    }
    if (clicked || KeyHold[kKeyTab] == 1) overviewOpen = !overviewOpen;
}

bool RunOverview() {
    if (!overviewOpen) return false;
    const Map m = Fit();
    Draw(m);
    const bool inside =
        play.mouseX >= 0 && play.mouseX < kWidth && play.mouseY >= kTop && play.mouseY < kFieldH;
    if ((Input.mouseButtons & kMouseLeft) && editor.mouseLatch == 0 && inside) {
        editor.mouseLatch = 1;
        // The clicked point becomes the middle of the view, on whole cells as the arrows move it.
        const double x = m.x0 + (play.mouseX - m.left) / m.scale;
        const double y = m.y0 + (play.mouseY - m.top) / m.scale;
        // The arrows stop short of 9999 cells down or up; so does this.
        editor.editorViewX = float(32 * std::round((kFieldW / 2 - x) / 32));
        editor.editorViewY =
            float(std::clamp(32 * std::round((kFieldH / 2 - y) / 32), -319936.0, 319936.0));
        overviewOpen = false;
    }
    return true;
}
