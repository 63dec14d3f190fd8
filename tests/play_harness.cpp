// The play-scene story harness.
// SPDX-License-Identifier: MIT
#include "tests/play_harness.h"

#include "app/shell.h"
#include "base/assets.h"
#include "front/front_state.h"
#include "kit/kit.h"
#include "play/ball.h"
#include "play/enter_play.h"
#include "play/play_state.h"
#include "stage/stage_record.h"

namespace playtest {

Story::Story() {
    // LoadAssets runs with pretendAssets set, so the images and sounds below get handles whose
    // draws and plays the fake kit records.
    fake::K().pretendAssets = true;
    LoadAssets();
    StageBackdrop = LoadImage("image\\MainGame\\StageBack\\Back01.png");
    // Starts from an empty record and then sets the scroll speed, lives, bombs and stock values
    // that Start can override.
    stage = StageRecord{};
    stage.scrollSpeedMax = 8;
    stage.lives = 5;
    stage.bombs = 3;
    stage.ballStock = 10;
    // Play is entered from the stage select, as in the game.
    SceneId = kSceneStageSelect;
    play.introPage = 10;  // no intro pages unless a story asks for them
}

Story& Story::Block(int slot, int type, float x, float y) {
    // slot must lie inside the record's block table, and a used value of 1 puts the block in play.
    stage.blockUsed[slot] = 1;
    stage.blockType[slot] = type;
    stage.blockX[slot] = x;
    stage.blockY[slot] = y;
    return *this;
}

Story& Story::BlockRow(int first, int count, int type, float x, float y) {
    // Each block lies 32 pixels right of the one before. BlockRow(0, 3, 20, 100, 100) fills slots
    // 0 to 2 at x 100, 132 and 164.
    for (int k = 0; k < count; ++k) Block(first + k, type, x + 32.0f * k, y);
    return *this;
}

Story& Story::Trigger(int slot, int kind, float x, float y, int scrollX, int scrollY, int value,
                      int repeat) {
    stage.triggerKind[slot] = kind;
    stage.triggerX[slot] = x;
    stage.triggerY[slot] = y;
    stage.triggerScrollX[slot] = scrollX;
    stage.triggerScrollY[slot] = scrollY;
    stage.triggerValue[slot] = value;
    // The repeat value is narrowed to one byte.
    stage.triggerRepeat[slot] = uint8_t(repeat);
    return *this;
}

Story& Story::Rule(int rule, int target) {
    stage.clearRule = rule;
    stage.clearTarget = target;
    return *this;
}

Story& Story::Start(int lives, int bombs, int ballStock, int scrollSpeedMax) {
    stage.lives = lives;
    stage.bombs = bombs;
    stage.ballStock = ballStock;
    stage.scrollSpeedMax = scrollSpeedMax;
    return *this;
}

Story& Story::FromStageFile() {
    stageFile_ = true;
    return *this;
}

void Story::Enter() {
    // Without FromStageFile, this enters built-in stage 0 with the shown area and the second row
    // selection.
    EnterPlay(stageFile_ ? PlaySource::StageFile()
                         : PlaySource::Builtin(0, ShownArea(), front.rowSelection[1]));
}

void Story::EnterReady() {
    Enter();
    // Stops at the first frame that finds the stage set up, trying at most 100 frames.
    for (int n = 0; n < 100 && stageRun.stageReady == 0; ++n) Frames(1);
}

void Story::Press(int key) { fake::Press(key); }
void Story::Release(int key) { fake::Release(key); }
// The key is down for one frame, and its release is seen by the next frame that runs.
void Story::Tap(int key) {
    fake::Press(key);
    Frames(1);
    fake::Release(key);
}
void Story::Mouse(int x, int y) { fake::MoveMouse(x, y); }
void Story::PaddleAt(int x, int y) {
    Mouse(x, y);
    Frames(1);
}

bool Story::Frames(int n) {
    for (int k = 0; k < n; ++k) {
        bool endNow = false;
        // An end request through endNow is ignored; only a failed pass stops the run early.
        if (!LoopPass(&endNow)) return false;
    }
    return true;
}

int Story::Ball(float x, float y, float angle) {
    int s = FreeBallSlot();
    // With no free slot, nothing changes and -1 is returned.
    if (s < 0) return -1;
    stageRun.ballX[s] = x;
    stageRun.ballY[s] = y;
    stageRun.ballAngle[s] = angle;
    stageRun.ballActive[s] = 1;
    // The ball count is raised by hand to keep it in step with the active flag just set.
    stageRun.ballsInPlay += 1;
    return s;
}

int Story::EffectPlays(int slot) const {
    int n = 0;
    const auto& sounds = fake::K().sounds;
    // Counts from soundMark_, which starts at 0 and is moved to the current end by MarkSounds.
    for (size_t k = soundMark_; k < sounds.size(); ++k)
        if (sounds[k].op == fake::SoundCall::Play && sounds[k].handle == SoundEffect[slot]) ++n;
    return n;
}

void Story::MarkSounds() { soundMark_ = fake::K().sounds.size(); }

std::vector<fake::DrawCall> Story::Draws(int handle) const { return fake::DrawsOf(handle); }

}  // namespace playtest
