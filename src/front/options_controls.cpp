// The options' controls page: every action's keyboard key and pad button, chosen by pressing
// it, with a warning on a key used twice and a reset to the defaults; kept in settings.txt.
// SPDX-License-Identifier: MIT
#include "front/options_controls.h"

#include <cstring>
#include <string>

#include "base/assets.h"
#include "base/controls.h"
#include "base/scene.h"
#include "base/settings.h"
#include "front/front_state.h"
#include "kit/input.h"
#include "kit/kit.h"

namespace {

// Action rows are 0 to kControlActions - 1; the reset row comes directly after the last action.
constexpr int kResetRow = kControlActions;
constexpr int kFirstY = 138, kStep = 44;
constexpr int kCaptionX = 80;
constexpr int kKeyColumnX = 520, kPadColumnX = 760, kCellW = 200, kCellH = 36;
// A wait for a key ends by itself after five seconds.
constexpr int kCaptureFrames = 200;

struct Look {
    unsigned navy, pale, box, white, red, rule;
};
Look Colours() {
    return {GetColour(34, 44, 100),   GetColour(110, 130, 180), GetColour(74, 118, 196),
            GetColour(255, 255, 255), GetColour(210, 40, 60),   GetColour(200, 206, 222)};
}

// Row 3, for example, sits at 138 + 3 * 44 = 270; each cell is 36 high, so rows are separated by
// 8-pixel gaps.
int RowY(int row) { return kFirstY + row * kStep; }
int CellX(int column) { return column == 0 ? kKeyColumnX : kPadColumnX; }

// True as soon as any action shares its key or pad button with another; this drives the red
// warning at the top of the page.
bool AnyUsedTwice() {
    for (int a = 0; a < kControlActions; ++a)
        if (KeyUsedTwice(settings.controls, a) || PadButtonUsedTwice(settings.controls, a))
            return true;
    return false;
}

// The chosen cell is filled and its text is white; otherwise a doubled binding turns both the
// outline and the text red. The text is centred using its measured width.
void DrawCell(int row, int column, const std::string& text, bool twice) {
    const Look c = Colours();
    const bool chosen = front.controlsRow == row && front.controlsColumn == column;
    const int x = CellX(column), y = RowY(row);
    if (chosen) DrawRect(x, y, x + kCellW, y + kCellH, c.box, 1);
    DrawRect(x, y, x + kCellW, y + kCellH, twice ? c.red : c.box, 0);
    SetFontSize(20);
    const unsigned ink = chosen ? c.white : twice ? c.red : c.navy;
    DrawText(x + (kCellW - TextWidth(text.c_str())) / 2, y + 8, ink, "%s", text.c_str());
}

bool English() { return settings.language == "en"; }

// While a wait is running on this very cell, the cell shows a prompt. Otherwise it shows the bound
// name, or "-" when no name is found.
std::string CellText(int action, int column) {
    const bool waiting =
        front.captureFrames >= 0 && front.controlsRow == action && front.controlsColumn == column;
    if (waiting)
        return column == 0 ? (English() ? "Press a key" : "キーを押す…")
                           : (English() ? "Press a button" : "ボタンを押す…");
    const char* name = column == 0 ? KeyName(settings.controls.key[action])
                                   : PadButtonName(settings.controls.pad[action]);
    return name ? name : "-";
}

// In Japanese each caption has its English beside it; in English the English stands alone.
void DrawPage() {
    const Look c = Colours();
    const bool en = English();
    // The whole screen is repainted white each frame, so nothing from the options screen shows
    // through.
    DrawRect(0, 0, 1024, 768, c.white, 1);
    SetFontSize(34);
    DrawText(kCaptionX, 36, c.navy, "%s", en ? "Controls" : "操作の設定");
    SetFontSize(15);
    if (!en) DrawText(kCaptionX + 190, 52, c.pale, "Controls");
    if (AnyUsedTwice()) {
        SetFontSize(16);
        DrawText(kCaptionX, 92, c.red, "%s",
                 en ? "A key is used twice" : "同じキーが二つの操作に使われています");
    }
    SetFontSize(15);
    DrawText(kKeyColumnX + 40, 108, c.pale, "%s", en ? "Keyboard" : "キーボード  Keyboard");
    DrawText(kPadColumnX + 56, 108, c.pale, "%s", en ? "Pad" : "パッド  Pad");
    for (int a = 0; a < kControlActions; ++a) {
        const ControlRow& row = kControlRows[a];
        const int y = RowY(a);
        SetFontSize(20);
        DrawText(kCaptionX, y + 8, c.navy, "%s", en ? row.en : row.jp);
        // The width is measured at size 20, the caption's size, before switching to 13, so the
        // small English name lands just past the Japanese caption.
        const int w = TextWidth(row.jp);
        SetFontSize(13);
        if (!en) DrawText(kCaptionX + w + 14, y + 14, c.pale, "%s", row.en);
        DrawRect(kCaptionX, y + kCellH + 3, 960, y + kCellH + 4, c.rule, 1);
        DrawCell(a, 0, CellText(a, 0), KeyUsedTwice(settings.controls, a));
        DrawCell(a, 1, CellText(a, 1), PadButtonUsedTwice(settings.controls, a));
    }
    // The reset spans both columns.
    const int y = RowY(kResetRow);
    const bool chosen = front.controlsRow == kResetRow;
    if (chosen) DrawRect(kKeyColumnX, y, kPadColumnX + kCellW, y + kCellH, c.box, 1);
    DrawRect(kKeyColumnX, y, kPadColumnX + kCellW, y + kCellH, c.box, 0);
    const char* reset = en ? "Reset to defaults" : "初期設定に戻す";
    SetFontSize(20);
    DrawText((kKeyColumnX + kPadColumnX + kCellW - TextWidth(reset)) / 2, y + 8,
             chosen ? c.white : c.navy, "%s", reset);
    SetFontSize(15);
    DrawText(kCaptionX, 700, c.navy, "%s",
             en ? "Up/Down: action   Left/Right: keyboard or pad   Z, Enter or a click: change   "
                  "X: back"
                : "[↑↓] 項目  [←→] キーボード・パッド  [Z / Enter / クリック] 変える  [X] 戻る");
    SetFontSize(13);
    DrawText(kCaptionX, 724, c.pale, "%s",
             en ? "While a key is awaited, a click cancels." : "キーを待つ間はクリックで取り消し");
    SetFontSize(20);
}

// Writes the whole settings file, then plays the cursor sound.
void Keep() {
    SaveSettings();
    PlaySound(SoundEffect[kSoundCursor], kPlayOnce, 1);
}

// captureFrames 0 marks the wait's first pass; the held marks are cleared so that pass records
// only what is held at that moment.
void StartCapture() {
    front.captureFrames = 0;
    front.capturePadHeld = 0;
    std::memset(front.captureHeld, 0, sizeof front.captureHeld);
}

// Waits for a key (or a pad button) that went down since the wait began.
void Capture(bool clicked) {
    // A click or the timeout ends the wait with the binding unchanged; -1 means no wait is
    // running.
    if (clicked || front.captureFrames >= kCaptureFrames) {
        front.captureFrames = -1;
        return;
    }
    // The first pass of the wait sees the keyboard as it is: whatever is held then (the key that
    // began the wait) counts only once it has been let go and pressed again.
    const bool first = front.captureFrames == 0;
    front.captureFrames += 1;
    const int action = front.controlsRow;
    if (front.controlsColumn == 0) {
        for (int k = 0; k < 256; ++k) {
            if (!Input.keys[k]) {
                // Releasing a key clears its mark, so pressing it again can be bound.
                front.captureHeld[k] = 0;
                continue;
            }
            if (first || front.captureHeld[k]) {
                front.captureHeld[k] = 1;
                continue;
            }
            // A pad's buttons arrive as keys too: only the keyboard answers here.
            if (!KeyName(k) || Input.padButtons != 0) continue;
            settings.controls.key[action] = k;
            front.captureFrames = -1;
            Keep();
            return;
        }
        return;
    }
    // Only buttons that went down since the last pass count. If 0b0101 was held and 0b0111 is down
    // now, fresh is 0b0010. The first pass only records what is held.
    const int held = front.capturePadHeld;
    front.capturePadHeld = Input.padButtons;
    if (first) return;
    const int fresh = Input.padButtons & ~held;
    // The lowest named fresh bit wins, scanning up to kPadRight.
    for (int bit = 1; bit <= kPadRight; bit <<= 1) {
        if (!(fresh & bit) || !PadButtonName(bit)) continue;
        settings.controls.pad[action] = bit;
        front.captureFrames = -1;
        Keep();
        return;
    }
}

// The cell under the mouse as a row (kResetRow for the reset) and a column, or false.
bool CellUnderMouse(int* row, int* column) {
    const int x = Input.mouseX, y = Input.mouseY;
    if (y < kFirstY || y >= RowY(kResetRow) + kCellH) return false;
    // For y = 190: r = 52 / 44 = 1, and 190 - 182 = 8 < 36, so row 1. For y = 175: r = 0, and 37 ≥
    // 36 falls in the gap, so no cell.
    const int r = (y - kFirstY) / kStep;
    if (y - RowY(r) >= kCellH) return false;
    if (r == kResetRow) {
        if (x < kKeyColumnX || x >= kPadColumnX + kCellW) return false;
        *row = r;
        *column = front.controlsColumn;
        return true;
    }
    if (x >= kKeyColumnX && x < kKeyColumnX + kCellW)
        *column = 0;
    else if (x >= kPadColumnX && x < kPadColumnX + kCellW)
        *column = 1;
    else
        return false;
    *row = r;
    return true;
}

void Choose() {
    if (front.controlsRow == kResetRow) {
        // Every binding is replaced and saved immediately; there is no confirmation step.
        settings.controls = DefaultControls();
        Keep();
    } else {
        StartCapture();
    }
}

}  // namespace

bool RunControlsPage() {
    DrawPage();
    const MenuMouse mouse = TakeMenuMouse();
    // While a wait is running, nothing else is handled: X and the arrows can be bound, and either
    // mouse button cancels the wait.
    if (front.captureFrames >= 0) {
        Capture(mouse.clicked || mouse.rightClicked);
        return false;
    }
    if (KeyHold[kKeyX] == 1 || mouse.rightClicked) {
        PlaySound(SoundEffect[kSoundConfirm], kPlayOnce, 1);
        // True tells the options screen to return to its edit step.
        return true;
    }
    if (KeyHold[kKeyUp] == 1 && front.controlsRow > 0) front.controlsRow -= 1;
    if (KeyHold[kKeyDown] == 1 && front.controlsRow < kResetRow) front.controlsRow += 1;
    if (KeyHold[kKeyLeft] == 1) front.controlsColumn = 0;
    if (KeyHold[kKeyRight] == 1) front.controlsColumn = 1;
    int row = 0, column = 0;
    // A resting pointer never takes the cursor; a click both moves to a cell and acts on it.
    if ((mouse.moved || mouse.clicked) && CellUnderMouse(&row, &column)) {
        front.controlsRow = row;
        front.controlsColumn = column;
        if (mouse.clicked) Choose();
        return false;
    }
    if (KeyHold[kKeyZ] == 1 || KeyHold[kKeyEnter] == 1) Choose();
    return false;
}
