// The results screen after a clear: the result's parts and total, the time, lives and bombs
// used, the medal and the records that fell; then the stage select or the title menu.
// SPDX-License-Identifier: MIT
#pragma once

enum ResultsStep : int {
    kResultsFadeIn = 0,
    kResultsShown = 1,  // waits for Enter, Z (the pad's A), or a click
    kResultsFadeOut = 2,
};

struct ResultsState {
    int step = kResultsFadeIn;
    int frames = 0;  // frames since the screen came up, for the new-record blink
    // The mouse button was up once since the screen came up: a click held over from play
    // does not go on at once.
    bool clickArmed = false;
};
extern ResultsState results;

// The results screen's frame function (kSceneResults). Play hands over to it after a clear
// that counts for the records (not the editor's test play).
void RunResults();
