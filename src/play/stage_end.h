// The stage end: clear banners, the clear and game-over pictures, fade-out and progress.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "play/play_state.h"

// Called by the play frame once the stage is set up, in this order; both switch on playPhase.
void RunClearSequence();
void RunGameOverSequence();
// Ends a test play from the editor at once (Escape, the window closing): the play state reset
// and SceneId back to the editor, which restores the stage it handed over.
void LeaveTestPlay();
// Leaves a watched run before its recording ends (the player's way out, or a playback that went
// another way than its recording): back to the stage select, nothing counted.
void LeaveWatchedRun();
// What the last clear opened, raised by RecordClear and shown (and cleared) by the stage
// select: 0 new regular stage, 1 new area, 2 new hidden stage, 3 everything unlocked.
extern uint8_t PendingNotice[4];
// Records a clear of regular stage s of `area`: unlock flags and PendingNotice.
void RecordClear(int area, int s);

// Resets the clear / game-over picture (angle and alpha 0) when a sequence is entered.
inline void ResetEndPicture() {
    stageRun.resultAngle = 0;
    stageRun.resultAlpha = 0;
    stageRun.jingleWaitFrames = 0;
}
// Enters the clear picture (kPhaseClearPicture): clear jingle, music stopped, picture reset.
void EnterClearPicture();
// Enters the game-over picture (kPhaseGameOverPicture): game-over jingle, music stopped, picture
// reset.
void EnterGameOverPicture();

// A jingle reported as playing for longer than this no longer holds the scene (a stuck
// audio backend must not trap the player on the result picture).
constexpr int kJingleWaitLimit = 40 * 20;
