// The two System records: the stage catalogue (read only) and the player's save record.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kStageFlatCount = 3000;

#pragma pack(push, 1)
struct StageCatalogue {
    int32_t areaCount;
    int32_t stageCard[kStageFlatCount];      // 1..11: the stage exists, card c - 1
    int32_t stageBackdrop[kStageFlatCount];  // 0..3
};
struct SaveRecord {
    uint8_t unlocked[kStageFlatCount];
    uint8_t reserved1[512];
    int32_t totalScore;
    int32_t character;
    int32_t fullScreen;
    // 1: the player chose the plain look, without impact feedback; any other value shows it
    // (saves from before the option hold 0 here).
    uint8_t plainLook;
    uint8_t reserved2[35];
};
#pragma pack(pop)

static_assert(offsetof(StageCatalogue, areaCount) == 0);
static_assert(offsetof(StageCatalogue, stageCard) == 4);
static_assert(offsetof(StageCatalogue, stageBackdrop) == 12004);
static_assert(sizeof(StageCatalogue) == 24004);
static_assert(offsetof(SaveRecord, unlocked) == 0);
static_assert(offsetof(SaveRecord, reserved1) == 3000);
static_assert(offsetof(SaveRecord, totalScore) == 3512);
static_assert(offsetof(SaveRecord, character) == 3516);
static_assert(offsetof(SaveRecord, fullScreen) == 3520);
static_assert(offsetof(SaveRecord, plainLook) == 3524);
static_assert(offsetof(SaveRecord, reserved2) == 3525);
static_assert(sizeof(SaveRecord) == 3560);

extern StageCatalogue catalogue;
extern SaveRecord save;

// Flat index of a stage: 1000 x kind + 10 x area + stage.
inline int StageFlatIndex(int kind, int area, int stageNo) {
    return 1000 * kind + 10 * area + stageNo;
}
// True when the flat index is inside the records.
inline bool ValidFlatIndex(int flat) { return flat >= 0 && flat < kStageFlatCount; }
// The flat index of a stage named as its file is, "KAAS": kind 0 or 2, area 00 to 99, stage 0
// to 9; -1 for anything else.
int FlatIndexOfStageName(const std::string& kaas);
// A small text file of the data folder's System (stage names, pars): false when it is missing
// or longer than `maxBytes`.
bool ReadSystemText(const char* gamePath, long maxBytes, std::string* text);

// Reads both records (missing files leave zeros; short files fill the start).
void ReadSystemFiles();
// Host path of the save record: System/Systems.mtvn in the data folder, or Systems.mtvn in the
// player's folder when there is one (kit/folders.h). The catalogue always comes from System.
std::string SaveRecordPath();
// Copies the save record of `dataFolder`'s System into the player's folder when that has none
// yet, so progress made before the game was installed carries over once; the old file stays.
// True when it copied.
bool CarryOverSaveRecord(const std::string& dataFolder);
// Sets the first-run unlocks when byte 0 of `unlocked` is clear.
void ApplyFirstRunDefaults();
