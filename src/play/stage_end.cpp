// The stage end: clear banners, the clear and game-over pictures, fade-out, leaving the scene and
// turning a clear into unlocked stages.
// SPDX-License-Identifier: MIT
#include "play/stage_end.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/assets.h"
#include "base/pack_progress.h"
#include "base/records.h"
#include "base/scene.h"
#include "base/stage_pars.h"
#include "base/system_files.h"
#include "bullets/bullets.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/damage.h"
#include "play/play_state.h"
#include "play/replay.h"
#include "stage/stage_record.h"

uint8_t PendingNotice[4] = {};

namespace {

constexpr int kBannerX = 512;
constexpr int kBannerTop = -40;  // banners slide between here and their rest line
constexpr int kBannerRest = 320;
constexpr int kBannerSlide = 20;     // pixels a frame
constexpr int kBannerRestEnd = 400;  // the rest timer counts from 320 past this
constexpr int kPictureX = 512, kPictureY = 360;
constexpr int kMusicDucked = 25;
constexpr int kProgressTop = 600;   // the game over's "how far" plate, under the picture
constexpr int kShellFontSize = 20;  // what the shell sets at start-up

void DrawBanner(int slot, int y) { DrawImageRotated(kBannerX, y, 1.0, 0.0, EffectImage[slot], 1); }

double PictureScale() { return 1.5 + 0.016025 * double(stageRun.resultAngle); }
double PictureRadians() { return double(stageRun.resultAngle) * double(kPi) / 180.0; }

void DrawClearPicture() {
    SetBlend(kBlendAlpha, stageRun.resultAlpha);
    DrawImageRotated(kPictureX, kPictureY, PictureScale(), PictureRadians(),
                     EffectImage[kEffectClearFill], 1);
    SetBlend(kBlendAdd, 255 - stageRun.resultAlpha);
    DrawImageRotated(kPictureX, kPictureY, PictureScale(), PictureRadians(),
                     EffectImage[kEffectClearGlow], 1);
    SetBlend(kBlendNone, 0);
}

// How far a run that ended got toward its clear rule: what the rule asked for and what of it was
// done (blocks broken under the first two rules, the destroyed count under the target rule).
// False for a rule that never clears.
bool RuleProgress(long long* done, long long* wanted) {
    const int* atStart = stageRun.classAtStart;
    const int* left = stageRun.classLeft;
    switch (stageRun.live.clearRule) {
        case kClearAll:
            *wanted = (long long)atStart[0] + atStart[2];
            *done = *wanted - ((long long)left[0] + left[2]);
            break;
        case kClearBullets:
            *wanted = atStart[0];
            *done = *wanted - left[0];
            break;
        case kClearCount:
            *wanted = stageRun.live.clearTarget;
            *done = std::min<long long>(stageRun.blocksDestroyed, *wanted);
            break;
        default:
            return false;
    }
    *done = std::max(0LL, *done);
    return *wanted > 0;
}

void DrawGameOverPicture() {
    SetBlend(kBlendAlpha, stageRun.resultAlpha);
    DrawImageRotated(kPictureX, kPictureY, PictureScale(), PictureRadians(),
                     EffectImage[kEffectGameOver], 1);
    // Under the picture: how far the run got.
    long long done = 0, wanted = 0;
    if (RuleProgress(&done, &wanted)) {
        const std::string jp = "ここまで " + std::to_string(done) + " / " + std::to_string(wanted) +
                               "（" + std::to_string(done * 100 / wanted) + " %）";
        const std::string en = "Reached " + std::to_string(done) + " of the " +
                               std::to_string(wanted) + " blocks the clear rule asks for";
        SetFontSize(20);
        const int wJp = TextWidth(jp.c_str());
        SetFontSize(14);
        const int wEn = TextWidth(en.c_str());
        const int half = std::max(wJp, wEn) / 2 + 16;
        SetBlend(kBlendAlpha, stageRun.resultAlpha * 200 / 255);
        DrawRect(kPictureX - half, kProgressTop, kPictureX + half, kProgressTop + 56,
                 GetColour(20, 8, 16), 1);
        SetBlend(kBlendAlpha, stageRun.resultAlpha);
        SetFontSize(20);
        DrawText(kPictureX - wJp / 2, kProgressTop + 6, GetColour(255, 255, 255), "%s",
                 jp.c_str());
        SetFontSize(14);
        DrawText(kPictureX - wEn / 2, kProgressTop + 32, GetColour(255, 200, 200), "%s",
                 en.c_str());
        SetFontSize(kShellFontSize);
    }
    SetBlend(kBlendNone, 0);
}

// One frame of the picture's fade-in; true once it has finished.
bool PictureFadedIn() {
    if (stageRun.resultAlpha < 255) {
        stageRun.resultAlpha += 10;
        stageRun.resultAngle = float(double(stageRun.resultAngle) - 1.2);
        return false;
    }
    return true;
}

// True while the jingle holds the result picture. A jingle that cannot play (no audio device,
// missing file) reports not playing, so the wait ends at once.
bool JingleHolds(int effect) {
    if (!SoundStillPlaying(SoundEffect[effect])) return false;
    if (stageRun.jingleWaitFrames >= kJingleWaitLimit) return false;
    stageRun.jingleWaitFrames += 1;
    return true;
}

int32_t AddScore(int32_t total, int32_t add) {
    int64_t sum = int64_t(total) + int64_t(add);
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < INT32_MIN) return INT32_MIN;
    return int32_t(sum);
}

// The run's end as the results screen and the records take it; read before the balls are
// cleared.
void NoteRunEnd(bool cleared) {
    LastRun last;
    StageTally& t = last.tally;
    t.blocksDestroyed = stageRun.blocksDestroyed;
    t.frames = stageRun.clearFrames;
    t.livesLeft = stageRun.live.lives;
    t.ballsLeft = stageRun.ballsInPlay > 0 ? stageRun.ballsInPlay : 0;
    if (stageRun.live.ballStock > 0) t.ballsLeft = AddScore(t.ballsLeft, stageRun.live.ballStock);
    t.bombsLeft = stageRun.live.bombs;
    t.hits = stageRun.damageCount;
    last.result = ScoreStage(t);
    last.livesLost = stageRun.damageCount;
    last.bombsUsed = stageRun.bombsUsed;
    // Stage files have no par: their clears are bronze. A pack gives its own.
    const PlaySource& src = stageRun.source;
    const int32_t par = src.IsPackStage()   ? src.packPar * kFramesPerSecond
                        : src.IsStageFile() ? 0
                                            : ParFramesOf(src.kind, src.area, src.stageNo);
    last.medal = MedalOf(cleared, t.frames, last.livesLost, par);
    last.speed = recorder.run.speed;

    RunEnd run;
    run.cleared = cleared;
    run.testPlay = stageRun.source.IsEditorTest();
    run.watched = watch.active;
    run.frames = t.frames;
    run.result = last.result.total;
    run.livesLost = last.livesLost;
    run.medal = last.medal;
    run.date = TodayYmd();
    RecordRunEnd(RecordsKey(stageRun.stageDigest, last.speed), run, last);
}

// Play hands the scene over (to the stage select unless the caller says otherwise): the window
// title, the backdrop and the pointer of the menus. The stage's outcome stays for the recorder,
// the results and the progress; the next stage starts afresh in EnterPlay.
void LeavePlay() {
    stageRun.ParkCourse();
    SceneId = kSceneStageSelect;
    ShowGameTitle();
    SwapImageSet(kSetFreeStage);
    ShowPointer(1);  // the menus are worked with the mouse again
}

// Fades the veil in and, once it is full, hands the scene back with the play state ready for
// the next stage.
void FadeOutAndLeave(bool cleared) {
    if (!RaiseVeil()) return;
    DrawFadeVeil(TransitionAlpha);
    DrawImage(5, 705, EffectImage[kEffectLoading], 1);
    NoteRunEnd(cleared);
    for (int& active : stageRun.ballActive) active = 0;
    PresentFrame();

    // A test play from the editor, or a recorded run watched again, is no part of the
    // player's progress.
    const bool counts = !stageRun.source.IsEditorTest() && !watch.active;
    if (cleared && counts) save.totalScore = AddScore(save.totalScore, stageRun.blocksDestroyed);
    LeavePlay();

    if (cleared && counts && !stageRun.source.IsStageFile())
        RecordClear(stageRun.source.area, stageRun.source.RecordedStage());
    // A pack's stages open only within their pack, by their own progress file.
    if (cleared && stageRun.source.IsPackStage())
        RecordPackClear(stageRun.source.packId, stageRun.stageDigest);

    ClearBullets();

    if (stageRun.source.BackToSelect()) {
        SwapImageSet(kSetSelect);
        PlayMusic(kMusicStop);
        PlayMusic(kMusicSelect);
    } else if (stageRun.source.IsEditorTest()) {
        SceneId = kSceneEditor;
        return;
    } else if (!cleared) {
        EntryVeilAlpha = 255;
        SceneId = kSceneTitle;
    }
    // A clear shows its result first; the results screen hands over where play would have.
    if (cleared) SceneId = kSceneResults;
}

}  // namespace

void LeaveTestPlay() {
    LeavePlay();
    ClearBullets();
    PlayMusic(kMusicStop);
    if (TransitionAlpha < 255) TransitionAlpha = 255;
    SceneId = kSceneEditor;
}

void LeaveWatchedRun() {
    CutRecording();
    StopWatching();
    LeavePlay();
    ClearBullets();
    SwapImageSet(kSetSelect);
    PlayMusic(kMusicStop);
    PlayMusic(kMusicSelect);
    if (TransitionAlpha < 255) TransitionAlpha = 255;
}

void EnterClearPicture() {
    PlaySound(SoundEffect[kSoundClearJingle], kPlayOnce);
    PlayMusic(kMusicStop);
    ResetEndPicture();
    stageRun.playPhase = kPhaseClearPicture;
}

void EnterGameOverPicture() {
    PlaySound(SoundEffect[kSoundGameOverJingle], kPlayOnce);
    PlayMusic(kMusicStop);
    ResetEndPicture();
    stageRun.playPhase = kPhaseGameOverPicture;
}

void RunClearSequence() {
    int& y = stageRun.bannerY;
    switch (stageRun.playPhase) {
        case kPhaseClearMet:
            PlaySound(SoundEffect[kSoundClearBanner], kPlayOnce);
            SetSoundVolume(kMusicDucked, MusicHandle);
            y = kBannerTop;
            stageRun.playPhase = kPhaseBanner1In;
            break;
        case kPhaseBanner1In:
        case kPhaseBanner2In:
            DrawBanner(
                stageRun.playPhase == kPhaseBanner1In ? kEffectClearBanner1 : kEffectClearBanner2,
                y);
            if (y < kBannerRest) {
                y += kBannerSlide;
            } else {
                stageRun.playPhase += 1;
            }
            break;
        case kPhaseBanner1Rest:
        case kPhaseBanner2Rest:
            DrawBanner(
                stageRun.playPhase == kPhaseBanner1Rest ? kEffectClearBanner1 : kEffectClearBanner2,
                kBannerRest);
            y += 1;
            if (y > kBannerRestEnd) {
                y = kBannerRest;
                stageRun.playPhase += 1;
            }
            break;
        case kPhaseBanner1Out:
            DrawBanner(kEffectClearBanner1, y);
            if (y > kBannerTop) {
                y -= kBannerSlide;
            } else {
                stageRun.playPhase = kPhaseBanner2In;
            }
            break;
        case kPhaseBanner2Out:
            DrawBanner(kEffectClearBanner2, y);
            if (y > kBannerTop) {
                y -= kBannerSlide;
            } else {
                stageRun.playPhase = kPhaseClearWait;
                SetSoundVolume(255, MusicHandle);
            }
            break;
        case kPhaseClearWait:
            if (KeyHold[kKeyEnter] == 1 || stageRun.classLeft[0] + stageRun.classLeft[2] == 0) {
                EnterClearPicture();
            }
            break;
        case kPhaseClearPicture:
            DrawClearPicture();
            if (PictureFadedIn()) stageRun.playPhase = kPhaseClearShown;
            break;
        case kPhaseClearShown:
            DrawClearPicture();
            if (JingleHolds(kSoundClearJingle)) break;
            FadeOutAndLeave(true);
            break;
        default:
            break;
    }
}

void RunGameOverSequence() {
    switch (stageRun.playPhase) {
        case kPhaseGameOverPicture:
            DrawGameOverPicture();
            if (PictureFadedIn()) stageRun.playPhase = kPhaseGameOverShown;
            break;
        case kPhaseGameOverShown:
            DrawGameOverPicture();
            if (JingleHolds(kSoundGameOverJingle)) break;
            FadeOutAndLeave(false);
            break;
        default:
            break;
    }
}

// ---- progress ----

namespace {

enum class Opens : uint8_t {
    Nothing,     // no regular stage
    Stage,       // the regular stage (openArea, openStage)
    NextStage,   // regular stage s + 1 of the same area
    NewArea,     // the regular stage (openArea, openStage), the first of a new area
    Everything,  // every stage slot of areas 0 to 3, all kinds
};

enum class Condition : uint8_t { None, NoDamage, AllBulletBlocks };

struct ClearRow {
    int8_t area, firstStage, lastStage;  // the cleared stages this row covers
    Opens opens;
    int8_t openArea, openStage;
    Condition hiddenIf;  // None: no hidden stage opens
    int8_t hiddenArea, hiddenStage;
    int8_t needsArea, needsStage;  // hidden stage that must be open already; -1 none
};

// clang-format off
constexpr ClearRow kClearRows[] = {
//   area  stages  opens               open    hidden if                    hidden  needs
    {0,    0, 0,   Opens::Nothing,     0, 0,   Condition::None,             0, 0,   -1, -1},
    {0,    1, 1,   Opens::Stage,       0, 2,   Condition::AllBulletBlocks,  0, 0,   -1, -1},
    {0,    2, 2,   Opens::Stage,       0, 3,   Condition::None,             0, 0,   -1, -1},
    {0,    3, 3,   Opens::Stage,       0, 4,   Condition::NoDamage,         0, 1,    0,  0},
    {0,    4, 4,   Opens::Stage,       0, 5,   Condition::None,             0, 0,   -1, -1},
    {0,    5, 5,   Opens::NewArea,     1, 0,   Condition::NoDamage,         0, 2,    0,  1},
    {1,    0, 0,   Opens::Stage,       1, 1,   Condition::None,             0, 0,   -1, -1},
    {1,    1, 1,   Opens::Stage,       1, 2,   Condition::NoDamage,         1, 0,   -1, -1},
    {1,    2, 5,   Opens::NextStage,   0, 0,   Condition::None,             0, 0,   -1, -1},
    {1,    6, 6,   Opens::Stage,       1, 7,   Condition::AllBulletBlocks,  1, 1,    1,  0},
    {1,    7, 7,   Opens::NewArea,     2, 0,   Condition::AllBulletBlocks,  1, 2,    1,  1},
    {2,    0, 0,   Opens::Stage,       2, 1,   Condition::NoDamage,         2, 0,   -1, -1},
    {2,    1, 1,   Opens::Stage,       2, 2,   Condition::AllBulletBlocks,  2, 1,    2,  0},
    {2,    2, 2,   Opens::Stage,       2, 3,   Condition::None,             0, 0,   -1, -1},
    {2,    3, 3,   Opens::Stage,       2, 4,   Condition::AllBulletBlocks,  2, 2,    2,  1},
    {2,    4, 6,   Opens::NextStage,   0, 0,   Condition::None,             0, 0,   -1, -1},
    {2,    7, 7,   Opens::NewArea,     3, 0,   Condition::None,             0, 0,   -1, -1},
    {3,    0, 7,   Opens::NextStage,   0, 0,   Condition::None,             0, 0,   -1, -1},
    {3,    8, 8,   Opens::Everything,  0, 0,   Condition::None,             0, 0,   -1, -1},
};
// clang-format on

constexpr int kRegular = 0;
constexpr int kHidden = 2;
constexpr int kEverythingAreas = 4;  // areas 0..3
constexpr int kStageKinds = 3;

uint8_t* UnlockFlag(int kind, int area, int stageNo) {
    int flat = StageFlatIndex(kind, area, stageNo);
    return ValidFlatIndex(flat) ? &save.unlocked[flat] : nullptr;
}

void OpenRegular(int area, int stageNo, bool newArea) {
    uint8_t* flag = UnlockFlag(kRegular, area, stageNo);
    if (!flag || *flag != 0) return;
    *flag = 1;
    PendingNotice[newArea ? 1 : 0] = 1;
}

bool ConditionHolds(Condition c) {
    switch (c) {
        case Condition::NoDamage:
            return stageRun.damageCount == 0;
        case Condition::AllBulletBlocks:
            return stageRun.classLeft[0] == 0;
        case Condition::None:
            break;
    }
    return false;
}

void OpenHidden(const ClearRow& row) {
    if (!ConditionHolds(row.hiddenIf)) return;
    if (row.needsArea >= 0) {
        const uint8_t* needed = UnlockFlag(kHidden, row.needsArea, row.needsStage);
        if (!needed || *needed == 0) return;
    }
    uint8_t* flag = UnlockFlag(kHidden, row.hiddenArea, row.hiddenStage);
    if (!flag || *flag != 0) return;
    *flag = 1;
    PendingNotice[2] = 1;
}

void OpenEverything() {
    for (int kind = 0; kind < kStageKinds; ++kind)
        for (int area = 0; area < kEverythingAreas; ++area)
            for (int s = 0; s < 10; ++s)
                if (uint8_t* flag = UnlockFlag(kind, area, s)) *flag = 1;
    PendingNotice[3] = 1;
}

}  // namespace

void RecordClear(int a, int s) {
    for (const ClearRow& row : kClearRows) {
        if (row.area != a || s < row.firstStage || s > row.lastStage) continue;
        switch (row.opens) {
            case Opens::Nothing:
                break;
            case Opens::Stage:
                OpenRegular(row.openArea, row.openStage, false);
                break;
            case Opens::NextStage:
                OpenRegular(a, s + 1, false);
                break;
            case Opens::NewArea:
                OpenRegular(row.openArea, row.openStage, true);
                break;
            case Opens::Everything:
                OpenEverything();
                break;
        }
        OpenHidden(row);
        return;
    }
}
