// The editor's selection: a rectangle of cells marked with the select tool or a Shift drag, and
// what a maker does with it: copy, cut, paste (the copy follows the mouse until a click drops
// it), delete, move with the arrow keys and mirror. Triggers inside travel with the blocks.
// Every action changes the stage in one frame, so the history makes each one undo step.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "base/assets.h"
#include "base/scene.h"
#include "editor/editor.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/play_state.h"
#include "stage/stage_record.h"

namespace {

// A Shift press that moves this far with the button down marks a rectangle instead of placing.
constexpr int kDragStart = 6;

// The select tool's button, beside the test play button at the top of the field.
constexpr int kToolX1 = 548, kToolX2 = 623, kToolY1 = 0, kToolY2 = 22;

struct CopiedBlock {
    int32_t type;
    float dx, dy;  // from the copied rectangle's top-left corner, in stage pixels
};

struct CopiedTrigger {
    int slot;  // where it was, so that a copied "after" trigger can follow its partner
    int32_t kind, value, scrollX, scrollY;
    uint8_t repeat;
    float dx, dy;
};

struct Selection {
    bool active = false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // stage pixels, right and bottom edges excluded
    std::vector<int> blocks, triggers;      // the slots inside
    std::unique_ptr<StageRecord> asLeft;    // any other change to the stage drops the selection

    // A rectangle being marked: screen points where the drag began and where it is now.
    bool marking = false;
    int fromX = 0, fromY = 0, toX = 0, toY = 0;
    // A Shift press placed freely; a drag turns it into a mark and takes the placing back.
    bool shiftPress = false;
    std::unique_ptr<StageRecord> beforePress;

    // The copy, and whether it follows the mouse to be dropped.
    std::vector<CopiedBlock> copiedBlocks;
    std::vector<CopiedTrigger> copiedTriggers;
    double copiedW = 0, copiedH = 0;
    bool carrying = false;
    const char* note = nullptr;  // a refusal shown under the field until the next action
};

Selection& S() {
    static Selection s;
    return s;
}

bool Ctrl() { return KeyDown(kKeyLControl) || KeyDown(kKeyRControl); }
bool Shift() { return KeyDown(kKeyLShift) || KeyDown(kKeyRShift); }
bool Pressed(int key) { return KeyHold[key] == 1; }

bool InField() {
    return play.mouseX >= 0 && play.mouseX <= 799 && play.mouseY >= 1 && play.mouseY <= 767;
}

int Grid() { return std::max(1, editor.gridSize); }

// The screen point snapped to the grid cell it lies in (the cell's top-left corner).
int Snap(int v) {
    const int g = Grid();
    return g * int(std::floor(double(v) / g));
}

void Remember() {
    Selection& s = S();
    s.asLeft.reset(new StageRecord(stage));
}

void Drop() {
    Selection& s = S();
    s.active = false;
    s.blocks.clear();
    s.triggers.clear();
    s.asLeft.reset();
}

bool Inside(const Selection& s, double x, double y) {
    return x >= s.x1 && x < s.x2 && y >= s.y1 && y < s.y2;
}

// The cells from the mark's first corner to its last, both included, as a stage rectangle, and
// the blocks and triggers whose centres lie in it. An empty rectangle selects nothing.
void FinishMark() {
    Selection& s = S();
    s.marking = false;
    Drop();
    const int g = Grid();
    s.x1 = Snap(std::min(s.fromX, s.toX)) - double(editor.editorViewX);
    s.y1 = Snap(std::min(s.fromY, s.toY)) - double(editor.editorViewY);
    s.x2 = Snap(std::max(s.fromX, s.toX)) + g - double(editor.editorViewX);
    s.y2 = Snap(std::max(s.fromY, s.toY)) + g - double(editor.editorViewY);
    for (int i = 0; i < kBlockSlots; ++i)
        if (stage.blockUsed[i] == 1 && Inside(s, stage.blockX[i], stage.blockY[i]))
            s.blocks.push_back(i);
    for (int t = 0; t < kTriggerSlots; ++t)
        if (stage.triggerKind[t] > kTriggerFree && Inside(s, stage.triggerX[t], stage.triggerY[t]))
            s.triggers.push_back(t);
    s.active = !s.blocks.empty() || !s.triggers.empty();
    if (s.active) Remember();
}

void CopySelection() {
    Selection& s = S();
    s.copiedBlocks.clear();
    s.copiedTriggers.clear();
    for (int i : s.blocks)
        s.copiedBlocks.push_back(
            {stage.blockType[i], float(stage.blockX[i] - s.x1), float(stage.blockY[i] - s.y1)});
    for (int t : s.triggers)
        s.copiedTriggers.push_back({t, stage.triggerKind[t], stage.triggerValue[t],
                                    stage.triggerScrollX[t], stage.triggerScrollY[t],
                                    stage.triggerRepeat[t], float(stage.triggerX[t] - s.x1),
                                    float(stage.triggerY[t] - s.y1)});
    s.copiedW = s.x2 - s.x1;
    s.copiedH = s.y2 - s.y1;
}

void DeleteSelection() {
    Selection& s = S();
    for (int i : s.blocks) EraseBlockSlot(i);
    for (int t : s.triggers) EraseTriggerSlot(t);
    Drop();
}

void MoveSelection(double dx, double dy) {
    Selection& s = S();
    for (int i : s.blocks) {
        stage.blockX[i] = float(stage.blockX[i] + dx);
        stage.blockY[i] = float(stage.blockY[i] + dy);
    }
    for (int t : s.triggers) {
        stage.triggerX[t] = float(stage.triggerX[t] + dx);
        stage.triggerY[t] = float(stage.triggerY[t] + dy);
    }
    s.x1 += dx;
    s.x2 += dx;
    s.y1 += dy;
    s.y2 += dy;
    Remember();
}

// Blocks that point somewhere point the other way in the mirror.
int32_t Mirrored(int32_t type, bool leftRight) {
    switch (BlockRow(type).action) {
        case BlockAction::TurnLeft:
            return leftRight ? type + 1 : type;
        case BlockAction::TurnRight:
            return leftRight ? type - 1 : type;
        case BlockAction::TurnUp:
            return leftRight ? type : type + 1;
        case BlockAction::TurnDown:
            return leftRight ? type : type - 1;
        default:
            return type;
    }
}

void MirrorSelection(bool leftRight) {
    Selection& s = S();
    const double sum = leftRight ? s.x1 + s.x2 : s.y1 + s.y2;
    for (int i : s.blocks) {
        float& v = leftRight ? stage.blockX[i] : stage.blockY[i];
        v = float(sum - v);
        stage.blockType[i] = Mirrored(stage.blockType[i], leftRight);
    }
    for (int t : s.triggers) {
        float& v = leftRight ? stage.triggerX[t] : stage.triggerY[t];
        v = float(sum - v);
    }
    Remember();
}

// The stage point where the carried copy's top-left corner would land: the mouse's grid cell.
void CarriedCorner(double* x, double* y) {
    *x = Snap(play.mouseX) - double(editor.editorViewX);
    *y = Snap(play.mouseY) - double(editor.editorViewY);
}

// The copy goes into the lowest free slots, all of it or (when the stage has too few free
// slots) none of it. It is selected where it lands.
void DropCopy() {
    Selection& s = S();
    std::vector<int> freeBlocks, freeTriggers;
    for (int i = 0; i < kBlockSlots && freeBlocks.size() < s.copiedBlocks.size(); ++i)
        if (stage.blockUsed[i] == 0) freeBlocks.push_back(i);
    for (int t = 0; t < kTriggerSlots && freeTriggers.size() < s.copiedTriggers.size(); ++t)
        if (stage.triggerKind[t] == kTriggerFree) freeTriggers.push_back(t);
    if (freeBlocks.size() < s.copiedBlocks.size() ||
        freeTriggers.size() < s.copiedTriggers.size()) {
        s.note = "空きスロットが足りないので貼り付けられません / Not enough free slots to paste";
        return;
    }
    double x = 0, y = 0;
    CarriedCorner(&x, &y);
    Drop();
    s.carrying = false;
    s.note = nullptr;
    for (size_t k = 0; k < s.copiedBlocks.size(); ++k) {
        const int i = freeBlocks[k];
        stage.blockUsed[i] = 1;
        stage.blockType[i] = s.copiedBlocks[k].type;
        stage.blockX[i] = float(x + s.copiedBlocks[k].dx);
        stage.blockY[i] = float(y + s.copiedBlocks[k].dy);
        s.blocks.push_back(i);
    }
    for (size_t k = 0; k < s.copiedTriggers.size(); ++k) {
        const CopiedTrigger& c = s.copiedTriggers[k];
        const int t = freeTriggers[k];
        int32_t value = c.value;
        // An "after" trigger copied with the trigger it waits for waits for that one's copy.
        if (c.kind == kTriggerAfter)
            for (size_t j = 0; j < s.copiedTriggers.size(); ++j)
                if (s.copiedTriggers[j].slot == c.value) value = freeTriggers[j];
        stage.triggerKind[t] = c.kind;
        stage.triggerValue[t] = value;
        stage.triggerScrollX[t] = c.scrollX;
        stage.triggerScrollY[t] = c.scrollY;
        stage.triggerRepeat[t] = c.repeat;
        stage.triggerHits[t] = 0;
        stage.triggerX[t] = float(x + c.dx);
        stage.triggerY[t] = float(y + c.dy);
        s.triggers.push_back(t);
    }
    s.x1 = x;
    s.y1 = y;
    s.x2 = x + s.copiedW;
    s.y2 = y + s.copiedH;
    s.active = true;
    Remember();
}

void DrawOutline(double x1, double y1, double x2, double y2, unsigned colour) {
    const double vx = editor.editorViewX, vy = editor.editorViewY;
    const double l = std::clamp(x1 + vx, -2.0, 802.0), r = std::clamp(x2 + vx - 1, -2.0, 802.0);
    const double t = std::clamp(y1 + vy, -2.0, 770.0), b = std::clamp(y2 + vy - 1, -2.0, 770.0);
    DrawRect(int(l), int(t), int(r), int(b), colour, 0);
    DrawRect(int(l) + 1, int(t) + 1, int(r) - 1, int(b) - 1, colour, 0);
}

void DrawCarriedCopy() {
    const Selection& s = S();
    double x = 0, y = 0;
    CarriedCorner(&x, &y);
    SetBlend(kBlendAlpha, 150);
    for (const CopiedBlock& b : s.copiedBlocks) {
        if (b.type < 0 || b.type >= kBlockTypes) continue;
        const double sx = x + b.dx + editor.editorViewX, sy = y + b.dy + editor.editorViewY;
        if (sx >= -16 && sx < 816 && sy >= -16 && sy <= 784)
            DrawImageRotatedF(float(sx), float(sy), 1.0, 0.0, BlockImage[b.type], 1);
    }
    SetBlend(kBlendNone, 0);
    DrawOutline(x, y, x + s.copiedW, y + s.copiedH, GetColour(0, 160, 80));
}

void DrawToolButton() {
    DrawRect(kToolX1, kToolY1, kToolX2, kToolY2, GetColour(210, 105, 31), editor.selectTool);
    const unsigned colour = editor.selectTool ? GetColour(255, 255, 255) : GetColour(139, 69, 19);
    DrawText(kToolX1 + 6, kToolY1 + 2, colour, "選択");
}

bool ToolButtonClicked() {
    return (Input.mouseButtons & kMouseLeft) && editor.mouseLatch == 0 && play.mouseX >= kToolX1 &&
           play.mouseX <= kToolX2 && play.mouseY >= kToolY1 && play.mouseY <= kToolY2;
}

// What the selection's keys do, under the field while something is selected or carried.
void DrawHints() {
    const Selection& s = S();
    const unsigned colour = GetColour(0, 0, 160);
    // Above the keys line that the field's backdrop carries along its bottom edge.
    if (s.carrying || s.active) DrawRect(0, 700, 799, 740, GetColour(236, 240, 250), 1);
    if (s.carrying) {
        DrawText(8, 700, colour, "クリックで貼り付け・右クリックで取り消し");
        DrawText(8, 720, colour, "Click drops the copy, right click cancels");
    } else if (s.active) {
        DrawText(8, 700, colour, "選択: ブロック %d・トリガー %d", int(s.blocks.size()),
                 int(s.triggers.size()));
        DrawText(8, 720, colour,
                 "Ctrl+C copy  Ctrl+X cut  Ctrl+V paste  Del delete  arrows move  H/V mirror");
    }
    if (s.note) DrawText(8, 678, GetColour(200, 0, 0), "%s", s.note);
}

// Whether the blocks and triggers are as the selection left them. A save seals the record
// (neighbour flags, check sum) and keeps what is selected.
bool PiecesAsLeft(const StageRecord& a) {
    auto same = [&](const void* x, const void* y, size_t n) { return std::memcmp(x, y, n) == 0; };
    return same(a.blockUsed, stage.blockUsed, sizeof a.blockUsed) &&
           same(a.blockType, stage.blockType, sizeof a.blockType) &&
           same(a.blockX, stage.blockX, sizeof a.blockX) &&
           same(a.blockY, stage.blockY, sizeof a.blockY) &&
           same(a.triggerKind, stage.triggerKind, sizeof a.triggerKind) &&
           same(a.triggerValue, stage.triggerValue, sizeof a.triggerValue) &&
           same(a.triggerScrollX, stage.triggerScrollX, sizeof a.triggerScrollX) &&
           same(a.triggerScrollY, stage.triggerScrollY, sizeof a.triggerScrollY) &&
           same(a.triggerX, stage.triggerX, sizeof a.triggerX) &&
           same(a.triggerY, stage.triggerY, sizeof a.triggerY) &&
           same(a.triggerRepeat, stage.triggerRepeat, sizeof a.triggerRepeat);
}

}  // namespace

void ResetEditorSelection() {
    Selection& s = S();
    Drop();
    s.marking = false;
    s.shiftPress = false;
    s.beforePress.reset();
    s.carrying = false;
    s.note = nullptr;
}

void ResetEditorClipboard() {
    ResetEditorSelection();
    Selection& s = S();
    s.copiedBlocks.clear();
    s.copiedTriggers.clear();
    s.copiedW = s.copiedH = 0;
}

void SelectToolButton() {
    DrawToolButton();
    if (!ToolButtonClicked()) return;
    editor.mouseLatch = 1;
    PlaySound(SoundEffect[kSoundEditor], kPlayOnce);
    editor.selectTool = editor.selectTool ? 0 : 1;
}

bool EditorHasSelection() { return S().active; }
bool EditorCarriesCopy() { return S().carrying; }
int EditorSelectedBlocks() { return int(S().blocks.size()); }
int EditorSelectedTriggers() { return int(S().triggers.size()); }

SelectionUse SelectionTools() {
    Selection& s = S();
    SelectionUse use;
    if (s.active && s.asLeft && !PiecesAsLeft(*s.asLeft)) Drop();

    const bool left = (Input.mouseButtons & kMouseLeft) != 0;
    const bool right = (Input.mouseButtons & kMouseRight) != 0;
    const bool freshPress = left && editor.mouseLatch == 0 && InField();

    // ---- the mouse ----
    if (s.carrying) {
        use.mouse = InField() || left;
        if (freshPress) {
            editor.mouseLatch = 1;
            DropCopy();
        } else if (right && InField()) {
            s.carrying = false;
            s.note = nullptr;
        }
    } else if (s.marking) {
        use.mouse = true;
        s.toX = std::clamp(play.mouseX, 0, 799);
        s.toY = std::clamp(play.mouseY, 1, 767);
        if (!left) FinishMark();
    } else if (freshPress && (editor.selectTool || Shift())) {
        s.note = nullptr;
        s.fromX = s.toX = play.mouseX;
        s.fromY = s.toY = play.mouseY;
        if (editor.selectTool) {
            editor.mouseLatch = 1;
            s.marking = true;
            use.mouse = true;
        } else {
            // The field tools place freely on this press; a drag takes that back.
            s.shiftPress = true;
            s.beforePress.reset(new StageRecord(stage));
        }
    } else if (s.shiftPress) {
        if (!left) {
            s.shiftPress = false;
            s.beforePress.reset();
        } else if (std::abs(play.mouseX - s.fromX) >= kDragStart ||
                   std::abs(play.mouseY - s.fromY) >= kDragStart) {
            stage = *s.beforePress;
            s.beforePress.reset();
            s.shiftPress = false;
            s.marking = true;
            s.toX = std::clamp(play.mouseX, 0, 799);
            s.toY = std::clamp(play.mouseY, 1, 767);
            use.mouse = true;
        }
    } else if (editor.selectTool && left) {
        use.mouse = true;  // the select tool never places
    } else if (freshPress && s.active) {
        Drop();  // a click elsewhere with another tool lets the selection go
    }

    // ---- the keys ----
    if (!s.marking && !s.carrying) {
        const bool ctrl = Ctrl();
        if (ctrl && Pressed(kKeyV) && (!s.copiedBlocks.empty() || !s.copiedTriggers.empty())) {
            Drop();
            s.carrying = true;
            s.note = nullptr;
        } else if (s.active) {
            if (ctrl && Pressed(kKeyC)) {
                CopySelection();
            } else if (ctrl && Pressed(kKeyX)) {
                CopySelection();
                DeleteSelection();
            } else if (!ctrl && Pressed(kKeyDelete)) {
                DeleteSelection();
            } else if (!ctrl && Pressed(kKeyH)) {
                MirrorSelection(true);
            } else if (!ctrl && Pressed(kKeyV)) {
                MirrorSelection(false);
            } else if (!ctrl && !Shift()) {
                const int g = Grid();
                double dx = 0, dy = 0;
                if (Pressed(kKeyLeft)) dx -= g;
                if (Pressed(kKeyRight)) dx += g;
                if (Pressed(kKeyUp)) dy -= g;
                if (Pressed(kKeyDown)) dy += g;
                if (dx != 0 || dy != 0) MoveSelection(dx, dy);
            }
            // While something is selected, the plain arrows move it and not the view.
            use.arrows = !Shift();
        }
    }

    // ---- drawing ----
    if (s.marking) {
        const int g = Grid();
        const double x1 = Snap(std::min(s.fromX, s.toX)), y1 = Snap(std::min(s.fromY, s.toY));
        const double x2 = Snap(std::max(s.fromX, s.toX)) + g;
        const double y2 = Snap(std::max(s.fromY, s.toY)) + g;
        DrawOutline(x1 - editor.editorViewX, y1 - editor.editorViewY, x2 - editor.editorViewX,
                    y2 - editor.editorViewY, GetColour(0, 90, 220));
    } else if (s.active) {
        DrawOutline(s.x1, s.y1, s.x2, s.y2, GetColour(0, 90, 220));
    }
    if (s.carrying) DrawCarriedCopy();
    DrawHints();
    return use;
}
