// The player's progress in stage packs, kept apart from the campaign's save record: which stage
// of which pack has been cleared, in packs.dat beside the save record.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kPackIdBytes = 48;

#pragma pack(push, 1)
// One cleared stage: the pack's id (NUL-padded) and the stage as it was played. A stage that a
// new version of the pack changes is a new stage, to be cleared again.
struct PackClear {
    char packId[kPackIdBytes];
    uint64_t stageDigest;  // StageRecordDigest
};
struct PackProgressHeader {
    char magic[4];  // "MTPP"
    uint16_t version;
    uint16_t entrySize;  // sizeof(PackClear) of the version that wrote it
    uint32_t count;
};
#pragma pack(pop)

static_assert(offsetof(PackClear, stageDigest) == 48);
static_assert(sizeof(PackClear) == 56);
static_assert(sizeof(PackProgressHeader) == 12);

constexpr uint16_t kPackProgressVersion = 1;
constexpr uint32_t kMostPackClears = 100000;

struct PackProgressState {
    std::vector<PackClear> clears;
    // Only the game itself keeps the file; tests and tools change the progress in memory.
    bool keepOnDisk = false;
    // The name a damaged file was put aside under.
    std::string setAsideAs;
    // A damaged file that could not be put aside: nothing is written over it.
    bool fileRefused = false;
};
extern PackProgressState packProgress;

bool PackStageCleared(const std::string& packId, uint64_t stageDigest);
// Notes a clear (once) and writes the file at once when the game keeps it.
void RecordPackClear(const std::string& packId, uint64_t stageDigest);

std::vector<uint8_t> EncodePackProgress(const std::vector<PackClear>& clears);
// Refuses anything but a whole file of a version this game reads; never reads past `size`.
bool DecodePackProgress(const uint8_t* bytes, size_t size, std::vector<PackClear>* clears,
                        std::string* why);

std::string PackProgressPath();
// Reads packs.dat; a damaged one is put aside (packs.dat.damaged) and the progress starts empty.
void LoadPackProgress();
bool SavePackProgress();
