// The play scene: its frame in a fixed order of work, the paddle, the block pass, launching,
// pause, the status panel, the intro pages, the fade-in with the stage set-up and the end tests.
#include <climits>
#include <cmath>
#include <cstdint>

#include "base/assets.h"
#include "base/scene.h"
#include "base/system_files.h"
#include "bullets/bullets.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/ball.h"
#include "play/damage.h"
#include "play/feedback.h"
#include "play/pad_hints.h"
#include "play/play_state.h"
#include "play/scroll.h"
#include "play/stage_end.h"
#include "stage/stage_record.h"

PlayState play;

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
    DrawImageF(0, float(y), StageField > 0 ? StageField : EffectImage[38], 0);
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
    const bool faded = play.damageState != kDamageIdle;
    if (faded) SetBlend(kBlendAlpha, 100);
    DrawCentred(play.paddleX, play.paddleY, PaddleImage[play.paddleY >= kPaddleRestY ? 1 : 2]);
    if (faded) SetBlend(kBlendNone, 0);
}

// ---- blocks ----

int BlockPicture(int32_t type) { return (type >= 0 && type < kBlockTypes) ? BlockImage[type] : -1; }

// Draws the blocks, counts the used ones by class and returns how many class-0 blocks were drawn.
int BlockPass() {
    for (int& n : play.classLeft) n = 0;
    int drawnClass0 = 0;
    const double px = play.paddleX, py = play.paddleY;
    for (int i = 0; i < kBlockSlots; ++i) {
        // Most slots of most stages are empty: those are passed over on the first look.
        const int32_t used = stage.blockUsed[i];
        if (used != 1 && !(used == 0 && play.blockAnim[i] > 0)) continue;
        const float sx = stage.blockX[i] + play.viewX;
        const float sy = stage.blockY[i] + play.viewY;
        const int32_t type = stage.blockType[i];
        float& anim = play.blockAnim[i];
        if (used == 1) {
            if (BlockRow(type).hurts && play.damageState == kDamageIdle && play.stageReady == 1 &&
                double(sx) - 16 < px && px < double(sx) + 16 && double(sy) - 16 < py &&
                py < double(sy) + 16)
                play.damageState = kDamageRequested;  // touching it costs a life
            int cls = BlockClassOf(type);
            if (cls < 0 || cls > 2) cls = 1;
            play.classLeft[cls] += 1;
            if (-16 < sx && sx < 816 && -16 < sy && sy < 784) {
                DrawImageRotatedF(sx, sy, 1.0 - anim, 0.0, BlockPicture(type), 1);
                // Not below 0: the float steps from 0.3 leave a sliver above 0 after the 15th,
                // and one more step would draw the block 2 % too large from then on.
                if (anim > 0) anim = float(anim - 0.02 > 0 ? anim - 0.02 : 0);
                if (cls == 0) drawnClass0 += 1;
            }
        } else {  // destroyed and still shrinking
            float& spin = play.blockSpin[i];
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
        if (play.ballActive[s] <= 0) continue;
        if (!play.scrolling) StepBall(s);
        DrawBallTrail(s);
        DrawCentred(play.ballX[s], play.ballY[s], BallImage);
    }
    EndBallPass();
}

void Launch(int key, float angle) {
    if (!Pressed(key) || play.scrolling != 0 || play.paddleY < kPaddleRestY ||
        stage.ballStock <= 0 || play.paused)
        return;
    const int s = FreeBallSlot();
    if (s < 0) return;
    play.ballX[s] = play.paddleX;
    play.ballY[s] = play.paddleY;
    play.ballAngle[s] = angle;
    play.ballActive[s] = 1;
    stage.ballStock -= 1;
    play.ballsInPlay += 1;
    PlayEffect(kSoundBall);
}

// ---- status panel ----

void DrawPanel() {
    DrawImage(800, 0, StageBackdrop, 1);
    const bool ready = play.stageReady == 1;
    if (ready && stage.ballStock > kStockShown) stage.ballStock = kStockShown;
    auto figure = [ready](long long n) { return ready ? n : 0; };
    DrawFigure(832, 96, figure(stage.lives), 2, false);
    DrawFigure(832, 160, figure(stage.ballStock), 4, false);
    DrawFigure(832, 224, figure(stage.bombs), 2, false);
    DrawFigure(832, 288, figure(play.blocksDestroyed), 4, false);
    DrawFigure(832, 352, figure(play.classAtStart[0] - play.classLeft[0]), 4, false);
    DrawFigure(832, 416, figure(play.classAtStart[2] - play.classLeft[2]), 4, false);
    DrawFigure(808, 480, figure((long long)save.totalScore + play.blocksDestroyed), 9, true);
    const int32_t rule = stage.clearRule;
    if (rule >= 0 && rule < 3) DrawImage(800, 550, ClearImage[rule], 1);
    if (rule == 2) DrawFigure(868, 670, figure(stage.clearTarget), 4, true);
}

// ---- fade-in and set-up ----

void SetUpStage() {
    for (int i = 0; i < kBlockSlots; ++i) {
        play.blockAnim[i] = 0;
        play.blockSpin[i] = 0;
    }
    play.ballsInPlay = 0;
    for (auto& n : PendingNotice) n = 0;
    play.damageCount = 0;
    play.paused = 0;
    play.lastTrigger = -1;
    for (int& n : play.classAtStart) n = 0;
    for (int i = 0; i < kBlockSlots; ++i) {
        const int cls = BlockClassOf(stage.blockType[i]);
        play.classAtStart[(cls >= 0 && cls <= 2) ? cls : 1] += 1;
    }
    for (auto& h : stage.triggerHits) h = 0;
    play.playPhase = kPhaseRunning;
    play.blocksDestroyed = 0;
    play.stageReady = 1;
    // Each stage gets its own sparks; the seed is the stage's, never a draw of Random.
    ResetFeedback(uint32_t(stage.checkSum) * 2654435761u ^ uint32_t(play.classAtStart[0]));
}

void FadeIn() {
    if (!LowerVeil()) return;
    SetUpStage();
}

// ---- end tests ----

void EndTests() {
    const int* left = play.classLeft;
    switch (stage.clearRule) {
        case 0:
            if (left[0] + left[2] == 0) play.playPhase = kPhaseClearMet;
            break;
        case 1:
            if (left[0] == 0) play.playPhase = kPhaseClearMet;
            break;
        case 2:
            if (play.blocksDestroyed >= stage.clearTarget) play.playPhase = kPhaseClearMet;
            if (left[0] + left[2] == 0) EnterClearPicture();
            break;
        default:
            break;  // no other rule ever clears
    }
    if (play.ballsInPlay <= 0 && stage.ballStock <= 0) EnterGameOverPicture();
}

// The pages name the keyboard's keys; while a pad is in use a strip under each page names the
// pad's buttons for the same things.
constexpr const char* kIntroPadHints[3] = {
    "[スティック] [十字] 動かす   [LB] [RB] ゆっくり   [A] [B] 打ち出す",
    "[X] ボム",
    "[START] 一時停止   一時停止中に [BACK] でステージを出る",
};

void DrawIntroPadHints(int page) {
    constexpr int kLeft = 152, kWidth = 720, kTop = 636, kHeight = 40, kMargin = 16, kSize = 18;
    DrawPadHintPanel(kLeft, kTop, kWidth, kHeight, HintLook::Dark);
    const char* next = "[A] 次へ";
    const int nextW = PadHintLineWidth(next, kSize);
    DrawPadHintLine(kLeft + kWidth - kMargin - nextW, kTop + 10, next, HintLook::Dark, kSize);
    DrawPadHintLine(kLeft + kMargin, kTop + 10, kIntroPadHints[page], HintLook::Dark, kSize);
}

void IntroPages() {
    if (play.introPage > 2) return;
    if (play.introPage >= 0) {
        DrawImageRotated(512, 368, 1.0, 0.0, EffectImage[48 + play.introPage], 1);
        if (Input.padLastUsed) DrawIntroPadHints(play.introPage);
    }
    if (Pressed(kKeyEnter) || Pressed(kKeyZ)) play.introPage += 1;
}

}  // namespace

void UpdatePlayBullets() {
    const BulletField field{play.paddleX, play.paddleY, play.scrolling != 0};
    if (UpdateBullets(field) && play.damageState == kDamageIdle)
        play.damageState = kDamageRequested;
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
    if (!play.paused) StepScroll();
    SteerPaddle();
    if (!play.paused) {
        const int drawnClass0 = BlockPass();
        DrawBlockFeedback();
        if (!play.scrolling) CheckViewTriggers(drawnClass0);
        DrawPaddle();
        DrawPaddleFeedback();
        UpdateDamage();
        UpdatePlayBullets();
        BallWalk();
        DrawScorePops();
        if (Pressed(kKeySpace) && play.playPhase <= kPhaseRunning && play.stageReady == 1)
            play.paused = 1;
        UpdateBomb();
    } else {
        if (Pressed(kKeySpace)) play.paused = 0;
        if (Pressed(kKeyEnter)) {
            play.paused = 0;
            play.playPhase = kPhaseGameOverShown;  // leaves without a result
        }
    }
    DrawPanel();
    if (play.paused == 1) DrawImageRotated(512, 384, 1.0, 0.0, EffectImage[17], 1);
    if (play.stageReady == 0) {
        FadeIn();
        return;
    }
    Launch(kKeyZ, 220);
    Launch(kKeyX, 320);
    if (play.bounceSoundRequest == 1) {
        PlayEffect(kSoundBall);
        play.bounceSoundRequest = 0;
    }
    if (play.playPhase == kPhaseRunning) EndTests();
    RunClearSequence();
    RunGameOverSequence();
    IntroPages();
}
