// A small harness for stories about the play scene on the fake kit: build a stage in code, enter
// play as the stage select does, press keys, move the mouse, run frames through the real loop and
// look at the state, the sounds and the drawn calls.
// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "kit/fake/fake_kit.h"

namespace playtest {

// The stage under construction: an empty record with the editor's start values.
class Story {
   public:
    // Resets nothing by itself: call ResetGame() first (the test fixture's SetUp does).
    // Loads every asset as a stand-in so that draws and sounds are recorded.
    Story();

    // ---- the stage ----
    Story& Block(int slot, int type, float x, float y);
    // A row of `count` blocks of one type, 32 pixels apart, from slot `first`.
    Story& BlockRow(int first, int count, int type, float x, float y);
    Story& Trigger(int slot, int kind, float x, float y, int scrollX, int scrollY, int value = 0,
                   int repeat = 0);
    Story& Rule(int rule, int target = 0);
    Story& Start(int lives, int bombs, int ballStock, int scrollSpeedMax = 8);

    // ---- entering play ----
    // Enter plays the stage as a stage file opened from the title menu, not as the select's.
    Story& FromStageFile();
    // As the stage select hands over: view at 0, veil at 260, SceneId 3, stage not yet set up.
    void Enter();
    // Enter and run the fade-in until the stage is set up (27 frames).
    void EnterReady();

    // ---- input ----
    void Press(int key);
    void Release(int key);
    // Press for one frame, then release.
    void Tap(int key);
    void Mouse(int x, int y);
    // Puts the paddle at (x, y) through the mouse and runs one frame.
    void PaddleAt(int x, int y);

    // ---- time ----
    // Runs n passes of the real loop; false when the loop wanted to end.
    bool Frames(int n);

    // ---- shortcuts into the state ----
    // Puts a ball in play directly (the lowest free slot); returns the slot.
    int Ball(float x, float y, float angle);
    // Plays of sound effect `slot` since the story began (or since MarkSounds).
    int EffectPlays(int slot) const;
    void MarkSounds();
    // Draw calls of an image handle in the last frame.
    std::vector<fake::DrawCall> Draws(int handle) const;

   private:
    size_t soundMark_ = 0;
    bool stageFile_ = false;
};

}  // namespace playtest
