// The one way into play: every caller that starts a stage (stage select, title menu, the
// playtest tool, the tests) hands over through EnterPlay.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Where the stage in the StageRecord came from.
struct PlaySource {
    int kind = -1;  // StageKind of a built-in stage (0 regular, 2 hidden); -1 a stage file
    int area = 0;
    int stageNo = 0;
    // The regular stage a clear records: the one selected in the stage select's regular row,
    // also when the stage played was a hidden one (-1: stageNo).
    int recordStage = -1;
    // A stage pack's stage: the pack's id and the stage's par in seconds (0: none).
    std::string packId;
    int packPar = 0;

    static PlaySource StageFile() { return PlaySource{}; }
    // The stage being edited, played from the editor and handed back to it.
    static PlaySource EditorTest() { return At(kEditorTestKind, 0, 0); }
    static constexpr int kEditorTestKind = -2;
    bool IsEditorTest() const { return kind == kEditorTestKind; }
    static PlaySource Builtin(int kind, int area, int stageNo, int recordStage = -1) {
        PlaySource s = At(kind, area, stageNo);
        s.recordStage = recordStage;
        return s;
    }
    // A stage of a stage pack: `area` is its area in the stage select, `stageNo` its place there.
    static constexpr int kPackKind = -3;
    static PlaySource PackStage(int area, int stageNo, const std::string& packId, int par) {
        PlaySource s = At(kPackKind, area, stageNo);
        s.packId = packId;
        s.packPar = par;
        return s;
    }
    bool IsPackStage() const { return kind == kPackKind; }
    // True for a stage file, the editor's test play and a pack's stage: none is a built-in
    // stage, and none touches the campaign's progress.
    bool IsStageFile() const { return kind < 0; }
    // Whether play hands back to the stage select (built-in and pack stages) rather than to the
    // title menu or the editor.
    bool BackToSelect() const { return kind >= 0 || kind == kPackKind; }
    int RecordedStage() const { return recordStage < 0 ? stageNo : recordStage; }

   private:
    static PlaySource At(int kind, int area, int stageNo) {
        PlaySource s;
        s.kind = kind;
        s.area = area;
        s.stageNo = stageNo;
        return s;
    }
};

// The stage's name as the intro pages show it above them: Japanese, and English under it. Empty
// for a stage without one (a stage file, the editor's test play, a replay).
struct StageTitle {
    std::string jp, en;
};
// The name of the stage being played, as the last EnterPlay was given it.
extern StageTitle playStageTitle;

// Starts play of the stage now in the StageRecord `stage`, on a copy of its own (stageRun.live):
// the view at the origin, the stage still to be set up, a fresh seed for the play stream, the run
// recorded (play/replay.h), SceneId 3. Play fades in from TransitionAlpha; a caller that has not
// faded out to the full veil (a tool, a test) gets the full veil a fade-out leaves. The caller has
// already loaded the record, set the window title and swapped in the stage's image set.
void EnterPlay(const PlaySource& source, const StageTitle& title = StageTitle());
