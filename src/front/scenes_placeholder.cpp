// Front-end scenes (placeholders until the front end lands).
#include "front/front_state.h"
#include "front/scenes.h"

int PlayingStageFile = 0;
uint8_t PendingNotice[4] = {};
int rowSelection[3] = {};

void RunOpening() {}
void RunTitleMenu() {}
void RunStageSelect() {}
void RunOptions() {}
void RunPicturePages() {}
void DrawMenuBackground(int) {}
void LoadBuiltinStage(int, int) {}
