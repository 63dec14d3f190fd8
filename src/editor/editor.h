// The stage editor scene: its state, the frame, the panel pages and the field tools.
#pragma once

#include <cstdint>

// Lives for the whole run and keeps its values between visits; only the view offsets are reset
// when the editor is left.
struct EditorState {
    // a stage point (x, y) is shown at screen (x + editorViewX, y + editorViewY)
    float editorViewX = 0, editorViewY = 0;
    int gridSize = 32;      // snap spacing in pixels, 1..800
    int palettePage = 0;    // 0..3
    int selectedType = 0;   // block type code the field places
    int editorPage = 0;     // 0 stage page, 1 settings page
    uint8_t placeMode = 0;  // 0 blocks, 1 scroll triggers

    // settings that new triggers get
    int entryKind = 0;  // a new trigger gets kind entryKind + 1
    int entryValue = 0;
    int entryScrollX = 0, entryScrollY = 0;
    uint8_t entryRepeat = 0;

    uint8_t mouseLatch = 0;     // set while a left click is consumed, until the button is up
    uint8_t leavingEditor = 0;  // set while fading out to the title menu
};

extern EditorState editor;

// The scene function of SceneId 10.
void EditorFrame();

// What the mouse does in the field (place, pick up, erase); stage page only.
void FieldTools();
// The arrow keys move the view; stage page only, after FieldTools.
void ScrollKeys();

// ---- shared by the editor's own files ----

void RunStagePage();
void RunSettingsPage();
// `count` digits of `value` with their top-left corners 24 pixels apart, leading zeros shown.
// A value the display cannot hold shows the nearest one it can (all nines, or zeros for a
// negative value), so no digit ever needs a picture past 9.
void DrawDigits(int x, int y, long long value, int count);
// Four digits at x 896, or the minus sign at x 900 and four digits of the magnitude at x 930.
void DrawSignedDisplay(int y, long long value);
