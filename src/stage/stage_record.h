// The stage record (the byte image of a stage file), block classes, check sum and dialogs.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/host_files.h"
#include "kit/kit.h"
#include "stage/block_catalogue.h"

constexpr int kBlockSlots = 4096;
constexpr int kTriggerSlots = 256;
constexpr int kBlockTypes = 200;
constexpr long kStageFileSize = 77124;

#pragma pack(push, 1)
struct StageRecord {
    uint8_t blockUsed[kBlockSlots];
    int32_t blockType[kBlockSlots];
    int32_t checkSum;
    float blockX[kBlockSlots];
    float blockY[kBlockSlots];
    int32_t triggerKind[kTriggerSlots];
    int32_t triggerValue[kTriggerSlots];
    int32_t triggerScrollX[kTriggerSlots];
    int32_t triggerScrollY[kTriggerSlots];
    float triggerX[kTriggerSlots];
    float triggerY[kTriggerSlots];
    uint8_t triggerRepeat[kTriggerSlots];
    uint8_t blockNeighbours[kBlockSlots][4];  // right, left, below, above
    int32_t triggerHits[kTriggerSlots];
    int32_t clearRule;
    int32_t clearTarget;
    uint8_t reserved[40];
    int32_t scrollSpeedMax;
    int32_t lives;
    int32_t bombs;
    int32_t ballStock;
};
#pragma pack(pop)

static_assert(offsetof(StageRecord, blockUsed) == 0);
static_assert(offsetof(StageRecord, blockType) == 4096);
static_assert(offsetof(StageRecord, checkSum) == 20480);
static_assert(offsetof(StageRecord, blockX) == 20484);
static_assert(offsetof(StageRecord, blockY) == 36868);
static_assert(offsetof(StageRecord, triggerKind) == 53252);
static_assert(offsetof(StageRecord, triggerValue) == 54276);
static_assert(offsetof(StageRecord, triggerScrollX) == 55300);
static_assert(offsetof(StageRecord, triggerScrollY) == 56324);
static_assert(offsetof(StageRecord, triggerX) == 57348);
static_assert(offsetof(StageRecord, triggerY) == 58372);
static_assert(offsetof(StageRecord, triggerRepeat) == 59396);
static_assert(offsetof(StageRecord, blockNeighbours) == 59652);
static_assert(offsetof(StageRecord, triggerHits) == 76036);
static_assert(offsetof(StageRecord, clearRule) == 77060);
static_assert(offsetof(StageRecord, clearTarget) == 77064);
static_assert(offsetof(StageRecord, reserved) == 77068);
static_assert(offsetof(StageRecord, scrollSpeedMax) == 77108);
static_assert(offsetof(StageRecord, lives) == 77112);
static_assert(offsetof(StageRecord, bombs) == 77116);
static_assert(offsetof(StageRecord, ballStock) == 77120);
static_assert(sizeof(StageRecord) == kStageFileSize);

// The stage record of the run that the game's scenes share: the stage in play or in the editor.
// Everything below takes the record it works on.
extern StageRecord stage;

// Scroll trigger kinds as `triggerKind` stores them. A one-shot trigger that fired holds the
// negated kind (a view trigger goes back to free), so a spent one never fires again.
enum TriggerKind : int32_t {
    kTriggerFree = 0,
    kTriggerView = 1,        // in view while no bullet block is drawn in view
    kTriggerTouch = 2,       // a ball touches it
    kTriggerAfter = 3,       // a ball touches it right after trigger `triggerValue` fired
    kTriggerTouchCount = 4,  // the touch after `triggerValue` counted touches
};
constexpr int32_t kTriggerKindFirst = kTriggerView;
constexpr int32_t kTriggerKindLast = kTriggerTouchCount;

constexpr bool IsLiveTrigger(int32_t kind) {
    return kind >= kTriggerKindFirst && kind <= kTriggerKindLast;
}
// Ball triggers fire on a touch; the view trigger on what is in view.
constexpr bool IsTouchTrigger(int32_t kind) {
    return kind > kTriggerView && kind <= kTriggerKindLast;
}
// The word the stage text and the tools use for a live kind; nullptr for any other value.
const char* TriggerKindWord(int32_t kind);

// How a stage is cleared, as `clearRule` stores it.
enum ClearRule : int32_t {
    kClearAll = 0,      // no bullet block and no special block remains
    kClearBullets = 1,  // no bullet block remains
    kClearCount = 2,    // `clearTarget` blocks destroyed
};
constexpr int32_t kClearRuleLast = kClearCount;

constexpr bool IsKnownClearRule(int32_t rule) {
    return rule >= kClearAll && rule <= kClearRuleLast;
}
// The word the stage text and the tools use for a known rule, and a line for people; nullptr for
// any other value.
const char* ClearRuleWord(int32_t rule);
const char* ClearRuleMeaning(int32_t rule);

// Start values of an empty stage.
constexpr int32_t kDefaultScrollSpeedMax = 8;
constexpr int32_t kDefaultLives = 5;
constexpr int32_t kDefaultBombs = 3;
constexpr int32_t kDefaultBallStock = 10;

// The stage check sum: for every slot i, used or free, the total adds the right-neighbour flag,
// blockType and the index term kCheckSumIndexFactor * i + kCheckSumIndexBase, wrapping as a
// signed 32-bit value; the check sum is the total's remainder by kCheckSumModulus, with the
// sign of the total. Stage files made with other constants fail the check.
constexpr int32_t kCheckSumIndexFactor = 37;
constexpr int32_t kCheckSumIndexBase = 11;
constexpr int32_t kCheckSumModulus = 99991;

constexpr int32_t CheckSumIndexTerm(int slot) {
    return kCheckSumIndexFactor * slot + kCheckSumIndexBase;
}

// The check sum of a record whose slots all hold type 0 and no flags (an empty or all-zero one).
constexpr int32_t EmptyRecordCheckSum() {
    uint32_t total = 0;
    for (int i = 0; i < kBlockSlots; ++i) total += uint32_t(CheckSumIndexTerm(i));
    return int32_t(total) % kCheckSumModulus;
}

// Recomputes all 4096 x 4 neighbour flags of `record` from its used blocks' positions.
void ComputeNeighbours(StageRecord* record);
// True when a block at (xj, yj) sets flag `flag` (0 right, 1 left, 2 below, 3 above) of a block
// at (xi, yi): the other axis equal exactly, 1 to 31 pixels away along this one.
bool AreNeighbours(float xi, float yi, float xj, float yj, int flag);
int32_t ComputeCheckSum(const StageRecord& record);
// What the editor's save does before the record is written: the neighbour flags, then the check
// sum over them.
void SealStageRecord(StageRecord* record);
// Makes `record` an empty stage with the default start values; the check sum, the neighbour
// flags, the trigger hits and the reserved bytes stay as they were.
void ResetStageRecord(StageRecord* record);

// The unchecked read beneath LoadStageFile, kept for the built-in stages (which get no check):
// the bytes present replace the start of `record`. Returns the number of bytes read, -1 when the
// file does not open or is not a regular file (a folder, FIFO or device).
long ReadStageFile(const std::string& hostPath, StageRecord* record);
// How loading a chosen stage file went.
enum class StageLoad {
    Loaded,       // exactly a record, check sum right: now in the record
    Unreadable,   // missing, not a regular file, or not readable
    WrongSize,    // not exactly kStageFileSize bytes (an empty or short file too)
    BadCheckSum,  // the stored check sum does not hold
};
// Whether these bytes are a stage file the game opens: exactly a record, with a check sum that
// holds (Loaded). `stored` and `computed` get the two sums when the size is right.
StageLoad CheckStageBytes(const std::string& bytes, int32_t* stored = nullptr,
                          int32_t* computed = nullptr);
// The one way a chosen stage file becomes a stage (title menu, editor, playtest, tools): only a
// whole record whose check sum holds is taken into `record`; on any other result it is left as it
// was.
StageLoad LoadStageFile(const std::string& hostPath, StageRecord* record);
// One line for people, saying why a load did not take the file; empty for Loaded.
const char* StageLoadProblem(StageLoad result);
// Atomic whole-record write (WriteBytesAtomic). False when the file cannot be written.
bool WriteStageFile(const std::string& hostPath, const StageRecord& record);

// The settings shared by every stage file chooser of the run: the last chosen path (proposed
// again) and the filter the user last picked in an open chooser.
struct StageDialogState {
    std::string path;
    int filterIndex = 0;
};
extern StageDialogState stageDialog;

// Save: the save chooser, then `record` written; Open: the open chooser, then LoadStageFile into
// `record`. Returns 1 when a file was chosen (and loaded or written), 0 when the chooser was
// cancelled, -1 when the chosen file could not be loaded or written.
int StageFileDialog(ChooserMode mode, StageRecord* record);
// The chooser alone with the shared settings; 1 and the chosen path, or 0 on cancel.
int ChooseStageFile(ChooserMode mode, std::string* path);
