// The records file and the rules by which a run's end changes a stage's records.
// SPDX-License-Identifier: MIT
#include "base/records.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "kit/folders.h"
#include "kit/host_files.h"

// The single records state. LoadRecords fills its stages, RecordRunEnd changes them and sets
// `last`, and SaveRecords writes them.
RecordsState records;

namespace {

constexpr char kRecordsMagic[4] = {'M', 'T', 'R', 'C'};

// Saturates instead of wrapping: the sum is taken in 64 bits, so INT32_MAX + 1 stays INT32_MAX
// rather than going negative, which DecodeRecords would refuse. It clamps only upward, so callers
// add non-negative amounts.
int32_t Added(int32_t a, int32_t b) {
    const int64_t sum = int64_t(a) + int64_t(b);
    return sum > INT32_MAX ? INT32_MAX : int32_t(sum);
}

bool Fail(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

}  // namespace

uint64_t RecordsKey(uint64_t stageDigest, int32_t speedPercent) {
    // Every speed of 100 or more shares the plain digest, so 100 and 150 percent keep one set of
    // records.
    if (speedPercent >= 100) return stageDigest;
    // Mixed well enough that no full-speed digest meets it by chance.
    uint64_t h = stageDigest ^ (0x9E3779B97F4A7C15ull * uint64_t(uint32_t(speedPercent)));
    // The shifts and the multiply spread the speed's bits over the whole key, so that nearby
    // speeds such as 50 and 51 do not give nearby keys.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
}

// The pointer points into the vector and is invalid after any push_back to it.
const StageBest* FindStageBest(const std::vector<StageBest>& stages, uint64_t stageDigest) {
    for (const StageBest& s : stages)
        if (s.stageDigest == stageDigest) return &s;
    return nullptr;
}

RecordsNews ApplyRunEnd(std::vector<StageBest>* stages, uint64_t stageDigest, const RunEnd& run) {
    RecordsNews news;
    // Test plays and watched runs change nothing and leave counted false, so RecordRunEnd does not
    // save.
    if (run.testPlay || run.watched) return news;
    StageBest* best = const_cast<StageBest*>(FindStageBest(*stages, stageDigest));
    if (!best) {
        StageBest fresh{};
        fresh.stageDigest = stageDigest;
        stages->push_back(fresh);
        // push_back may reallocate, so the pointer is taken from back() after the push.
        best = &stages->back();
    }
    news.counted = true;
    // Every counted run adds an attempt, cleared or not. Negative lives lost below count as zero.
    best->attempts = Added(best->attempts, 1);
    best->livesLost = Added(best->livesLost, run.livesLost > 0 ? run.livesLost : 0);
    if (!run.cleared) return news;
    // Taken before clears rises. The first clear must replace the stored zeros: with bestFrames at
    // 0, no real time would ever be smaller.
    const bool firstClear = best->clears == 0;
    best->clears = Added(best->clears, 1);
    // Only a better figure is news: an equal one leaves the best, and its date, as they were.
    if (firstClear || run.result > best->bestResult) {
        best->bestResult = run.result;
        best->bestDate = run.date;
        news.newResult = true;
    }
    // After a first clear in 3600 frames, a clear in 3400 sets newTime, while a second clear in
    // 3600 does not.
    if (firstClear || run.frames < best->bestFrames) {
        best->bestFrames = run.frames;
        news.newTime = true;
    }
    // The best medal only rises and raises no news flag.
    if (run.medal > best->bestMedal) best->bestMedal = run.medal;
    return news;
}

std::vector<uint8_t> EncodeRecords(const std::vector<StageBest>& stages) {
    RecordsHeader h{};
    std::memcpy(h.magic, kRecordsMagic, sizeof h.magic);
    h.version = kRecordsVersion;
    h.entrySize = sizeof(StageBest);
    h.count = uint32_t(stages.size());
    std::vector<uint8_t> bytes(sizeof h + stages.size() * sizeof(StageBest));
    std::memcpy(bytes.data(), &h, sizeof h);
    if (!stages.empty())
        std::memcpy(bytes.data() + sizeof h, stages.data(), stages.size() * sizeof(StageBest));
    return bytes;
}

bool DecodeRecords(const uint8_t* bytes, size_t size, std::vector<StageBest>* stages,
                   std::string* why) {
    RecordsHeader h;
    if (size < sizeof h) return Fail(why, "shorter than its header");
    std::memcpy(&h, bytes, sizeof h);
    if (std::memcmp(h.magic, kRecordsMagic, sizeof h.magic) != 0)
        return Fail(why, "not a records file");
    if (h.version != kRecordsVersion || h.entrySize != sizeof(StageBest))
        return Fail(why, "a version of the records this game does not read");
    if (h.count > kMostRecordedStages) return Fail(why, "more stages than a records file holds");
    if (size != sizeof h + size_t(h.count) * sizeof(StageBest))
        return Fail(why, "its size does not match its count of stages");
    std::vector<StageBest> read(h.count);
    if (h.count) std::memcpy(read.data(), bytes + sizeof h, read.size() * sizeof(StageBest));
    // Checked after the layout checks: counts, frames and the medal's range. bestResult and
    // bestDate are taken as they are.
    for (const StageBest& s : read)
        if (s.clears < 0 || s.attempts < 0 || s.livesLost < 0 || s.bestFrames < 0 ||
            s.bestMedal < kMedalNone || s.bestMedal > kMedalGold)
            return Fail(why, "a stage's records are out of range");
    *stages = std::move(read);
    return true;
}

std::string RecordsPath() { return PlayerFilePath("System\\records.dat", "records.dat"); }

void LoadRecords() {
    records.stages.clear();
    const std::string path = RecordsPath();
    HostFile file;
    const size_t limit = sizeof(RecordsHeader) + size_t(kMostRecordedStages) * sizeof(StageBest);
    if (!ReadHostFile(path, limit + 1, &file)) {
        // Nothing there is the first run; something that is no file stays as it is.
        return;
    }
    std::string why;
    if (DecodeRecords(file.bytes.data(), file.bytes.size(), &records.stages, &why)) return;
    records.stages.clear();
    SetDamagedFileAside(path, why, "the records start afresh",
                        "the records start afresh and are not saved", &records.setAsideAs,
                        &records.fileRefused);
}

// PutFileAside returns an empty name when the move failed.
void SetDamagedFileAside(const std::string& path, const std::string& why, const char* afresh,
                         const char* notSaved, std::string* setAsideAs, bool* refused) {
    const std::string aside = PutFileAside(path);
    if (!aside.empty()) {
        *setAsideAs = aside;
        std::fprintf(stderr, "miltvan: %s: %s; kept as %s, %s\n", path.c_str(), why.c_str(),
                     aside.c_str(), afresh);
    } else {
        // It could not be moved: it is left as it is and this run's file is not written over it.
        *setAsideAs = path;
        *refused = true;
        std::fprintf(stderr, "miltvan: %s: %s; %s\n", path.c_str(), why.c_str(), notSaved);
    }
}

bool SaveRecords() {
    // A refused file is never overwritten, and no write is tried.
    if (records.fileRefused) return false;
    const std::vector<uint8_t> bytes = EncodeRecords(records.stages);
    return MakePlayerFolder() && WriteBytesAtomic(RecordsPath(), bytes.data(), bytes.size());
}

void RecordRunEnd(uint64_t stageDigest, const RunEnd& run, const LastRun& last) {
    // The caller's summary is stored whole, and then its news and validity are set here.
    records.last = last;
    records.last.news = ApplyRunEnd(&records.stages, stageDigest, run);
    // A watched clear is still valid for the results screen, though ApplyRunEnd did not count it.
    records.last.valid = run.cleared && !run.testPlay;
    // Only a counted run is saved, and the save's result is ignored.
    if (records.last.news.counted && records.keepOnDisk) SaveRecords();
}

int32_t TodayYmd() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r is the reentrant POSIX form. On failure the date is 0.
    if (!localtime_r(&now, &local)) return 0;
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets. Year Y, month index m and day
    // d give Y × 10000 + (m + 1) × 100 + d.
    return int32_t((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday);
}
