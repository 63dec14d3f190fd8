// Start-up, the frame loop with its pacing, scene dispatch, key hold counters, meter and veil.
// SPDX-License-Identifier: MIT
#include "app/shell.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/assets.h"
#include "base/pack_progress.h"
#include "base/records.h"
#include "base/settings.h"
#include "base/system_files.h"
#include "editor/editor.h"
#include "front/front_state.h"
#include "front/results.h"
#include "front/scenes.h"
#include "front/select_records.h"
#include "front/stage_packs.h"
#include "kit/folders.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/play_state.h"
#include "play/replay.h"
#include "play/stage_end.h"

ShellState shell;

namespace {

const char kLoadErrorTitle[] = "読み込みエラー";
const char kLoadErrorText[] =
    "ステージファイルの読み込みに失敗しました。\n"
    "ミルトヴァンのステージファイルではない可能性があります。\n"
    "または、ステージファイル内容が改ざんされたためゲームを開始できません。\n"
    "ゲームを終了します。";
const char kLoadErrorTitleEn[] = "Load error";
const char kLoadErrorTextEn[] =
    "The stage file could not be read.\n"
    "It may not be a Miltvan stage file,\n"
    "or its contents have been altered, so the game cannot start it.\n"
    "The game will now end.";

// Key of the asset archives; a build setting, not a literal of the game.
#ifndef MILTVAN_ARCHIVE_KEY
#define MILTVAN_ARCHIVE_KEY "wqoj"
#endif

void RunScene() {
    // A file dropped onto the window counts over the menus only; elsewhere it is let go.
    if (SceneId == kSceneTitle || SceneId == kSceneStageSelect) {
        if (RunDroppedFiles()) return;
    } else {
        TakeDroppedFiles();
    }
    // clang-format off
    switch (SceneId) {
        case kSceneOpening: RunOpening(); break;
        case kSceneTitle: RunTitleMenu(); break;
        case kSceneStageSelect: RunStageSelect(); break;
        case kScenePlay: RunPlay(); break;
        case kSceneResults: RunResults(); break;
        case kSceneEditor: EditorFrame(); break;
        case kScenePictures: RunPicturePages(); break;
        case kSceneOptions: RunOptions(); break;
        default: break;  // any other id: an empty frame
    }
    // clang-format on
}

// Whether the eight counters from `first` are all 0, read as four words.
bool CountersAtZero(int first) {
    static_assert(sizeof(int) * 2 == sizeof(uint64_t), "two counters make a word");
    uint64_t a, b, c, d;
    std::memcpy(&a, &KeyHold[first], sizeof a);
    std::memcpy(&b, &KeyHold[first + 2], sizeof b);
    std::memcpy(&c, &KeyHold[first + 4], sizeof c);
    std::memcpy(&d, &KeyHold[first + 6], sizeof d);
    return (a | b | c | d) == 0;
}

// The pass's input while a recorded run is watched in the game: the recording's next frame, or
// nullptr once the watch has ended. X (the pad's B) leaves it, as it leaves the select, and so
// does a recording that ends while play goes on.
const InputSnapshot* WatchedInput(InputSnapshot* watched) {
    if (SceneId != kScenePlay) {
        StopWatching();  // the run has handed over to the results or the select
        return nullptr;
    }
    const InputSnapshot player = ReadKitInput();
    if (player.keys[kKeyX] == 0 && NextWatchedFrame(watched)) return watched;
    LeaveWatchedRun();
    // What the player holds now is no new press on the select.
    for (int k = 0; k < 256; ++k) KeyHold[k] = player.keys[k] ? 1 : 0;
    return nullptr;
}

// After a watched pass: a run that goes another way than its recording is stopped and says so
// on the select.
void CheckWatchedPass(bool runEnded) {
    int32_t differs = WatchedPassDiffers();
    if (differs < 0 && runEnded) differs = WatchedOutcomeDiffers(recorder.run.outcome);
    if (differs >= 0) {
        ShowSelectMessage(
            "このリプレイはフレーム " + std::to_string(differs) + " でゲームと食い違います",
            ReplayDiffersText(differs));
        if (SceneId == kScenePlay) {
            LeaveWatchedRun();
            return;
        }
    }
    if (runEnded) StopWatching();
}

// Sleeps what is left of a pass at `speedPercent` of the full 40 passes a second. A slower
// pass is no whole number of milliseconds (35.71 at 70 %): the hundredths left over are carried
// to the next pass, so the rate holds over a second.
void WaitOutThePass(int speedPercent) {
    const int hundredths = PassHundredthsOfMs(speedPercent) + shell.paceCarryHundredths;
    shell.paceCarryHundredths = hundredths % 100;
    const int wait = hundredths / 100 - (NowMs() - shell.lastPassEndMs);
    if (wait > 0) SleepMs(wait);
    shell.lastPassEndMs = NowMs();
}

// The routes from the player's keys to the scenes' keys in this pass: none in the editor, which
// has keys of its own, nor while the options wait for a key of the player's choice.
const InputRoutes* RoutesNow() {
    static InputRoutes routes;
    if (SceneId == kSceneEditor || (SceneId == kSceneOptions && front.captureFrames >= 0))
        return nullptr;
    routes = ControlRoutes(settings.controls, SceneId == kScenePlay);
    return &routes;
}

}  // namespace

int PassHundredthsOfMs(int speedPercent) {
    if (speedPercent < kSlowestGameSpeed || speedPercent > 100) speedPercent = 100;
    return 250000 / speedPercent;
}

int UpdateKeyHold(const InputSnapshot* replayed) {
    Input = replayed ? *replayed : ReadKitInput(RoutesNow());
    // Eight keys at a look: most are up with their counters at 0, and those stay as they are.
    for (int k = 0; k < 256; k += 8) {
        uint64_t down;
        std::memcpy(&down, &Input.keys[k], sizeof down);
        if (down == 0 && CountersAtZero(k)) continue;
        for (int j = k; j < k + 8; ++j) KeyHold[j] = Input.keys[j] == 1 ? KeyHold[j] + 1 : 0;
    }
    return 0;
}

void DrawFrameMeter() {
    const int f = shell.frameCounter;
    const int now = NowMs();
    const int elapsed = now - shell.lastMeterMs;
    if (elapsed > kMeterRestartMs) {
        // A load or a modal dialog held the loop: that pass is no frame the player saw, so the
        // meter measures afresh and keeps its last figure until 60 new passes are in.
        for (int& t : shell.frameTimes) t = 0;
        shell.meterSamples = 0;
    } else {
        shell.frameTimes[f % 60] = elapsed;
        if (shell.meterSamples < 60) shell.meterSamples++;
    }
    shell.lastMeterMs = NowMs();
    if (f % 60 == 59 && shell.meterSamples == 60) {
        long long sum = 0;
        for (int t : shell.frameTimes) sum += t;
        shell.averageMs = int(sum / 60);
    }
    if (shell.averageMs <= 0 || !settings.frameMeter) return;
    int v = int(1000.0 / shell.averageMs * 10);
    if (v > 999) v = 999;  // the figure has room for 99.9
    DrawImage(856, 737, DigitImage[v / 100], 1);
    DrawImage(880, 737, DigitImage[(v / 10) % 10], 1);
    DrawImage(904, 737, DigitImage[11], 1);
    DrawImage(928, 737, DigitImage[v % 10], 1);
    DrawImage(952, 737, DigitImage[12], 1);
}

bool SaveSaveRecord() {
    // The player's folder is made on the first save that needs it.
    const bool written =
        MakePlayerFolder() && WriteBytesAtomic(SaveRecordPath(), &save, sizeof save);
    if (written) shell.saveOnDisk = save;
    return written;
}

void KeepSaveRecordOnDisk() {
    if (!shell.saveKnown || std::memcmp(&shell.saveOnDisk, &save, sizeof save) == 0) return;
    SaveSaveRecord();
    shell.saveOnDisk = save;
}

void ShowLoadFailure() {
    // Progress made since start-up is kept even though the program ends here.
    SaveSaveRecord();
    const bool english = settings.language == "en";
    ShowErrorBox(english ? kLoadErrorTitleEn : kLoadErrorTitle,
                 english ? kLoadErrorTextEn : kLoadErrorText);
    KitEnd();
}

int StartUp() {
    ReadSystemFiles();
    LoadRecords();
    shell.settingsOnDisk = LoadSettings();
    ApplySettings();
    SetScreenMode(1024, 768, 16, 60);
    // The command line's mode holds for this run only; the options keep the stored one.
    const int fullScreen = shell.fullScreenThisRun >= 0 ? shell.fullScreenThisRun : save.fullScreen;
    if (fullScreen == 0) ChangeWindowMode(1);
    SetRunInBackground(1);
    ShowGameTitle();
    SetLogOutput(0);
    SetWindowResizable(1, 1);
    SetWindowIcon(101);
    if (KitInit() == -1) return -1;
    if (SetDrawTarget(kBackBuffer) != 0) return -1;
    SetArchiveKey(MILTVAN_ARCHIVE_KEY);
    SetArchiveExtension("pack");
    SetTransparentColour(kColourKey.red, kColourKey.green, kColourKey.blue);
    SetFontFace("ＭＳ ゴシック", -1);
    SetFontSize(20);
    LoadAssets();
    ApplyFirstRunDefaults();
    // The first-run defaults are written with the first change, or at the end.
    shell.saveOnDisk = save;
    shell.saveKnown = true;
    return 0;
}

bool LoopPass(bool* endNow, const InputSnapshot* replayed) {
    *endNow = false;
    if (ClearScreen() != 0) return false;
    InputSnapshot watched;
    if (!replayed && watch.active) replayed = WatchedInput(&watched);
    const bool watching = replayed == &watched;
    UpdateKeyHold(replayed);
    if (SceneId == kSceneEditor && EditorEndsProgram()) return false;
    const bool testPlay = !replayed && SceneId == kScenePlay && stageRun.source.IsEditorTest();
    // F5 started a test play in the editor and F5 ends it, as Escape does.
    if (KeyDown(kKeyEscape) || (replayed && IsKeyDown(kKeyEscape)) ||
        (testPlay && KeyHold[kKeyF5] == 1)) {
        if (testPlay) {
            // Escape ends a test play, back to the editor.
            CutRecording();
            LeaveTestPlay();
        } else if (!(SceneId == kSceneEditor && !replayed && EditorKeepsRunningOnEscape())) {
            // The editor asks first when Escape would throw away unsaved changes.
            return false;
        }
    }
    if (SceneId == kSceneLoadFailure) {
        ShowLoadFailure();
        *endNow = true;
        return false;
    }
    const bool playing = SceneId == kScenePlay;
    // A run goes at the speed it was recorded at (the player's, or the replay's in a playback);
    // every other scene at the full rate.
    const int speed = playing && recorder.recording ? recorder.run.speed : 100;
    RunScene();
    const bool runEnded = playing && RecordPlayPass(Input);
    if (watching) {
        DrawWatchBanner();
        CheckWatchedPass(runEnded);
    } else if (runEnded && shell.keepLastRuns) {
        KeepLastRun();
        // A clear that set the stage's best result is the stage's best run.
        if (records.last.news.newResult) KeepBestRun();
    }
    DrawFrameMeter();
    shell.frameCounter++;
    PresentFrame();
    WaitOutThePass(speed);
    return true;
}

bool KeepRunningAfterClose() {
    if (SceneId == kScenePlay && stageRun.source.IsEditorTest()) {
        CutRecording();
        LeaveTestPlay();
        EditorBackFromTestPlay();
    }
    if (SceneId != kSceneEditor || !EditorAsksFirst(EditorQuestion::EndProgram)) return false;
    CancelWindowClose();
    return true;
}

int EndProgram() {
    // A run cut short by the end of the program is the stage's last run all the same.
    // (A watched run is the recording's, not the player's.)
    const bool watching = watch.active;
    if (CutRecording() && shell.keepLastRuns && !watching) KeepLastRun();
    SaveSaveRecord();
    KitEnd();
    return 0;
}

int GameMain() {
    shell.keepLastRuns = true;
    records.keepOnDisk = true;
    packProgress.keepOnDisk = true;
    if (StartUp() != 0) {
        std::fprintf(stderr, "miltvan: %s\n", KitProblem());
        return 1;
    }
    // Only the game itself reads the packs folders and the packs' progress: tests and tools
    // start without the player's packs.
    LoadPackProgress();
    ScanPackFolders();
    // The game's first start writes the defaults, so the player finds the file to read or
    // change (the tools read it and leave it alone).
    if (!shell.settingsOnDisk) shell.settingsOnDisk = SaveSettings();
    while (ProcessMessages() == 0 || KeepRunningAfterClose()) {
        bool endNow = false;
        if (!LoopPass(&endNow)) {
            if (endNow) return 0;
            break;
        }
        KeepSaveRecordOnDisk();
    }
    return EndProgram();
}
