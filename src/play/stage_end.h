// The stage end: clear banners, the clear and game-over pictures, fade-out and progress.
#pragma once

struct StageEndState {
    float pictureAngle = 0;  // clear / game-over picture angle
    int pictureAlpha = 0;    // clear / game-over picture alpha
};

extern StageEndState stageEnd;

void RunClearSequence();
void RunGameOverSequence();
// Records a clear of regular stage s of the shown area and raises the matching notices.
void RecordClear(int s);
// Resets the clear / game-over picture (angle and alpha 0) when a sequence is entered.
inline void ResetEndPicture() {
    stageEnd.pictureAngle = 0;
    stageEnd.pictureAlpha = 0;
}
