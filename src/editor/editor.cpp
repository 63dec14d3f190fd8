// The stage editor's frame: backdrop, grid, the stage's blocks and triggers, the panel page,
// the mouse latch and the counts line.
#include "editor/editor.h"

#include <cmath>

#include "app/shell.h"
#include "front/assets.h"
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
    for (int u = 0; u <= across; ++u) DrawImage(step * u, 0, EffectImage[13], 1);
    for (int v = 0; v <= down; ++v) DrawImage(0, step * v, EffectImage[12], 1);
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

void DrawTriggers() {
    const unsigned black = GetColour(0, 0, 0);
    for (int t = 0; t < kTriggerSlots; ++t) {
        if (stage.triggerKind[t] <= 0) continue;
        // Truncated before the range test, so that NaN or a huge value from a file never reaches
        // an int conversion.
        double fx = std::trunc(double(stage.triggerX[t]) + editor.editorViewX);
        double fy = std::trunc(double(stage.triggerY[t]) + editor.editorViewY);
        if (!(fx >= 0 && fx <= 799 && fy >= 0 && fy <= 768)) continue;
        int ix = int(fx), iy = int(fy);
        DrawRect(ix - 5, iy - 5, ix + 5, iy + 5, black, 1);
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
    DrawImage(0, 0, EffectImage[11], 1);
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
