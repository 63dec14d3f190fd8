// The whole run's reset, in one place so that a subsystem that gains state gains it here too.
// SPDX-License-Identifier: MIT
#include "app/run_reset.h"

#include "app/shell.h"
#include "base/pack_progress.h"
#include "base/records.h"
#include "base/scene.h"
#include "base/settings.h"
#include "base/stage_pars.h"
#include "base/system_files.h"
#include "bullets/bullets.h"
#include "editor/editor.h"
#include "front/front_state.h"
#include "front/results.h"
#include "front/select_records.h"
#include "front/stage_names.h"
#include "front/stage_packs.h"
#include "kit/input.h"
#include "play/ball.h"
#include "play/feedback.h"
#include "play/play_state.h"
#include "play/replay.h"
#include "play/stage_end.h"
#include "stage/stage_record.h"

void ResetRun() {
    // The whole run: the scenes' shared globals, the shell, the records and each subsystem's
    // state that is kept across stages and scenes.
    SceneId = 0;
    for (int& k : KeyHold) k = 0;
    Input = InputSnapshot();
    TransitionAlpha = 0;
    EntryVeilAlpha = 0;
    shell = ShellState();
    catalogue = StageCatalogue{};
    save = SaveRecord{};
    records = RecordsState();
    packProgress = PackProgressState();
    packShelf = PackShelfState();
    stagePars = StageParsState();
    settings = Settings();
    stage = StageRecord{};
    stageDialog = StageDialogState();
    play = PlayState();
    bullets = BulletPoolState();
    front = FrontState();
    results = ResultsState();
    stageNames = StageNamesState();
    selectRecords = SelectRecordsState();
    editor = EditorState();
    ResetEditorHistory();
    ResetEditorTestPlay();
    // One stage: what EnterPlay and the stage's set-up start afresh, and what a stage's end
    // leaves for the scenes after it.
    stageRun = StageRunState();
    feedback = FeedbackState();
    EndBallPass();
    for (auto& n : PendingNotice) n = 0;
    // The recorder lives for the whole program: a run left unfinished is dropped with it.
    recorder = RecorderState();
    StopWatching();
}
