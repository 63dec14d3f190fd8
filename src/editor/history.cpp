// The editor's safety net: undo and redo of whole-stage steps, and the question that stands
// between unsaved changes and leaving the editor or ending the program.
// SPDX-License-Identifier: MIT
#include <cstring>
#include <deque>
#include <memory>

#include "base/assets.h"
#include "base/scene.h"
#include "editor/editor.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/play_state.h"
#include "stage/stage_record.h"

namespace {

// A step is the whole record as it was before an edit: 77 KB, so 200 steps hold about 15 MB.
// Comparing whole records once a frame catches every way the stage can change (field tools,
// palette, triggers, settings, clear, load) without each of them reporting it.
struct History {
    std::deque<std::unique_ptr<StageRecord>> undo, redo;
    std::unique_ptr<StageRecord> committed;  // the stage after the last step
    std::unique_ptr<StageRecord> saved;      // the stage as last saved, loaded or started
    EditorQuestion question = EditorQuestion::None;
    bool endProgram = false;
};

History& H() {
    static History h;
    return h;
}

bool Same(const StageRecord& a, const StageRecord& b) {
    return std::memcmp(&a, &b, sizeof(StageRecord)) == 0;
}

std::unique_ptr<StageRecord> Copy() { return std::unique_ptr<StageRecord>(new StageRecord(stage)); }

bool CtrlDown() { return KeyDown(kKeyLControl) || KeyDown(kKeyRControl); }
bool ShiftHeld() { return KeyDown(kKeyLShift) || KeyDown(kKeyRShift); }

// Small buttons at the top right of the field, above everything the field shows.
constexpr int kUndoX1 = 704, kUndoX2 = 750, kRedoX1 = 753, kRedoX2 = 799;
constexpr int kButtonY1 = 0, kButtonY2 = 22;

bool MouseIn(int x1, int y1, int x2, int y2) {
    return play.mouseX >= x1 && play.mouseX <= x2 && play.mouseY >= y1 && play.mouseY <= y2;
}

void DrawButton(int x1, int x2, const char* label, bool live) {
    DrawRect(x1, kButtonY1, x2, kButtonY2, GetColour(210, 105, 31), 0);
    // Dark on the field's light backdrop; grey while there is nothing to undo or redo.
    unsigned colour = live ? GetColour(139, 69, 19) : GetColour(170, 170, 170);
    DrawText(x1 + 4, kButtonY1 + 2, colour, "%s", label);
}

// The question's box and its three answers.
constexpr int kBoxX1 = 150, kBoxY1 = 300, kBoxX2 = 650, kBoxY2 = 450;
struct Answer {
    int x1, x2;
    const char* label;
    int key;
};
constexpr int kAnswerY1 = 400, kAnswerY2 = 432;
const Answer kAnswers[3] = {
    {180, 310, "保存する (S)", kKeyS},
    {335, 465, "破棄する (D)", kKeyD},
    {490, 620, "戻る (Esc)", -1},  // Escape reaches the question through the shell
};

void Leave() {
    PlaySound(SoundEffect[kSoundConfirm], kPlayOnce);
    editor.leavingEditor = 1;
}

void Answered(int answer) {
    History& h = H();
    const EditorQuestion q = h.question;
    h.question = EditorQuestion::None;
    if (answer == 2) return;  // stay
    if (answer == 0) {
        if (!SaveEditedStage()) return;  // not saved: nothing is thrown away
    }
    if (q == EditorQuestion::Leave)
        Leave();
    else
        h.endProgram = true;
}

}  // namespace

bool EditorHasUnsavedChanges() {
    History& h = H();
    return h.saved && !Same(*h.saved, stage);
}

void EditorStageSaved() {
    History& h = H();
    h.saved = Copy();
    h.committed = Copy();
}

void ResetEditorHistory() {
    H() = History();
    ResetEditorClipboard();
}

void EditorHistoryStart() {
    History& h = H();
    h.undo.clear();
    h.redo.clear();
    h.question = EditorQuestion::None;
    h.endProgram = false;
    ResetEditorSelection();
    ResetEditorOverview();
    EditorStageSaved();
}

int EditorUndoSteps() { return int(H().undo.size()); }
int EditorRedoSteps() { return int(H().redo.size()); }

namespace {

// Moves the stage one step back (from undo to redo) or forwards (from redo to undo).
void StepBetween(std::deque<std::unique_ptr<StageRecord>>& from,
                 std::deque<std::unique_ptr<StageRecord>>& to) {
    if (from.empty()) return;
    to.push_back(Copy());
    stage = *from.back();
    from.pop_back();
    H().committed = Copy();
}

}  // namespace

void EditorUndo() { StepBetween(H().undo, H().redo); }
void EditorRedo() { StepBetween(H().redo, H().undo); }

void EditorCommitStep() {
    History& h = H();
    if (!h.committed) EditorHistoryStart();
    // A drag that paints or erases many cells is one step: it ends when the buttons are up.
    if (Input.mouseButtons & (kMouseLeft | kMouseRight)) return;
    if (Same(*h.committed, stage)) return;
    h.undo.push_back(std::move(h.committed));
    while (int(h.undo.size()) > kEditorUndoSteps) h.undo.pop_front();
    h.redo.clear();
    h.committed = Copy();
}

void EditorHistoryKeysAndButtons() {
    const bool ctrl = CtrlDown();
    const bool undoKey = ctrl && KeyHold[kKeyZ] == 1 && !ShiftHeld();
    const bool redoKey = ctrl && (KeyHold[kKeyY] == 1 || (KeyHold[kKeyZ] == 1 && ShiftHeld()));
    DrawButton(kUndoX1, kUndoX2, "戻す", !H().undo.empty());
    DrawButton(kRedoX1, kRedoX2, "進む", !H().redo.empty());
    bool undoClick = false, redoClick = false;
    if ((Input.mouseButtons & kMouseLeft) && editor.mouseLatch == 0) {
        undoClick = MouseIn(kUndoX1, kButtonY1, kUndoX2, kButtonY2);
        redoClick = MouseIn(kRedoX1, kButtonY1, kRedoX2, kButtonY2);
        if (undoClick || redoClick) {
            editor.mouseLatch = 1;
            PlaySound(SoundEffect[kSoundEditor], kPlayOnce);
        }
    }
    // An edit still held under the mouse becomes its own step before it can be undone.
    if (undoKey || redoKey || undoClick || redoClick) {
        History& h = H();
        if (h.committed && !Same(*h.committed, stage)) {
            h.undo.push_back(std::move(h.committed));
            h.redo.clear();
            h.committed = Copy();
        }
    }
    if (undoKey || undoClick) EditorUndo();
    if (redoKey || redoClick) EditorRedo();
}

bool EditorAsksFirst(EditorQuestion why) {
    History& h = H();
    if (h.question != EditorQuestion::None) return true;
    if (!EditorHasUnsavedChanges()) return false;
    h.question = why;
    return true;
}

bool EditorKeepsRunningOnEscape() {
    History& h = H();
    // Still held from a press that ended a test play or opened the question.
    if (KeyHold[kKeyEscape] != 1) return true;
    if (h.question == EditorQuestion::None && !EditorHasUnsavedChanges()) return false;
    if (h.question != EditorQuestion::None)
        h.question = EditorQuestion::None;  // Escape on the question is its "stay"
    else
        h.question = EditorQuestion::EndProgram;
    return true;
}

void EditorStageLoaded() { H().saved = Copy(); }

EditorQuestion EditorOpenQuestion() { return H().question; }
bool EditorEndsProgram() { return editor.historyLive && H().endProgram; }

void RunEditorQuestion() {
    History& h = H();
    if (h.question == EditorQuestion::None) return;
    SetBlend(kBlendAlpha, 200);
    DrawRect(kBoxX1, kBoxY1, kBoxX2, kBoxY2, GetColour(0, 0, 0), 1);
    SetBlend(kBlendNone, 0);
    DrawRect(kBoxX1, kBoxY1, kBoxX2, kBoxY2, GetColour(210, 105, 31), 0);
    const unsigned white = GetColour(255, 255, 255);
    DrawText(kBoxX1 + 20, kBoxY1 + 24, white, "保存していない変更があります。");
    DrawText(kBoxX1 + 20, kBoxY1 + 52, white,
             h.question == EditorQuestion::Leave ? "エディタを出る前に保存しますか？"
                                                 : "終了する前に保存しますか？");
    int answer = -1;
    for (int i = 0; i < 3; ++i) {
        const Answer& a = kAnswers[i];
        DrawRect(a.x1, kAnswerY1, a.x2, kAnswerY2, GetColour(210, 105, 31), 0);
        DrawText(a.x1 + 8, kAnswerY1 + 6, white, "%s", a.label);
        if (a.key >= 0 && KeyHold[a.key] == 1) answer = i;
        if ((Input.mouseButtons & kMouseLeft) && editor.mouseLatch == 0 &&
            MouseIn(a.x1, kAnswerY1, a.x2, kAnswerY2))
            answer = i;
    }
    if (answer < 0) return;
    editor.mouseLatch = 1;
    PlaySound(SoundEffect[kSoundEditor], kPlayOnce);
    Answered(answer);
}
