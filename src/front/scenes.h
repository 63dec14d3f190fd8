// Frame functions of the front-end scenes.
#pragma once

void RunOpening();
void RunTitleMenu();
void RunStageSelect();
void RunOptions();
void RunPicturePages();
void DrawMenuBackground(int mode);
void LoadBuiltinStage(int kind, int stageNo);
