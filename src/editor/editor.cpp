// The stage editor's frame: backdrop, grid, the stage's blocks and triggers, the panel page,
// the mouse latch and the counts line.
// SPDX-License-Identifier: MIT
#include "editor/editor.h"

#include <algorithm>
#include <cmath>

#include "base/assets.h"
#include "base/scene.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/play_state.h"
#include "stage/stage_record.h"

EditorState editor;

namespace {

// Grid lines are fixed to the screen; a grid finer than 8 pixels would only be a grey smear, so
// it is drawn every 8 pixels.
void DrawGrid() {
    int step = editor.gridSize < 8 ? 8 : editor.gridSize;
    int across = editor.gridSize < 8 ? 100 : 800 / step;
    int down = editor.gridSize < 8 ? 96 : 768 / step;
    for (int u = 0; u <= across; ++u)
        DrawImage(step * u, 0, EffectImage[kEffectEditorGridColumn], 1);
    for (int v = 0; v <= down; ++v) DrawImage(0, step * v, EffectImage[kEffectEditorGridRow], 1);
}

void DrawBlocks() {
    for (int i = 0; i < kBlockSlots; ++i) {
        if (stage.blockUsed[i] != 1) continue;
        int type = stage.blockType[i];
        if (type < 0 || type >= kBlockTypes) continue;  // a stage file may hold any code
        double sx = double(stage.blockX[i]) + editor.editorViewX;
        double sy = double(stage.blockY[i]) + editor.editorViewY;
        if (sx >= -16 && sx < 800 && sy >= -16 && sy <= 784)
            DrawImageRotatedF(float(sx), float(sy), 1.0, 0.0, BlockImage[type], 1);
    }
}

// The screen position of trigger t's mark; false when it is not on the field. Truncated before
// the range test, so that NaN or a huge value from a file never reaches an int conversion.
bool TriggerOnField(int t, int* ix, int* iy) {
    if (stage.triggerKind[t] <= kTriggerFree) return false;
    const double fx = std::trunc(double(stage.triggerX[t]) + editor.editorViewX);
    const double fy = std::trunc(double(stage.triggerY[t]) + editor.editorViewY);
    if (!(fx >= 0 && fx <= 799 && fy >= 0 && fy <= 768)) return false;
    *ix = int(fx);
    *iy = int(fy);
    return true;
}

// Each kind has its own colour and sign; a kind a file holds beyond them shows as the last one.
int KindColumn(int t) {
    const int kind = stage.triggerKind[t];
    return kind < kTriggerKindFirst
               ? 0
               : (kind > kTriggerKindLast ? kTriggerKindLast - kTriggerKindFirst
                                          : kind - kTriggerKindFirst);
}

// The arrow from a trigger to the middle of the view it glides to (the view offset
// 32 x (scroll x, scroll y)): a dotted line with a head, cut where it leaves the field.
void DrawTriggerArrow(int t, int ix, int iy) {
    const double tx = -32.0 * stage.triggerScrollX[t] + 400 + editor.editorViewX;
    const double ty = -32.0 * stage.triggerScrollY[t] + 384 + editor.editorViewY;
    const double dx = tx - ix, dy = ty - iy;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 28)) return;  // the view it glides to is centred on the mark (or NaN)
    const double ux = dx / length, uy = dy / length;
    const int column = KindColumn(t);
    // Dots every 12 pixels, fewer on a long arrow; from just outside the badge to the head.
    const double step = std::max(12.0, (length - 26) / 60);
    double last = -1;
    for (double d = 16; d < length - 10; d += step) {
        const double x = ix + ux * d, y = iy + uy * d;
        if (x < 0 || x > 800 || y < 0 || y > 768) break;
        DrawImageRotatedF(float(x), float(y), 1.0, 0.0, TriggerMarkImage[8 + column], 1);
        last = d;
    }
    double head = length;
    const double hx = ix + ux * head, hy = iy + uy * head;
    if (hx < 0 || hx > 800 || hy < 0 || hy > 768) head = last;  // the target is off the field
    if (head < 16) return;
    DrawImageRotatedF(float(ix + ux * head), float(iy + uy * head), 1.0, std::atan2(uy, ux),
                      TriggerMarkImage[12 + column], 1);
}

// Each trigger shows its kind (a coloured badge with its sign, ringed when it repeats), its slot
// number above it and an arrow to where it takes the view. Arrows go under every badge.
void DrawTriggers() {
    int ix = 0, iy = 0;
    for (int t = 0; t < kTriggerSlots; ++t)
        if (TriggerOnField(t, &ix, &iy)) DrawTriggerArrow(t, ix, iy);
    for (int t = 0; t < kTriggerSlots; ++t) {
        if (!TriggerOnField(t, &ix, &iy)) continue;
        const int badge = (stage.triggerRepeat[t] != 0 ? 4 : 0) + KindColumn(t);
        DrawImageRotated(ix, iy, 1.0, 0.0, TriggerMarkImage[badge], 1);
        DrawImageRotated(ix - 32, iy - 16, 0.5, 0.0, DigitImage[t / 100], 1);
        DrawImageRotated(ix - 20, iy - 16, 0.5, 0.0, DigitImage[(t / 10) % 10], 1);
        DrawImageRotated(ix - 8, iy - 16, 0.5, 0.0, DigitImage[t % 10], 1);
    }
}

void DrawCounts() {
    int count[3] = {};
    for (int i = 0; i < kBlockSlots; ++i) {
        if (stage.blockUsed[i] != 1) continue;
        int type = stage.blockType[i];
        if (type < 0 || type >= kBlockTypes) continue;  // neither drawn nor counted
        int cls = BlockClassOf(type);
        if (cls >= 0 && cls < 3) count[cls]++;
    }
    DrawText(0, 0, GetColour(0, 0, 255), "破壊不可:%d 弾幕:%d 特殊:%d", count[1], count[0],
             count[2]);
}

}  // namespace

void EditorFrame() {
    DrawImage(0, 0, EffectImage[kEffectEditorScreen], 1);
    DrawGrid();
    play.mouseX = Input.mouseX;
    play.mouseY = Input.mouseY;
    DrawBlocks();
    DrawTriggers();
    if (!editor.historyLive) {
        EditorHistoryStart();
        editor.historyLive = 1;
    }
    if (EditorTestPlaying()) {
        EditorBackFromTestPlay();
        if (editor.editorPage != 0) TransitionAlpha = 0;  // only the stage page fades in
    }
    if (EditorOpenQuestion() != EditorQuestion::None) {
        if (editor.editorPage == 0) {
            DrawStagePage();
        } else {
            DrawSettingsPage();
        }
        RunEditorQuestion();
    } else {
        EditorHistoryKeysAndButtons();
        if (EditorTestPlayKeyAndButton()) return;  // play takes over from the next pass
        if (editor.editorPage == 0) {
            RunStagePage();
        } else if (editor.editorPage == 1) {
            RunSettingsPage();
        }
        EditorCommitStep();
    }
    if (SceneId != kSceneEditor) editor.historyLive = 0;  // the next visit starts afresh
    if ((Input.mouseButtons & kMouseLeft) == 0) editor.mouseLatch = 0;
    DrawCounts();
}
