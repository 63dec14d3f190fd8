// Frame functions of the front-end scenes and the small helpers they share.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

void RunOpening();
void RunTitleMenu();
void RunStageSelect();
void RunOptions();
void RunPicturePages();
void DrawMenuBackground(int mode);
void LoadBuiltinStage(int kind, int stageNo);
// Files dropped onto the window: a stage file plays as the title menu's stage-file item plays
// one, a stage pack is checked and added after a question. True while the question or a notice
// about a dropped file takes the frame (the scene under it waits).
bool RunDroppedFiles();
// The title menu's stage-file item with the stage already in the record: fades out to play.
void PlayStageFileFromTitle();

// Draws the small loading picture and shows the frame at once, before a slow load.
void ShowLoadingPicture();
// Game path of a built-in stage file ("System\2123.mtvn"); empty when the address is out of
// range (kind 0..9, area 0..99, stage 0..9).
std::string BuiltinStagePath(int kind, int area, int stageNo);
