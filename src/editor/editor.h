// The stage editor scene: its state, the frame, the panel pages and the field tools.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stage/stage_record.h"

// Lives for the whole run and keeps its values between visits; only the view offsets are reset
// when the editor is left.
struct EditorState {
    // a stage point (x, y) is shown at screen (x + editorViewX, y + editorViewY)
    float editorViewX = 0, editorViewY = 0;
    int gridSize = 32;      // snap spacing in pixels, 1..800
    int palettePage = 0;    // 0..3, and kExtraPalettePage
    int selectedType = 0;   // block type code the field places
    int editorPage = 0;     // 0 stage page, 1 settings page
    uint8_t placeMode = 0;  // 0 blocks, 1 scroll triggers

    // settings that new triggers get
    int entryKind = kTriggerView;  // a TriggerKind
    int entryValue = 0;
    int entryScrollX = 0, entryScrollY = 0;
    uint8_t entryRepeat = 0;

    uint8_t mouseLatch = 0;     // set while a left click is consumed, until the button is up
    uint8_t leavingEditor = 0;  // set while fading out to the title menu
    uint8_t historyLive = 0;    // set from the first frame of a visit until the editor is left
    uint8_t selectTool = 0;     // the field's left button marks a rectangle instead of placing
};

extern EditorState editor;

// The scene function of SceneId 10.
void EditorFrame();

// What the mouse does in the field (place, pick up, erase); stage page only.
void FieldTools();
// The arrow keys move the view; stage page only, after FieldTools.
void ScrollKeys();
// An erased block slot or trigger slot, as the eraser leaves it (the triggers' hits kept).
void EraseBlockSlot(int i);
void EraseTriggerSlot(int t);

// ---- unsaved changes, undo and redo ----

constexpr int kEditorUndoSteps = 200;

enum class EditorQuestion { None, Leave, EndProgram };

// True when the stage differs from what was last saved, loaded or started with.
bool EditorHasUnsavedChanges();
// Before the program ends by the window's close button: false when nothing unsaved would be
// lost; otherwise the question "save, discard or stay" is (or stays) open, and the editor
// ends the program itself once the maker answers save or discard.
bool EditorAsksFirst(EditorQuestion why);
// Escape in the editor: false when it may end the program at once, as everywhere else. With
// unsaved changes it opens the question, and a further press answers "stay".
bool EditorKeepsRunningOnEscape();
// Set when the maker answered the question so that the program ends.
bool EditorEndsProgram();
EditorQuestion EditorOpenQuestion();

// The undo history and the test play's hand-over as the program starts them (a whole-run reset).
void ResetEditorHistory();
void ResetEditorTestPlay();

void EditorHistoryStart();
void EditorStageSaved();
// Saves the stage being edited through the save chooser: true when it was written. A write
// that fails (no room, no right, a file size limit) tells the player and keeps the changes
// counted as unsaved.
bool SaveEditedStage();
void EditorStageLoaded();
void EditorUndo();
void EditorRedo();
int EditorUndoSteps();
int EditorRedoSteps();
// Once a frame, after the page: a changed stage becomes one undo step, unless a mouse button
// is still down (a drag is one step).
void EditorCommitStep();
// Ctrl+Z, Ctrl+Y, Ctrl+Shift+Z and the two buttons at the top right of the field.
void EditorHistoryKeysAndButtons();
void RunEditorQuestion();

// ---- test play ----

// F5 or the test button: hands the stage being edited to play (true when it did).
bool EditorTestPlayKeyAndButton();
// True from the hand-over until the editor has the stage back.
bool EditorTestPlaying();
// On the editor's first frame after a test play: the view as it was handed over (play spent a
// copy of the stage, never the stage itself). Does nothing otherwise.
void EditorBackFromTestPlay();

// ---- the selection ----

// What the selection took from the field tools and the scroll keys in this frame.
struct SelectionUse {
    bool mouse = false;   // the field's mouse: no placing, picking up or erasing
    bool arrows = false;  // the plain arrow keys move the selection, not the view
};
// The select tool's button, the mark (the select tool's drag or a Shift drag), the carried copy
// and the keys: Ctrl+C, Ctrl+X, Ctrl+V, Delete, the arrows, H and V (mirror). Stage page only,
// before the field tools.
SelectionUse SelectionTools();
// The select tool's button at the top of the field: turns the tool on and off.
void SelectToolButton();
bool EditorHasSelection();
bool EditorCarriesCopy();
int EditorSelectedBlocks();
int EditorSelectedTriggers();
// A new visit starts with nothing selected; the copy is kept, so that it can go into another
// stage. The whole-run reset forgets the copy too.
void ResetEditorSelection();
void ResetEditorClipboard();

// ---- the overview ----

// Tab or the button at the top of the field opens and closes the overview.
void OverviewButton();
// While the overview is open: draws the whole stage over the field and takes the field's mouse
// (a click moves the view there and closes it); true then. Stage page only.
bool RunOverview();
bool EditorOverviewOpen();
void ResetEditorOverview();

// ---- block names ----

// "CODE: 日本語 / English" for any type code.
std::string BlockName(int code);
// The name of the block type under the resting mouse (a palette cell or a placed block), in a
// box beside it.
void DrawBlockNameUnderMouse();

// ---- the palette's last page ----

// After the four pages of codes ending in 0 to 4: every other block type, at half size.
constexpr int kExtraPalettePage = 4;
bool OnFirstPalettePages(int code);
const std::vector<int>& ExtraPaletteCodes();
void DrawExtraPalette();
// A palette click on the last page: 16-pixel cells, ten to a row.
void PickFromExtraPalette();

// ---- the settings page's warning ----

struct StageRecord;
// True when the top scroll speed is 1 to 3 and the live triggers' targets lie two or more cells
// apart (or from the start view) on an axis: such glides stop one cell short.
bool GlideStopsShort(const StageRecord& r);
// Drawn over the field by the settings page while GlideStopsShort holds for the stage.
void DrawGlideWarning();

// ---- shared by the editor's own files ----

void RunStagePage();
void RunSettingsPage();
// The pages' panels drawn alone, taking no input: what stays in view while a question is open.
void DrawStagePage();
void DrawSettingsPage();
// `count` digits of `value` with their top-left corners 24 pixels apart, leading zeros shown.
// A value the display cannot hold shows the nearest one it can (all nines, or zeros for a
// negative value), so no digit ever needs a picture past 9.
void DrawDigits(int x, int y, long long value, int count);
// Four digits at x 896, or the minus sign at x 900 and four digits of the magnitude at x 930.
void DrawSignedDisplay(int y, long long value);
