// The play scene: its frame in a fixed order of work, the paddle, the block pass, launching,
// pause, the status panel, the intro pages, the fade-in with the stage set-up and the end tests.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "base/assets.h"
#include "base/scene.h"
#include "base/settings.h"
#include "base/system_files.h"
#include "bullets/bullets.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/ball.h"
#include "play/damage.h"
#include "play/enter_play.h"
#include "play/feedback.h"
#include "play/pad_hints.h"
#include "play/play_state.h"
#include "play/scroll.h"
#include "play/slot_scan.h"
#include "play/stage_end.h"
#include "stage/stage_record.h"

PlayState play;
StageRunState stageRun;

void StageRunState::ParkCourse() {
    static const StageRunState kFresh;
    viewX = kFresh.viewX;
    viewY = kFresh.viewY;
    stageReady = kFresh.stageReady;
    playPhase = kFresh.playPhase;
    scrolling = kFresh.scrolling;
    for (int axis = 0; axis < 2; ++axis) {
        scrollStep[axis] = kFresh.scrollStep[axis];
        scrollTarget[axis] = kFresh.scrollTarget[axis];
    }
    damageState = kFresh.damageState;
    bombState = kFresh.bombState;
    resultAlpha = kFresh.resultAlpha;
    jingleWaitFrames = kFresh.jingleWaitFrames;
}

namespace {

constexpr int kPaddleMinX = 0, kPaddleMaxX = 800;
constexpr int kPaddleMinY = 6, kPaddleMaxY = 762;
constexpr int kPaddleRestY = 760;  // at or below this the paddle rests at the bottom edge
constexpr int kStockShown = 9999;

double Radians(double degrees) { return degrees * double(kPi) / 180.0; }

bool Pressed(int key) { return KeyHold[key] == 1; }

void PlayEffect(int slot) { PlaySound(SoundEffect[slot], kPlayOnce); }

void DrawCentred(float x, float y, int image) { DrawImageRotatedF(x, y, 1.0, 0.0, image, 1); }

// ---- backdrop ----

void DrawBackdrop() {
    double y = 384.0 * std::sin(Radians(play.backdropAngle)) - 384.0;
    // The stage's own place when its backdrop brought one; a stage file keeps the starry field.
    // The screen is black under it, so drawing it partly see-through darkens it: the dimmer
    // costs no drawing beyond the backdrop's own.
    const int dim = std::clamp(settings.backdropDim, 0, kDarkestBackdropDim);
    if (dim > 0) SetBlend(kBlendAlpha, 255 * (100 - dim) / 100);
    DrawImageF(0, float(y), StageField > 0 ? StageField : EffectImage[kEffectStarField], 0);
    SetBlend(kBlendNone, 0);
    play.backdropAngle = float(play.backdropAngle + 0.5);
    if (play.backdropAngle >= 360) play.backdropAngle = float(play.backdropAngle - 360.0);
}

// ---- paddle ----

struct SteeringKey {
    int key;
    int dx, dy;
};
constexpr SteeringKey kSteeringKeys[] = {
    {kKeyUp, 0, -1}, {kKeyDown, 0, 1}, {kKeyLeft, -1, 0}, {kKeyRight, 1, 0}};

bool AnyArrowDown() {
    for (const SteeringKey& k : kSteeringKeys)
        if (KeyDown(k.key)) return true;
    return false;
}

// The share of full speed a stick axis asks for: nothing at the dead zone's edge, all of it at
// full tilt, so a gentle push steers finely.
double StickShare(int32_t axis) {
    if (axis == 0) return 0.0;
    const double travel = double(axis < 0 ? -int64_t(axis) : int64_t(axis)) - kStickDeadZone;
    double share = travel / double(kPadStickMax - kStickDeadZone);
    if (share < 0.0) share = 0.0;
    if (share > 1.0) share = 1.0;
    return axis < 0 ? -share : share;
}

void SteerPaddle() {
    bool keys = true;
    const bool stick = Input.stickX != 0 || Input.stickY != 0;
    if (play.keyboardSteering == 0) {
        play.paddleX = float(play.mouseX);
        play.paddleY = float(play.mouseY);
        if (AnyArrowDown() || stick)
            play.keyboardSteering = 1;
        else
            keys = false;
    }
    if (keys) {
        if (play.mouseX != play.prevMouseX || play.mouseY != play.prevMouseY)
            play.keyboardSteering = 0;
        const bool slow = KeyDown(kKeyLShift) || KeyDown(kKeyRShift);
        const int step = slow ? 4 : 10;
        for (const SteeringKey& k : kSteeringKeys) {
            if (!KeyDown(k.key)) continue;
            play.paddleX = float(double(play.paddleX) + k.dx * step);
            play.paddleY = float(double(play.paddleY) + k.dy * step);
        }
        if (stick) {
            play.paddleX = float(double(play.paddleX) + StickShare(Input.stickX) * step);
            play.paddleY = float(double(play.paddleY) + StickShare(Input.stickY) * step);
        }
    }
    if (play.paddleX < kPaddleMinX) play.paddleX = kPaddleMinX;
    if (play.paddleX > kPaddleMaxX) play.paddleX = kPaddleMaxX;
    if (play.paddleY < kPaddleMinY) play.paddleY = kPaddleMinY;
    if (play.paddleY > kPaddleMaxY) play.paddleY = kPaddleMaxY;
}

void DrawPaddle() {
    const bool faded = stageRun.damageState != kDamageIdle;
    if (faded) SetBlend(kBlendAlpha, 100);
    DrawCentred(play.paddleX, play.paddleY, PaddleImage[play.paddleY >= kPaddleRestY ? 1 : 2]);
    if (faded) SetBlend(kBlendNone, 0);
}

// ---- blocks ----

int BlockPicture(int32_t type) { return (type >= 0 && type < kBlockTypes) ? BlockImage[type] : -1; }

// Draws the blocks, counts the used ones by class and returns how many class-0 blocks were drawn.
int BlockPass() {
    for (int& n : stageRun.classLeft) n = 0;
    int drawnClass0 = 0;
    const double px = play.paddleX, py = play.paddleY;
    // Most slots of most stages are empty and at rest: the walk passes over them.
    for (int i = NextAwakeBlock(0); i < kBlockSlots; i = NextAwakeBlock(i + 1)) {
        const int32_t used = stageRun.live.blockUsed[i];
        if (used != 1 && !(used == 0 && stageRun.blockAnim[i] > 0)) continue;
        const float sx = stageRun.live.blockX[i] + stageRun.viewX;
        const float sy = stageRun.live.blockY[i] + stageRun.viewY;
        const int32_t type = stageRun.live.blockType[i];
        float& anim = stageRun.blockAnim[i];
        if (used == 1) {
            const BlockTypeRow& row = BlockRow(type);
            if (row.hurts && stageRun.damageState == kDamageIdle && stageRun.stageReady == 1 &&
                double(sx) - 16 < px && px < double(sx) + 16 && double(sy) - 16 < py &&
                py < double(sy) + 16)
                stageRun.damageState = kDamageRequested;  // touching it costs a life
            int cls = row.blockClass;
            if (cls < 0 || cls > 2) cls = 1;
            stageRun.classLeft[cls] += 1;
            if (-16 < sx && sx < 816 && -16 < sy && sy < 784) {
                DrawImageRotatedF(sx, sy, 1.0 - anim, 0.0, BlockPicture(type), 1);
                // Not below 0: the float steps from 0.3 leave a sliver above 0 after the 15th,
                // and one more step would draw the block 2 % too large from then on.
                if (anim > 0) anim = float(anim - 0.02 > 0 ? anim - 0.02 : 0);
                if (cls == 0) drawnClass0 += 1;
            }
        } else {  // destroyed and still shrinking
            float& spin = stageRun.blockSpin[i];
            DrawImageRotatedF(sx, sy, anim, Radians(spin), BlockPicture(type), 1);
            anim = float(anim - 0.05);
            spin = float(spin + spin / 3.0 + 0.5);
            if (anim <= 0) anim = 0;
        }
    }
    return drawnClass0;
}

// ---- balls ----

void BallWalk() {
    BeginBallPass();
    for (int s = 0; s < kBallSlots; ++s) {
        if (stageRun.ballActive[s] <= 0) continue;
        if (!stageRun.scrolling) StepBall(s);
        DrawBallTrail(s);
        DrawCentred(stageRun.ballX[s], stageRun.ballY[s], BallImage);
    }
    EndBallPass();
}

void Launch(int key, float angle) {
    if (!Pressed(key) || stageRun.scrolling != 0 || play.paddleY < kPaddleRestY ||
        stageRun.live.ballStock <= 0 || stageRun.paused)
        return;
    const int s = FreeBallSlot();
    if (s < 0) return;
    stageRun.ballX[s] = play.paddleX;
    stageRun.ballY[s] = play.paddleY;
    stageRun.ballAngle[s] = angle;
    stageRun.ballActive[s] = 1;
    stageRun.live.ballStock -= 1;
    stageRun.ballsInPlay += 1;
    PlayEffect(kSoundBall);
}

// ---- status panel ----

// The blocks the clear rule still asks for, counted from the last block pass: breakable and
// special blocks under rule 0, breakable ones under rule 1, the destroyed count still to reach
// under rule 2; -1 for a rule that never clears.
long long BlocksLeftForRule() {
    const int* left = stageRun.classLeft;
    switch (stageRun.live.clearRule) {
        case kClearAll:
            return (long long)left[0] + left[2];
        case kClearBullets:
            return left[0];
        case kClearCount:
            return std::max(0LL, (long long)stageRun.live.clearTarget - stageRun.blocksDestroyed);
        default:
            return -1;
    }
}

void DrawPanel() {
    DrawImage(800, 0, StageBackdrop, 1);
    const bool ready = stageRun.stageReady == 1;
    if (ready && stageRun.live.ballStock > kStockShown) stageRun.live.ballStock = kStockShown;
    auto figure = [ready](long long n) { return ready ? n : 0; };
    DrawFigure(832, 96, figure(stageRun.live.lives), 2, false);
    DrawFigure(832, 160, figure(stageRun.live.ballStock), 4, false);
    DrawFigure(832, 224, figure(stageRun.live.bombs), 2, false);
    DrawFigure(832, 288, figure(stageRun.blocksDestroyed), 4, false);
    DrawFigure(832, 352, figure(stageRun.classAtStart[0] - stageRun.classLeft[0]), 4, false);
    DrawFigure(832, 416, figure(stageRun.classAtStart[2] - stageRun.classLeft[2]), 4, false);
    DrawFigure(808, 480, figure((long long)save.totalScore + stageRun.blocksDestroyed), 9, true);
    const int32_t rule = stageRun.live.clearRule;
    if (IsKnownClearRule(rule)) DrawImage(800, 550, ClearImage[rule], 1);
    if (rule == kClearCount) DrawFigure(868, 670, figure(stageRun.live.clearTarget), 4, true);
    // What the rule still wants, so a player chasing the last blocks can see how many remain:
    // the target rule has its own row for it above the target's.
    const long long left = BlocksLeftForRule();
    if (left >= 0) DrawFigure(868, rule == kClearCount ? 626 : 670, figure(left), 4, false);
}

// ---- fade-in and set-up ----

// The stage state is fresh from EnterPlay; what the fade-in may have changed and what needs the
// stage as it stands once the veil is gone is set here.
void SetUpStage() {
    // A trigger in view can start a glide during the fade-in; the touch triggers still start
    // from no trigger fired.
    stageRun.lastTrigger = -1;
    for (auto& n : PendingNotice) n = 0;
    for (int i = 0; i < kBlockSlots; ++i) {
        const int cls = BlockClassOf(stageRun.live.blockType[i]);
        stageRun.classAtStart[(cls >= 0 && cls <= 2) ? cls : 1] += 1;
    }
    for (auto& h : stageRun.live.triggerHits) h = 0;
    stageRun.stageReady = 1;
    // Each stage gets its own sparks; the seed is the stage's, never a draw of Random.
    ResetFeedback(uint32_t(stageRun.live.checkSum) * 2654435761u ^
                  uint32_t(stageRun.classAtStart[0]));
}

void FadeIn() {
    if (!LowerVeil()) return;
    SetUpStage();
}

// ---- end tests ----

void EndTests() {
    const int* left = stageRun.classLeft;
    switch (stageRun.live.clearRule) {
        case kClearAll:
            if (left[0] + left[2] == 0) stageRun.playPhase = kPhaseClearMet;
            break;
        case kClearBullets:
            if (left[0] == 0) stageRun.playPhase = kPhaseClearMet;
            break;
        case kClearCount:
            if (stageRun.blocksDestroyed >= stageRun.live.clearTarget)
                stageRun.playPhase = kPhaseClearMet;
            if (left[0] + left[2] == 0) EnterClearPicture();
            break;
        default:
            break;  // no other rule ever clears
    }
    if (stageRun.ballsInPlay <= 0 && stageRun.live.ballStock <= 0) EnterGameOverPicture();
}

// The pages name the keyboard's keys; while a pad is in use a strip under each page names the
// pad's buttons for the same things, as the player has given them.
std::string IntroPadHint(int page) {
    switch (page) {
        case 0:
            return "[スティック] [十字] 動かす   " + PadButtonCap(kControlSlow) +
                   " [RB] ゆっくり   " + PadButtonCap(kControlLaunchLeft) + " " +
                   PadButtonCap(kControlLaunchRight) + " 打ち出す";
        case 1:
            return PadButtonCap(kControlBomb) + " ボム";
        default:
            return PadButtonCap(kControlPause) + " 一時停止   一時停止中に [BACK] でステージを出る";
    }
}

void DrawIntroPadHints(int page) {
    constexpr int kLeft = 152, kWidth = 720, kTop = 636, kHeight = 40, kMargin = 16, kSize = 18;
    DrawPadHintPanel(kLeft, kTop, kWidth, kHeight, HintLook::Dark);
    const std::string next = PadButtonCap(kControlLaunchLeft) + " 次へ";
    const int nextW = PadHintLineWidth(next.c_str(), kSize);
    DrawPadHintLine(kLeft + kWidth - kMargin - nextW, kTop + 10, next.c_str(), HintLook::Dark,
                    kSize);
    DrawPadHintLine(kLeft + kMargin, kTop + 10, IntroPadHint(page).c_str(), HintLook::Dark, kSize);
}

// The stage's name on a dark plate over the intro pages (whose top edge is at y 108): the
// Japanese name, the English one under it in the panel's pale blue.
void DrawIntroStageName() {
    const StageTitle& t = playStageTitle;
    if (t.jp.empty() && t.en.empty()) return;
    constexpr int kJpSize = 28, kEnSize = 16, kTop = 30, kGameFontSize = 20;
    SetFontSize(kJpSize);
    const int jpW = TextWidth(t.jp.c_str());
    SetFontSize(kEnSize);
    const int enW = TextWidth(t.en.c_str());
    const int half = std::max(jpW, enW) / 2 + 24;
    SetBlend(kBlendAlpha, 200);
    DrawRect(512 - half, kTop, 512 + half, kTop + kJpSize + kEnSize + 20, GetColour(14, 20, 46), 1);
    SetBlend(kBlendAlpha, 160);
    DrawRect(512 - half, kTop, 512 + half, kTop + kJpSize + kEnSize + 20, GetColour(96, 170, 230),
             0);
    SetBlend(kBlendNone, 0);
    SetFontSize(kJpSize);
    DrawText(512 - jpW / 2, kTop + 6, GetColour(255, 255, 255), "%s", t.jp.c_str());
    SetFontSize(kEnSize);
    DrawText(512 - enW / 2, kTop + kJpSize + 10, GetColour(190, 210, 255), "%s", t.en.c_str());
    SetFontSize(kGameFontSize);
}

void IntroPages() {
    if (play.introPage > 2) return;
    if (play.introPage >= 0) {
        DrawImageRotated(512, 368, 1.0, 0.0, EffectImage[kEffectIntroPage + play.introPage], 1);
        DrawIntroStageName();
        if (Input.padLastUsed) DrawIntroPadHints(play.introPage);
    }
    if (Pressed(kKeyEnter) || Pressed(kKeyZ)) play.introPage += 1;
}

}  // namespace

void UpdatePlayBullets() {
    const BulletField field{play.paddleX, play.paddleY, stageRun.scrolling != 0};
    if (UpdateBullets(field) && stageRun.damageState == kDamageIdle)
        stageRun.damageState = kDamageRequested;
}

void FirePatternAtPaddle(int32_t code, float x0, float y0) {
    FirePattern(code, x0, y0, play.paddleX, play.paddleY);
}

void RunPlay() {
    // The paddle follows the mouse and its hit point is the one spot bullets can touch: a pointer
    // drawn over it would hide exactly what the player must watch. The stage end shows it again.
    ShowPointer(0);
    DrawBackdrop();
    play.prevMouseX = play.mouseX;
    play.prevMouseY = play.mouseY;
    play.mouseX = Input.mouseX;
    play.mouseY = Input.mouseY;
    if (!stageRun.paused) StepScroll();
    SteerPaddle();
    if (!stageRun.paused) {
        const int drawnClass0 = BlockPass();
        DrawBlockFeedback();
        if (!stageRun.scrolling) CheckViewTriggers(drawnClass0);
        DrawPaddle();
        DrawPaddleFeedback();
        UpdateDamage();
        UpdatePlayBullets();
        BallWalk();
        DrawScorePops();
        if (Pressed(kKeySpace) && stageRun.playPhase <= kPhaseRunning && stageRun.stageReady == 1)
            stageRun.paused = 1;
        UpdateBomb();
    } else {
        if (Pressed(kKeySpace)) stageRun.paused = 0;
        if (Pressed(kKeyEnter)) {
            stageRun.paused = 0;
            stageRun.playPhase = kPhaseGameOverShown;  // leaves without a result
        }
    }
    DrawPanel();
    if (stageRun.paused == 1) DrawImageRotated(512, 384, 1.0, 0.0, EffectImage[kEffectPause], 1);
    if (stageRun.stageReady == 0) {
        FadeIn();
        return;
    }
    Launch(kKeyZ, kLaunchAngleLeft);
    Launch(kKeyX, kLaunchAngleRight);
    if (stageRun.bounceSoundRequest == 1) {
        PlayEffect(kSoundBall);
        stageRun.bounceSoundRequest = 0;
    }
    if (stageRun.playPhase == kPhaseRunning) {
        // The clock of the stage's result stops with the clear rule met and stands in a pause.
        if (!stageRun.paused && stageRun.clearFrames < INT32_MAX) stageRun.clearFrames += 1;
        EndTests();
    }
    RunClearSequence();
    RunGameOverSequence();
    IntroPages();
}
