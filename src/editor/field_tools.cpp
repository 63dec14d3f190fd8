// The editor's field tools: placing blocks and triggers on the grid or freely, picking up a
// trigger's settings, the eraser, and the arrow keys that move the view.
// SPDX-License-Identifier: MIT
#include <algorithm>

#include "base/assets.h"
#include "base/scene.h"
#include "editor/editor.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/play_state.h"
#include "stage/stage_record.h"

namespace {

// Grid placement looks at the first five trigger slots only; Shift reaches all of them.
constexpr int kGridTriggerSlots = 5;

// How far the view may be moved vertically: 9999 cells of 32 pixels either way.
constexpr float kViewLimitY = 319968.0f;

bool ShiftDown() { return KeyDown(kKeyLShift) || KeyDown(kKeyRShift); }

void PlaceBlock(float px, float py) {
    for (int i = 0; i < kBlockSlots; ++i) {
        if (stage.blockUsed[i] != 0) continue;
        stage.blockUsed[i] = 1;
        stage.blockType[i] = editor.selectedType;
        stage.blockX[i] = px;
        stage.blockY[i] = py;
        return;
    }
}

void MakeTrigger(int t, float px, float py) {
    stage.triggerKind[t] = editor.entryKind;
    stage.triggerX[t] = px;
    stage.triggerY[t] = py;
    stage.triggerScrollX[t] = editor.entryScrollX;
    stage.triggerScrollY[t] = editor.entryScrollY;
    stage.triggerValue[t] = editor.entryValue;
    stage.triggerRepeat[t] = editor.entryRepeat;
}

// A trigger's settings become those of the next trigger placed. A kind the panel does not know (a
// stage file may hold one) is taken as the nearest kind it can show.
void PickUpTrigger(int t) {
    PlaySound(SoundEffect[kSoundEditor], kPlayOnce);
    editor.mouseLatch = 1;
    editor.entryRepeat = stage.triggerRepeat[t];
    editor.entryScrollX = stage.triggerScrollX[t];
    editor.entryScrollY = stage.triggerScrollY[t];
    editor.entryValue = stage.triggerValue[t];
    editor.entryKind = std::clamp(stage.triggerKind[t], kTriggerKindFirst, kTriggerKindLast);
}

void PlaceOnGrid() {
    const int g = editor.gridSize < 1 ? 1 : editor.gridSize;
    const int snapX = g * (play.mouseX / g), snapY = g * (play.mouseY / g);
    const float px = float(double(snapX) - editor.editorViewX + 16);
    const float py = float(double(snapY) - editor.editorViewY + 16);
    if (editor.placeMode == 0) {
        // The latch stays clear, so dragging paints: one block per cell, never two.
        for (int i = 0; i < kBlockSlots; ++i)
            if (stage.blockUsed[i] == 1 && stage.blockX[i] == px && stage.blockY[i] == py) return;
        PlaceBlock(px, py);
        return;
    }
    for (int t = 0; t < kGridTriggerSlots; ++t) {
        if (stage.triggerKind[t] > kTriggerFree && stage.triggerX[t] == px &&
            stage.triggerY[t] == py) {
            PickUpTrigger(t);
            return;
        }
    }
    for (int t = 0; t < kGridTriggerSlots; ++t) {
        if (stage.triggerKind[t] != kTriggerFree) continue;
        MakeTrigger(t, px, py);
        editor.mouseLatch = 1;
        return;
    }
}

void PlaceFreely() {
    const float px = float(double(play.mouseX) - editor.editorViewX + 16);
    const float py = float(double(play.mouseY) - editor.editorViewY + 16);
    if (editor.placeMode == 0) {
        PlaceBlock(px, py);  // no test for a block already there: blocks may be stacked
        return;
    }
    for (int t = 0; t < kTriggerSlots; ++t) {
        if (stage.triggerKind[t] != kTriggerFree) continue;
        MakeTrigger(t, px, py);
        return;
    }
}

// Everything whose centre lies within 16 pixels of the mouse in each axis goes at once.
void Erase() {
    const double left = double(play.mouseX) - 16 - editor.editorViewX;
    const double right = double(play.mouseX) + 16 - editor.editorViewX;
    const double top = double(play.mouseY) - 16 - editor.editorViewY;
    const double bottom = double(play.mouseY) + 16 - editor.editorViewY;
    auto inside = [&](float x, float y) {
        return x >= left && x <= right && y >= top && y <= bottom;
    };
    for (int i = 0; i < kBlockSlots; ++i)
        if (stage.blockUsed[i] == 1 && inside(stage.blockX[i], stage.blockY[i])) EraseBlockSlot(i);
    for (int t = 0; t < kTriggerSlots; ++t)
        if (stage.triggerKind[t] > kTriggerFree && inside(stage.triggerX[t], stage.triggerY[t]))
            EraseTriggerSlot(t);
}

struct ScrollKey {
    int key;
    float dx, dy;
};

// clang-format off
const ScrollKey kScrollKeys[] = {
    // key        dx    dy
    {kKeyUp,       0,  32},
    {kKeyDown,     0, -32},
    {kKeyLeft,    32,   0},
    {kKeyRight,  -32,   0},
};
// clang-format on

}  // namespace

void EraseBlockSlot(int i) {
    stage.blockUsed[i] = 0;
    stage.blockType[i] = 0;
    stage.blockX[i] = 0;
    stage.blockY[i] = 0;
}

void EraseTriggerSlot(int t) {
    stage.triggerKind[t] = kTriggerFree;
    stage.triggerValue[t] = 0;
    stage.triggerScrollX[t] = 0;
    stage.triggerScrollY[t] = 0;
    stage.triggerX[t] = 0;
    stage.triggerY[t] = 0;
    stage.triggerRepeat[t] = 0;
}

void FieldTools() {
    if (editor.mouseLatch) return;
    if (play.mouseX < 0 || play.mouseX > 799 || play.mouseY < 1 || play.mouseY > 767) return;
    const int buttons = Input.mouseButtons;
    if (buttons & kMouseLeft) {
        editor.mouseLatch = 1;
        if (ShiftDown()) {
            PlaceFreely();  // the latch stays set: one click, one item
        } else {
            editor.mouseLatch = 0;
            PlaceOnGrid();
        }
    } else if (buttons & kMouseRight) {
        Erase();
    }
}

void ScrollKeys() {
    if (!(editor.editorViewY > -kViewLimitY && editor.editorViewY < kViewLimitY)) return;
    if (editor.mouseLatch) return;
    const bool shift = ShiftDown();
    for (const ScrollKey& s : kScrollKeys) {
        // With Shift the view runs while a key is held; without, it steps once per press.
        bool move = shift ? KeyDown(s.key) : KeyHold[s.key] == 1;
        if (!move) continue;
        editor.editorViewX = float(double(editor.editorViewX) + s.dx);
        editor.editorViewY = float(double(editor.editorViewY) + s.dy);
    }
}
