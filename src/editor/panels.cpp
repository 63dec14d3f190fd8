// The editor's panel pages: palette, digit displays, the buttons of the stage and settings pages,
// save, load, clear, leaving and the page switch.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cmath>
#include <string>

#include "base/assets.h"
#include "base/scene.h"
#include "editor/editor.h"
#include "editor/panel_buttons.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/play_state.h"
#include "stage/stage_record.h"

namespace {

// Highest block code the palette offers; codes ending in 5..9 are never offered either.
constexpr int kLastPaletteCode = 142;

// Where each page opens its number entry.
constexpr int kStageEntryX = 850, kStageEntryY = 455;
constexpr int kSettingsEntryX = 850, kSettingsEntryY = 680;

// A button that cannot act now does not fire at all: no latch, no click.
bool ButtonLive(PanelAction action) {
    return action != PanelAction::PageBack || editor.palettePage > 0;
}

int StageEntry(int max, int min) { return InputNumber(kStageEntryX, kStageEntryY, max, min, 0); }
int SettingsEntry(int max, int min) {
    return InputNumber(kSettingsEntryX, kSettingsEntryY, max, min, 0);
}

void PickFromPalette() {
    if (editor.palettePage == kExtraPalettePage) {
        PickFromExtraPalette();
        return;
    }
    int r = (play.mouseY - 64) / 32;
    int c = (play.mouseX - 832) / 32;
    int code = 40 * editor.palettePage + 5 * r + c;
    // The rectangle's right edge reaches one pixel into a sixth column, whose codes (ending in
    // 5) the palette never shows; that pixel picks nothing.
    if (r % 2 == 0 && c <= 4 && code <= kLastPaletteCode) editor.selectedType = code;
}

void SaveStage() { SaveEditedStage(); }

// A cancelled chooser leaves the stage being edited alone. A chosen file replaces it and must
// pass the check; one that does not ends the program through the load-failure scene.
// The neighbour flags come from the file as they were saved.
void LoadStage() {
    const int chosen = StageFileDialog(ChooserMode::Open, &stage);
    if (chosen == 0) return;
    if (chosen < 0)
        SceneId = kSceneLoadFailure;
    else
        EditorStageLoaded();
}

void Act(PanelAction action) {
    switch (action) {
        case PanelAction::PalettePick:
            PickFromPalette();
            break;
        case PanelAction::RepeatOff:
            editor.entryRepeat = 0;
            break;
        case PanelAction::RepeatOn:
            editor.entryRepeat = 1;
            break;
        case PanelAction::PlaceBlocks:
            editor.placeMode = 0;
            editor.selectTool = 0;
            break;
        case PanelAction::PlaceTriggers:
            editor.placeMode = 1;
            editor.selectTool = 0;
            break;
        case PanelAction::PageBack:
            editor.palettePage--;
            break;
        case PanelAction::PageForward:
            if (editor.palettePage < kExtraPalettePage) editor.palettePage++;
            break;
        case PanelAction::KindRow:
            // One kind a row from 608 down; the rectangle's last pixel row counts as the last kind.
            editor.entryKind =
                std::min(kTriggerKindFirst + (play.mouseY - 608) / 32, kTriggerKindLast);
            if (editor.entryKind == kTriggerAfter) editor.entryValue = StageEntry(255, 0);
            if (editor.entryKind == kTriggerTouchCount) editor.entryValue = StageEntry(9999, 1);
            break;
        case PanelAction::ScrollXEntry:
            editor.entryScrollX = StageEntry(9999, -9999);
            if (editor.entryScrollX < -9999) editor.entryScrollX = 0;
            break;
        case PanelAction::ScrollYEntry:
            editor.entryScrollY = StageEntry(9999, -9999);
            if (editor.entryScrollY < -9999) editor.entryScrollY = 0;
            break;
        case PanelAction::GridEntry:
            editor.gridSize = StageEntry(800, 1);
            break;
        case PanelAction::Clear:
            ResetStageRecord(&stage);
            break;
        case PanelAction::Save:
            SaveStage();
            break;
        case PanelAction::Load:
            LoadStage();
            break;
        case PanelAction::RuleEverything:
            stage.clearRule = kClearAll;
            break;
        case PanelAction::RuleBulletBlocks:
            stage.clearRule = kClearBullets;
            break;
        case PanelAction::RuleCount:
            stage.clearTarget = SettingsEntry(4096, 1);
            stage.clearRule = kClearCount;
            break;
        case PanelAction::SpeedEntry:
            stage.scrollSpeedMax = SettingsEntry(8, 1);
            break;
        case PanelAction::LivesEntry:
            stage.lives = SettingsEntry(99, 1);
            break;
        case PanelAction::BombsEntry:
            stage.bombs = SettingsEntry(10, 0);
            break;
        case PanelAction::BallsEntry:
            stage.ballStock = SettingsEntry(9999, 1);
            break;
    }
}

template <size_t N>
void TestButtons(const PanelButton (&buttons)[N]) {
    if ((Input.mouseButtons & kMouseLeft) == 0 || editor.mouseLatch) return;
    const int mx = play.mouseX, my = play.mouseY;
    for (const PanelButton& b : buttons) {
        if (mx < b.x1 || mx > b.x2 || my < b.y1 || my > b.y2 || !ButtonLive(b.action)) continue;
        editor.mouseLatch = 1;
        PlaySound(SoundEffect[kSoundEditor], kPlayOnce);
        Act(b.action);
        return;  // the latch lets one button fire per click
    }
}

void DrawPalette() {
    if (editor.palettePage == kExtraPalettePage) DrawExtraPalette();
    for (int r = 0; r < 8; r += 2)
        for (int c = 0; c < 5; ++c) {
            int code = 40 * editor.palettePage + 5 * r + c;
            if (code <= kLastPaletteCode) DrawImage(832 + 32 * c, 64 + 32 * r, BlockImage[code], 1);
        }
    if (editor.selectedType >= 0 && editor.selectedType < kBlockTypes)
        DrawImage(960, 320, BlockImage[editor.selectedType], 1);
}

// The view offset in whole cells, truncated towards zero; no bound applies to it, so it is
// limited to what a long long holds before the conversion.
long long ViewCells(float offset) {
    double v = std::trunc(double(offset));
    if (!(v == v)) return 0;
    if (v > 1e15) v = 1e15;
    if (v < -1e15) v = -1e15;
    return static_cast<long long>(v) / 32;
}

void DrawStageChoices() {
    const unsigned outline = GetColour(210, 105, 31);
    const long long row = (long long)editor.entryKind - kTriggerKindFirst;
    DrawRect(832, int(608 + 32 * row), 1024, int(640 + 32 * row), outline, 0);
    const unsigned valueColour = GetColour(217, 135, 25);
    if (editor.entryKind == kTriggerAfter) DrawText(838, 675, valueColour, "%d", editor.entryValue);
    if (editor.entryKind == kTriggerTouchCount)
        DrawText(838, 707, valueColour, "%d", editor.entryValue);
    if (editor.placeMode == 0) {
        DrawRect(880, 352, 944, 384, outline, 0);
    } else {
        DrawRect(960, 352, 1024, 384, outline, 0);
    }
    if (editor.entryRepeat == 0) {
        DrawRect(800, 576, 832, 608, outline, 0);
    } else {
        DrawRect(832, 576, 864, 608, outline, 0);
    }
}

void RunFade() {
    if (editor.leavingEditor && TransitionAlpha >= 255) {
        DrawFadeVeil(TransitionAlpha);
        editor.editorViewX = 0;
        editor.editorViewY = 0;
        EntryVeilAlpha = 255;
        SwapImageSet(kSetFreeEditor);
        SceneId = kSceneTitle;
        editor.leavingEditor = 0;
    } else if (editor.leavingEditor) {
        DrawFadeVeil(TransitionAlpha);
        TransitionAlpha += 10;
    } else if (TransitionAlpha > 0) {
        DrawFadeVeil(TransitionAlpha);
        TransitionAlpha -= 10;
    }
}

// A value from a stage file may lie anywhere; its outline is drawn only where it lands on the
// screen.
void DrawRuleChoice() {
    const long long top = 64 + 64LL * stage.clearRule;
    if (top < -32 || top > 768) return;
    DrawRect(832, int(top), 992, int(top + 32), GetColour(255, 0, 0), 0);
    if (stage.clearRule > kClearBullets) {
        DrawFigure(832, int(top + 32), stage.clearTarget, 4);
    }
}

}  // namespace

void DrawSignedDisplay(int y, long long value) {
    if (value >= 0) {
        DrawFigure(896, y, value, 4);
    } else {
        DrawImage(900, y, DigitImage[10], 1);
        DrawFigure(930, y, -value, 4);
    }
}

void DrawStagePage() {
    DrawPalette();
    DrawSignedDisplay(384, ViewCells(editor.editorViewX));
    DrawSignedDisplay(416, ViewCells(editor.editorViewY));
    DrawSignedDisplay(512, editor.entryScrollX);
    DrawSignedDisplay(544, editor.entryScrollY);
    DrawFigure(930, 32, editor.gridSize, 3);
    DrawStageChoices();
}

void RunStagePage() {
    DrawStagePage();
    TestButtons(kStageButtons);
    OverviewButton();
    SelectToolButton();
    // The overview takes the field's mouse; the arrows still move the view it outlines.
    const SelectionUse selection = RunOverview() ? SelectionUse{true, false} : SelectionTools();
    const bool ctrl = KeyDown(kKeyLControl) || KeyDown(kKeyRControl);  // Ctrl+X cuts
    if (KeyHold[kKeyX] == 1 && !ctrl && editor.leavingEditor == 0) {
        if (!EditorAsksFirst(EditorQuestion::Leave)) {
            PlaySound(SoundEffect[kSoundConfirm], kPlayOnce);
            editor.leavingEditor = 1;
        }
    } else if (!selection.mouse) {
        FieldTools();
    }
    if (!selection.arrows) ScrollKeys();
    if (!EditorOverviewOpen() && !EditorCarriesCopy()) DrawBlockNameUnderMouse();
    RunFade();
    if (KeyHold[kKeyF1] == 1) editor.editorPage = 1;
}

void DrawSettingsPage() {
    DrawImage(800, 0, EffectImage[kEffectEditorSettings], 1);
    DrawRuleChoice();
    DrawImage(864, 416, DigitImage[stage.scrollSpeedMax % 10], 1);
    DrawFigure(864, 512, stage.lives, 2);
    DrawFigure(864, 576, stage.bombs, 2);
    DrawFigure(864, 640, stage.ballStock, 4);
}

void RunSettingsPage() {
    if (KeyHold[kKeyF1] == 1) editor.editorPage = 0;
    if (stage.scrollSpeedMax < 1) stage.scrollSpeedMax = 8;
    if (stage.lives < 1) stage.lives = 5;
    if (stage.ballStock < 1) stage.ballStock = 10;
    DrawSettingsPage();
    TestButtons(kSettingsButtons);
    DrawGlideWarning();
}

bool SaveEditedStage() {
    SealStageRecord(&stage);
    const int saved = StageFileDialog(ChooserMode::Save, &stage);
    if (saved < 0)
        ShowErrorBox(
            "ミルトヴァン",
            ("ステージを保存できませんでした。\nThe stage could not be saved:\n" + stageDialog.path)
                .c_str());
    if (saved != 1) return false;
    EditorStageSaved();
    return true;
}
