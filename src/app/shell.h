// The application shell: start-up, the frame loop and its pacing, the frame meter and the end.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "base/scene.h"
#include "base/system_files.h"
#include "kit/input.h"

// Takes this pass's input snapshot (Input) from the kit, or `replayed` when a recorded run is
// fed back, and counts KeyHold on from its keys.
int UpdateKeyHold(const InputSnapshot* replayed = nullptr);
// A pass that took longer than this held the loop (a load, a dialog): the meter starts afresh.
constexpr int kMeterRestartMs = 1000;
void DrawFrameMeter();
// A pass's length at a game speed (percent), in hundredths of a millisecond: 2500 at 100 %.
int PassHundredthsOfMs(int speedPercent);

// Frame meter and pacing state, grouped so a test can reset it.
struct ShellState {
    int frameTimes[60] = {};
    int meterSamples = 0;  // passes measured since the meter last started afresh, up to 60
    int lastMeterMs = 0;
    int averageMs = 0;
    int frameCounter = 0;
    int lastPassEndMs = 0;
    int paceCarryHundredths = 0;  // of a millisecond, left over from the last pass's length
    // The game keeps the last run of each built-in stage as a replay (off for tools and tests).
    bool keepLastRuns = false;
    // -1: the save record's window mode; 0 windowed or 1 full screen from the command line, for
    // this run only (the save record keeps what the options stored).
    int fullScreenThisRun = -1;
    // The save record as it was last read or written (set by StartUp), so that a change is
    // written when it happens rather than only at the end.
    bool saveKnown = false;
    bool settingsOnDisk = false;  // settings.txt was there at the start, or has been written
    SaveRecord saveOnDisk = {};
};
extern ShellState shell;

// The program in three steps, so that tests can drive the loop pass by pass.
// StartUp: steps 1 to 10 of the start; 0 on success, -1 when the kit cannot start.
int StartUp();
// One pass of the loop; false when the loop must end (closed window, failed clear, Escape).
// Sets *endNow when the program must end at once without the normal end (load failure).
// `replayed` feeds a recorded pass to the scenes instead of the kit's input (the player's own
// Escape still ends the loop).
bool LoopPass(bool* endNow, const InputSnapshot* replayed = nullptr);
// The window's close button was pressed: true (and the close forgotten) when the editor asks
// about unsaved changes first.
bool KeepRunningAfterClose();
// The normal end: writes the save record and shuts the kit down. Returns 0.
int EndProgram();
// The whole program: StartUp, the loop, the end. 0 at a normal end; 1 when the window cannot be
// had (one line on the error output says why).
int GameMain();
// Writes the save record atomically (SaveRecordPath); false when it cannot.
bool SaveSaveRecord();
// After a pass: writes the save record if it has changed since it was last read or written (a
// clear, an unlock, an option), so that progress survives a program that is killed. A write
// that fails is tried again only after the next change, and at the end.
void KeepSaveRecordOnDisk();
// Shows the load-failure message (after writing the save record).
void ShowLoadFailure();
