// Replays: a run of one stage kept as its seed, what it carried in from before, and one input
// snapshot a frame; the file that holds it (docs/replay-format.md); and the digest of the play
// state that proves a playback plays the same.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/input.h"
#include "play/enter_play.h"
#include "stage/stage_record.h"

// The game's version as the window title shows it. A replay recorded by another version is
// refused: the rules of play may have changed in between.
constexpr char kGameVersion[] = "1.0.1";

// A digest of the play state is kept after every this many frames of a run.
constexpr int kDigestInterval = 60;

// What a stage inherits from the frames before it (the whole-run play state, the bullet ring's
// position, KeyHold), so that a playback starts exactly where the recorded run did.
struct RunStart {
    uint32_t seed = 0;  // of the play stream, drawn when play was entered
    int32_t keyboardSteering = 0;
    float paddleX = 0, paddleY = 0;
    int32_t mouseX = 0, mouseY = 0;
    float backdropAngle = 0;
    int32_t introPage = 0;
    int32_t nextBulletSlot = 0;
    float orbitAngle[4] = {}, orbitX[4] = {}, orbitY[4] = {};
    // The result picture's angle. Every stage now starts with it at 0 (play_state.h); a run
    // recorded while it carried over from the stage before holds the value it had.
    float resultAngle = 0;
    int32_t keyHold[256] = {};  // KeyHold as play was entered
};

struct RunOutcome {
    bool cleared = false;  // left play through the clear picture
    int32_t score = 0;     // blocks destroyed in the stage
    int32_t frames = 0;    // play passes run
    uint64_t finalDigest = 0;
    int32_t result = 0;  // the clear's stage result (StageResult::total); 0 without a clear
};

struct Replay {
    std::string gameVersion = kGameVersion;
    int32_t stageCheckSum = 0;  // ComputeCheckSum of the stage as play was entered
    uint64_t stageDigest = 0;   // every byte of the stage record as play was entered
    PlaySource source;
    RunStart start;
    RunOutcome outcome;
    int32_t digestInterval = kDigestInterval;
    std::vector<uint64_t> digests;  // after frames interval, 2 x interval, ...
    std::vector<uint8_t> input;     // the snapshots, encoded (docs/replay-format.md)
    // The game speed the run was played at, in percent (settings.h); a playback in the window
    // runs at it. Files from before speeds were chosen hold 0 there and read as 100.
    int32_t speed = 100;
    // The file's format: 1 has no pad stick, 2 adds it, 3 adds the stage result. Written as 3.
    uint16_t format = 3;
};

// ---- the file ----

// The whole file. Fails (with a reason) only for a run too long to store.
bool EncodeReplay(const Replay& replay, std::vector<uint8_t>* bytes, std::string* why);
// Parses and checks a whole file: every count against the bytes present, every frame of the
// input decoded once. A damaged file gives false and a one-line reason, never a crash.
bool DecodeReplay(const std::vector<uint8_t>& bytes, Replay* replay, std::string* why);
// Reads a replay file (a host path) with a bounded read, then DecodeReplay.
bool ReadReplayFile(const std::string& hostPath, Replay* replay, std::string* why);
// The one place a replay reaches the disk: the kit's atomic writer (game path).
bool WriteReplayFile(const std::string& gamePath, const Replay& replay, std::string* why);
// Whether the replay was recorded by this version on `record`; a one-line reason when not.
bool ReplayFitsStage(const Replay& replay, const StageRecord& record, std::string* why);
// The one-line report of a playback that went another way than its recording.
std::string ReplayDiffersText(int32_t frame);

// ---- the play state's digest ----

// A 64-bit digest of everything that decides how the stage goes on: paddle, balls, blocks,
// triggers, view and glide, bullets, damage, bomb, stage end and the stage's counters.
uint64_t PlayStateDigest();
// The digest of a stage record's bytes.
uint64_t StageRecordDigest(const StageRecord& record);

// ---- recording (every run of a stage is recorded) ----

// The run being recorded, or the last one finished. Lives for the whole program.
struct RecorderState {
    Replay run;
    bool recording = false;  // a run is going on and being recorded
    bool finished = false;   // `run` is whole: play handed over, or the run was cut
    bool clearSeen = false;  // the run reached the clear picture
    InputSnapshot previous;  // the last recorded snapshot, for the encoding
    int32_t pendingRepeat = 0;
};
extern RecorderState recorder;

// Called by EnterPlay once it has seeded the play stream: starts recording the new run.
void StartRecording(const PlaySource& source, uint32_t seed);
// Called by the shell after every pass that ran the play scene, with the pass's snapshot.
// Returns true on the pass in which the run ended (play handed over).
bool RecordPlayPass(const InputSnapshot& input);
// Ends a run cut short (the program ends while playing). False when none was being recorded.
bool CutRecording();
// Where the best run of the stage with this digest is kept: "best-DIGEST.mtvr" in Replays,
// beside the last runs and, in the player's folder, beside records.dat (a host path).
std::string BestRunPath(uint64_t stageDigest);
// Writes the last finished run as its stage's best run (atomically, over the one before);
// false for a run that was no clear or when it cannot be written.
bool KeepBestRun();
// Writes the last finished run of a built-in stage to "Replays\KAAS.mtvr" beside System, or to
// Replays in the player's folder when there is one (kit/folders.h).
// False (and the game goes on) for a stage file or when it cannot be written.
bool KeepLastRun();

// ---- playback ----

// Walks the decoded frames of a replay, one snapshot a pass.
struct ReplayCursor {
    size_t at = 0;           // next byte of the input
    int32_t repeatLeft = 0;  // frames still to repeat the current snapshot
    int32_t frame = 0;       // frames handed out
    InputSnapshot current;
};
// Puts the cursor before the first frame.
void StartCursor(const Replay& replay, ReplayCursor* cursor);
// The next frame's snapshot; false after the last (or on input DecodeReplay would refuse).
bool NextFrame(const Replay& replay, ReplayCursor* cursor, InputSnapshot* out);
// After EnterPlay: puts back what the recorded run carried in (seed, steering, KeyHold, ...)
// and records the playback as the same run.
void ApplyRunStart(const Replay& replay);

// ---- watching a recorded run in the window ----

// The run being watched: each pass takes its input from the recording instead of the player.
struct WatchState {
    bool active = false;
    Replay replay;
    ReplayCursor cursor;
};
extern WatchState watch;
// After EnterPlay: the recorded run is played from here on (ApplyRunStart, the cursor before its
// first frame). A watched run is no part of the player's records or progress.
void StartWatching(const Replay& replay);
// The snapshot for the next watched pass; false once the recording has no more.
bool NextWatchedFrame(InputSnapshot* out);
// After a watched pass: the frame at which play differs from the recording, or -1. Compares the
// play-state digest at the recording's digest frames, and a run that leaves play at another
// frame than the recording did.
int32_t WatchedPassDiffers();
// After the last pass of a playback (the recorder has finished the run it made of it): the frame
// at which its outcome differs from the recorded one, or -1.
int32_t WatchedOutcomeDiffers(const RunOutcome& played);
void StopWatching();
