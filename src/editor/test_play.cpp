// Test play from the editor: the stage being edited is played from its fade-in and handed back
// to the editor as it was, with the view and the undo history untouched.
// SPDX-License-Identifier: MIT
#include <string>

#include "base/assets.h"
#include "base/scene.h"
#include "editor/editor.h"
#include "front/front_state.h"
#include "front/scenes.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/enter_play.h"
#include "play/play_state.h"
#include "play/stage_end.h"
#include "stage/stage_record.h"

namespace {

struct TestPlay {
    bool active = false;
    float viewX = 0, viewY = 0;
    bool f5Held = false;  // the F5 that ended a test play does not start the next one
};

TestPlay& T() {
    static TestPlay t;
    return t;
}

// Beside the undo and redo buttons at the top right of the field.
constexpr int kButtonX1 = 626, kButtonX2 = 701, kButtonY1 = 0, kButtonY2 = 22;

// From the start screen, or (Shift+F5) from the screen in view.
void StartTestPlay(bool fromView) {
    TestPlay& t = T();
    t.active = true;
    t.viewX = editor.editorViewX;
    t.viewY = editor.editorViewY;
    ShowGameTitle("テストプレイ");
    SwapImageSet(
        kSetStageFile);  // the play backdrop and its music; the editor's pictures stay loaded
    EnterPlay(PlaySource::EditorTest());
    if (fromView) {
        stageRun.viewX = editor.editorViewX;
        stageRun.viewY = editor.editorViewY;
    }
}

}  // namespace

void ResetEditorTestPlay() { T() = TestPlay(); }

bool EditorTestPlaying() { return T().active && editor.historyLive; }

void EditorBackFromTestPlay() {
    TestPlay& t = T();
    if (!t.active) return;
    t.active = false;
    editor.editorViewX = t.viewX;
    editor.editorViewY = t.viewY;
    editor.mouseLatch = 1;  // a click that ended the play does not also edit the stage
    t.f5Held = KeyHold[kKeyF5] > 0;
    ShowGameTitle();
    PlayMusic(kMusicStop);
    PlayMusic(kMusicEditor);
}

bool EditorTestPlayKeyAndButton() {
    DrawRect(kButtonX1, kButtonY1, kButtonX2, kButtonY2, GetColour(210, 105, 31), 0);
    DrawText(kButtonX1 + 6, kButtonY1 + 2, GetColour(139, 69, 19), "テスト");
    bool clicked = (Input.mouseButtons & kMouseLeft) && editor.mouseLatch == 0 &&
                   play.mouseX >= kButtonX1 && play.mouseX <= kButtonX2 &&
                   play.mouseY >= kButtonY1 && play.mouseY <= kButtonY2;
    if (clicked) {
        editor.mouseLatch = 1;
        PlaySound(SoundEffect[kSoundEditor], kPlayOnce);
    }
    TestPlay& t = T();
    if (KeyHold[kKeyF5] == 0) t.f5Held = false;
    if (!clicked && (KeyHold[kKeyF5] != 1 || t.f5Held)) return false;
    if (editor.leavingEditor) return false;
    StartTestPlay(!clicked && (KeyDown(kKeyLShift) || KeyDown(kKeyRShift)));
    return true;
}
