// The player's records of every stage played, kept by the stage's content in records.dat beside
// the save record: best result, best time, clears, attempts, lives lost, the date of the best.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/stage_result.h"

// What a clear earns against the stage's par time.
enum Medal : int32_t {
    kMedalNone = 0,
    kMedalBronze = 1,  // a clear
    kMedalSilver = 2,  // under par
    kMedalGold = 3,    // under par without losing a life
};

#pragma pack(push, 1)
// One stage's records; the file holds them one after another behind its header.
struct StageBest {
    uint64_t stageDigest;  // StageRecordDigest of the stage as it was entered
    int32_t bestResult;    // the best clear's total; 0 before the first clear
    int32_t bestFrames;    // the fastest clear in frames; 0 before the first clear
    int32_t clears;
    int32_t attempts;  // runs that ended in a clear or a game over
    int32_t livesLost;
    int32_t bestDate;   // YYYYMMDD (local time) the best result was set
    int32_t bestMedal;  // Medal, the best any clear earned
};
struct RecordsHeader {
    char magic[4];  // "MTRC"
    uint16_t version;
    uint16_t entrySize;  // sizeof(StageBest) of the version that wrote it
    uint32_t count;
};
#pragma pack(pop)

static_assert(offsetof(StageBest, stageDigest) == 0);
static_assert(offsetof(StageBest, bestResult) == 8);
static_assert(offsetof(StageBest, bestFrames) == 12);
static_assert(offsetof(StageBest, clears) == 16);
static_assert(offsetof(StageBest, attempts) == 20);
static_assert(offsetof(StageBest, livesLost) == 24);
static_assert(offsetof(StageBest, bestDate) == 28);
static_assert(offsetof(StageBest, bestMedal) == 32);
static_assert(sizeof(StageBest) == 36);
static_assert(sizeof(RecordsHeader) == 12);

constexpr uint16_t kRecordsVersion = 1;
// More stages than anyone plays; a header that claims more is damaged.
constexpr uint32_t kMostRecordedStages = 100000;

// How a run ended, as the records take it.
struct RunEnd {
    bool cleared = false;
    bool testPlay = false;  // the editor's test play: no part of the player's records
    bool watched = false;   // a recorded run played back: shown, never counted
    int32_t frames = 0;     // StageTally::frames
    int32_t result = 0;     // StageResult::total
    int32_t livesLost = 0;
    int32_t medal = kMedalNone;
    int32_t date = 0;  // YYYYMMDD
};

// What a run changed in a stage's records.
struct RecordsNews {
    bool counted = false;    // the run went into the records
    bool newResult = false;  // a better result than any before (the first clear is one)
    bool newTime = false;    // a faster clear than any before (the first clear is one)
};

// The last run's result and what it did to the records, for the results screen.
struct LastRun {
    bool valid = false;
    StageTally tally;
    StageResult result;
    int32_t livesLost = 0;
    int32_t bombsUsed = 0;
    int32_t medal = kMedalNone;
    int32_t speed = 100;  // the game speed in percent; a slower run's records are kept apart
    RecordsNews news;
};

struct RecordsState {
    std::vector<StageBest> stages;
    // Only the game itself keeps the records on disk; tests, tools and played-back runs change
    // them in memory at most.
    bool keepOnDisk = false;
    // The name a damaged records file was put aside under, until the player has been told.
    std::string setAsideAs;
    // A damaged file that could not be put aside: it stays, and nothing is written over it.
    bool fileRefused = false;
    LastRun last;
};
extern RecordsState records;

// Applies one run's end to `stages` (adding the stage when it is new) and says what it changed.
RecordsNews ApplyRunEnd(std::vector<StageBest>* stages, uint64_t stageDigest, const RunEnd& run);
// The key a stage's records are kept under: its digest at the full game speed, and for a run
// at a slower speed a key of its own made from the digest and that speed, so that such runs
// keep records apart from the full-speed ones (and from each other).
uint64_t RecordsKey(uint64_t stageDigest, int32_t speedPercent);
// The records of a stage; nullptr when it was never played.
const StageBest* FindStageBest(const std::vector<StageBest>& stages, uint64_t stageDigest);

// The file's bytes and back. Decoding refuses anything but a whole file of a version this game
// reads (false, with the reason in `why`); it never reads past `size`.
std::vector<uint8_t> EncodeRecords(const std::vector<StageBest>& stages);
bool DecodeRecords(const uint8_t* bytes, size_t size, std::vector<StageBest>* stages,
                   std::string* why);

std::string RecordsPath();
// Reads the records file into `records`. A file that cannot be decoded is renamed aside
// (records.dat.damaged, .damaged-2, ...), the records start empty and `setAsideAs` is set.
void LoadRecords();

// What the player files read at start-up (the records, the packs' progress) do with a damaged
// file: it is put aside (its new name in *setAsideAs), or, when it cannot be moved, left as it
// is with *refused set so that nothing is written over it (*setAsideAs is then its own path).
// One line on the error output says which: `afresh` what starts empty, `notSaved` the same
// when it is not saved either.
void SetDamagedFileAside(const std::string& path, const std::string& why, const char* afresh,
                         const char* notSaved, std::string* setAsideAs, bool* refused);
// Writes the records atomically; false when it cannot (the old file stays).
bool SaveRecords();
// A run has ended: the records take it, `records.last` holds it for the results screen, and
// the file is written at once when the game keeps it.
void RecordRunEnd(uint64_t stageDigest, const RunEnd& run, const LastRun& last);
// Today as YYYYMMDD in local time.
int32_t TodayYmd();
