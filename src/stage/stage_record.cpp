// The stage record: block classes, neighbour flags, the check sum, reset, stage file reads and
// saves, and the stage file choosers.
// SPDX-License-Identifier: MIT
#include "stage/stage_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "kit/kit.h"

StageRecord stage;
StageDialogState stageDialog;

// ---- trigger kinds and clear rules ----

namespace {

// One row a kind or rule: adding one is a row here and its behaviour in play.
struct RuleWords {
    int32_t value;
    const char* word;     // the stage text's and the tools' name
    const char* meaning;  // for people
};

constexpr RuleWords kTriggerKindWords[] = {
    {kTriggerView, "view", "in view while no bullet block is in view"},
    {kTriggerTouch, "touch", "a ball touches it"},
    {kTriggerAfter, "after", "a ball touches it right after a given trigger fired"},
    {kTriggerTouchCount, "count", "the touch after a number of counted touches"},
};
static_assert(sizeof kTriggerKindWords / sizeof kTriggerKindWords[0] ==
              size_t(kTriggerKindLast - kTriggerKindFirst + 1));

constexpr RuleWords kClearRuleWords[] = {
    {kClearAll, "all", "every bullet and special block destroyed"},
    {kClearBullets, "bullets", "every bullet block destroyed"},
    {kClearCount, "count", "a number of destroyed blocks"},
};
static_assert(sizeof kClearRuleWords / sizeof kClearRuleWords[0] == size_t(kClearRuleLast + 1));

template <size_t N>
const RuleWords* FindRule(const RuleWords (&table)[N], int32_t value) {
    for (const RuleWords& row : table)
        if (row.value == value) return &row;
    return nullptr;
}

}  // namespace

const char* TriggerKindWord(int32_t kind) {
    const RuleWords* row = FindRule(kTriggerKindWords, kind);
    return row ? row->word : nullptr;
}

const char* ClearRuleWord(int32_t rule) {
    const RuleWords* row = FindRule(kClearRuleWords, rule);
    return row ? row->word : nullptr;
}

const char* ClearRuleMeaning(int32_t rule) {
    const RuleWords* row = FindRule(kClearRuleWords, rule);
    return row ? row->meaning : nullptr;
}

// ---- neighbour flags ----

bool AreNeighbours(float xi, float yi, float xj, float yj, int flag) {
    double a, b;  // a: the axis that must match exactly is the other one
    switch (flag) {
        case 0:  // right
            if (!(yj == yi)) return false;
            a = xi, b = xj;
            return a + 1 <= b && b <= a + 31;
        case 1:  // left
            if (!(yj == yi)) return false;
            a = xi, b = xj;
            return a - 31 <= b && b <= a - 1;
        case 2:  // below
            if (!(xj == xi)) return false;
            a = yi, b = yj;
            return a + 1 <= b && b <= a + 31;
        case 3:  // above
            if (!(xj == xi)) return false;
            a = yi, b = yj;
            return a - 31 <= b && b <= a - 1;
    }
    return false;
}

namespace {

// One used slot by its position on the shared axis (the one compared exactly) and the other.
struct LineItem {
    float line;
    double along;
    int slot;
};

// Sets `before` and `after` flags for the slots of one row or column, sorted by `along`.
// A flag is set when some other slot lies 1 to 31 pixels before or after along the line.
void FlagLine(StageRecord* record, const LineItem* items, size_t n, int beforeFlag, int afterFlag) {
    auto lower = [&](double v) {
        return size_t(std::lower_bound(items, items + n, v,
                                       [](const LineItem& it, double x) { return it.along < x; }) -
                      items);
    };
    for (size_t k = 0; k < n; ++k) {
        const LineItem& me = items[k];
        for (size_t m = lower(me.along + 1); m < n && items[m].along <= me.along + 31; ++m)
            if (items[m].slot != me.slot) {
                record->blockNeighbours[me.slot][afterFlag] = 1;
                break;
            }
        for (size_t m = lower(me.along - 31); m < n && items[m].along <= me.along - 1; ++m)
            if (items[m].slot != me.slot) {
                record->blockNeighbours[me.slot][beforeFlag] = 1;
                break;
            }
    }
}

// Groups used slots by the exact value of one axis and flags neighbours along the other.
void FlagAxis(StageRecord* record, bool rows) {
    const StageRecord& r = *record;
    std::vector<LineItem> items;
    items.reserve(kBlockSlots);
    for (int i = 0; i < kBlockSlots; ++i) {
        if (r.blockUsed[i] != 1) continue;
        float line = rows ? r.blockY[i] : r.blockX[i];
        float along = rows ? r.blockX[i] : r.blockY[i];
        // NaN equals nothing, so such a block neither has nor gives neighbours on this axis.
        if (std::isnan(line) || std::isnan(along)) continue;
        if (line == 0) line = 0;  // -0 and +0 are the same row
        items.push_back({line, double(along), i});
    }
    std::sort(items.begin(), items.end(), [](const LineItem& a, const LineItem& b) {
        if (a.line != b.line) return a.line < b.line;
        if (a.along != b.along) return a.along < b.along;
        return a.slot < b.slot;
    });
    size_t start = 0;
    while (start < items.size()) {
        size_t end = start + 1;
        while (end < items.size() && items[end].line == items[start].line) ++end;
        if (rows)
            FlagLine(record, items.data() + start, end - start, 1, 0);
        else
            FlagLine(record, items.data() + start, end - start, 3, 2);
        start = end;
    }
}

}  // namespace

// Equal to testing every ordered pair of used slots with AreNeighbours (a slot is never its own
// neighbour), but sorted by row and column so that a full stage saves at once.
void ComputeNeighbours(StageRecord* record) {
    std::memset(record->blockNeighbours, 0, sizeof record->blockNeighbours);
    FlagAxis(record, true);
    FlagAxis(record, false);
}

// ---- check sum ----

int32_t ComputeCheckSum(const StageRecord& record) {
    // Unsigned arithmetic wraps like the signed 32-bit total is meant to, without overflow.
    uint32_t total = 0;
    for (int i = 0; i < kBlockSlots; ++i) {
        total += uint32_t(record.blockNeighbours[i][0]);
        total += uint32_t(record.blockType[i]);
        total += uint32_t(CheckSumIndexTerm(i));
    }
    // C++ remainders take the sign of the dividend, as the check sum wants.
    return int32_t(total) % kCheckSumModulus;
}

// A record whose bytes are all zero stores the check sum 0, so its computed sum must not be 0.
static_assert(EmptyRecordCheckSum() != 0, "an all-zero stage record would pass its check");

void SealStageRecord(StageRecord* record) {
    ComputeNeighbours(record);
    record->checkSum = ComputeCheckSum(*record);
}

// ---- reset ----

void ResetStageRecord(StageRecord* record) {
    StageRecord& r = *record;
    std::memset(r.blockUsed, 0, sizeof r.blockUsed);
    std::memset(r.blockType, 0, sizeof r.blockType);
    std::memset(r.blockX, 0, sizeof r.blockX);
    std::memset(r.blockY, 0, sizeof r.blockY);
    std::memset(r.triggerKind, 0, sizeof r.triggerKind);
    std::memset(r.triggerValue, 0, sizeof r.triggerValue);
    std::memset(r.triggerScrollX, 0, sizeof r.triggerScrollX);
    std::memset(r.triggerScrollY, 0, sizeof r.triggerScrollY);
    std::memset(r.triggerX, 0, sizeof r.triggerX);
    std::memset(r.triggerY, 0, sizeof r.triggerY);
    std::memset(r.triggerRepeat, 0, sizeof r.triggerRepeat);
    r.clearRule = kClearAll;
    r.clearTarget = 0;
    r.scrollSpeedMax = kDefaultScrollSpeedMax;
    r.lives = kDefaultLives;
    r.bombs = kDefaultBombs;
    r.ballStock = kDefaultBallStock;
}

// ---- stage files ----

long ReadStageFile(const std::string& hostPath, StageRecord* record) {
    // Never more than a record: a longer file is read up to the record's size, and a folder,
    // FIFO or device is refused without waiting on it.
    HostFile file;
    if (!ReadHostFile(hostPath, sizeof(StageRecord), &file)) return -1;
    if (!file.bytes.empty()) std::memcpy(record, file.bytes.data(), file.bytes.size());
    return long(file.bytes.size());
}

StageLoad CheckStageBytes(const std::string& bytes, int32_t* stored, int32_t* computed) {
    if (bytes.size() != sizeof(StageRecord)) return StageLoad::WrongSize;
    // On the heap: a record is too large for the stack of every caller.
    std::unique_ptr<StageRecord> record(new StageRecord);
    std::memcpy(record.get(), bytes.data(), sizeof(StageRecord));
    const int32_t storedSum = record->checkSum, computedSum = ComputeCheckSum(*record);
    if (stored) *stored = storedSum;
    if (computed) *computed = computedSum;
    return storedSum == computedSum ? StageLoad::Loaded : StageLoad::BadCheckSum;
}

StageLoad LoadStageFile(const std::string& hostPath, StageRecord* record) {
    // Read one byte past a record, so that a longer file shows as the wrong size.
    HostFile file;
    if (!ReadHostFile(hostPath, sizeof(StageRecord) + 1, &file)) return StageLoad::Unreadable;
    const std::string bytes(file.bytes.begin(), file.bytes.end());
    const StageLoad result = CheckStageBytes(bytes);
    if (result == StageLoad::Loaded) std::memcpy(record, bytes.data(), sizeof(StageRecord));
    return result;
}

const char* StageLoadProblem(StageLoad result) {
    switch (result) {
        case StageLoad::Loaded:
            return "";
        case StageLoad::Unreadable:
            return "the stage file cannot be opened";
        case StageLoad::WrongSize:
            return "the file is not a stage file (wrong size)";
        case StageLoad::BadCheckSum:
            return "the stage file fails its check (damaged or changed outside the editor)";
    }
    return "";
}

bool WriteStageFile(const std::string& hostPath, const StageRecord& record) {
    return WriteBytesAtomic(hostPath, &record, sizeof record);
}

// ---- the stage file choosers ----

namespace {

const char kStageFilterLabel[] = "ミルトヴァンファイル {*.mtvn}";
const char kAllFilterLabel[] = "すべてのファイル {*.*}";
const char kStageExtension[] = "mtvn";

}  // namespace

int ChooseStageFile(ChooserMode mode, std::string* path) {
    const bool saving = mode == ChooserMode::Save;
    std::vector<FileFilter> filters = {{kStageFilterLabel, "*.mtvn"}};
    if (!saving) filters.push_back({kAllFilterLabel, "*.*"});
    int index = std::clamp(stageDialog.filterIndex, 0, int(filters.size()) - 1);
    std::string chosen = stageDialog.path;
    int result = ChooseFile(mode, filters, &index, kStageExtension, &chosen);
    // The save chooser shows one filter only; it must not forget the open choosers' choice.
    if (filters.size() > 1 && index >= 0 && index < int(filters.size()))
        stageDialog.filterIndex = index;
    if (result != 1 || chosen.empty()) return 0;
    // The chooser adds the extension to a saved name without one; a path typed some other
    // way gets it here all the same.
    if (saving) {
        size_t slash = chosen.rfind('/');
        std::string name = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
        if (name.find('.') == std::string::npos) chosen += std::string(".") + kStageExtension;
    }
    stageDialog.path = chosen;
    if (path) *path = chosen;
    return 1;
}

int StageFileDialog(ChooserMode mode, StageRecord* record) {
    std::string path;
    if (ChooseStageFile(mode, &path) != 1) return 0;
    if (mode == ChooserMode::Save) return WriteStageFile(path, *record) ? 1 : -1;
    return LoadStageFile(path, record) == StageLoad::Loaded ? 1 : -1;
}
