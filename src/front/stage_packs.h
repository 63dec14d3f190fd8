// The stage packs the stage select shows after the built-in areas: read from the packs folders
// at start-up, each area of a good pack one area of the select; the packs left out, with why.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "front/stage_minis.h"
#include "stage/stage_pack.h"

struct ShelvedPack {
    std::string path;  // where it was read from (host path)
    PackInfo info;
    std::vector<std::vector<StageMini>> minis;  // by area and stage, made when read
    std::vector<uint64_t> digests;              // StageRecordDigest of each stage, in play order
};

struct SkippedPack {
    std::string path;
    std::string why;
};

// One area of the stage select that a pack gives.
struct PackAreaRef {
    int pack = 0;  // index into PackShelfState::packs
    int area = 0;  // index into that pack's areas
};

struct PackShelfState {
    std::vector<ShelvedPack> packs;
    std::vector<SkippedPack> skipped;
    std::vector<PackAreaRef> areas;  // in the order the stage select shows them
};
extern PackShelfState packShelf;

// At most this many packs are read from the folders; the rest are listed as skipped.
constexpr int kMostPacks = 64;

// The folders packs are read from: packs/ in the player's folder under the XDG data home, and
// packs/ beside the game's data (the current directory). Host paths; the same folder once.
std::vector<std::string> PackFolders();
// Where a pack dropped onto the window is copied: the player's packs folder when the player's
// files live apart, else packs/ beside the game's data.
std::string PackDropFolder();
// Reads every pack (a .zip file or a folder) in `folders` afresh. `roomForAreas` is how many
// areas the stage select still has room for after the built-in ones.
void ScanPacks(const std::vector<std::string>& folders, int roomForAreas);
// ScanPacks of PackFolders(), with the room the catalogue's areas leave in the stage select.
void ScanPackFolders();

// Area `i` of the packs (0 is the first after the built-in areas); nullptr out of range.
const ShelvedPack* PackOfArea(int i);
const PackArea* PackAreaOf(int i);
// Whether stage `stageNo` of pack area `i` may be played: every stage when the pack opens all at
// once, else the first stage of the pack and every stage after a cleared one, in play order
// across the pack's areas.
bool PackStageOpen(int i, int stageNo);
const StageMini* PackStageMini(int i, int stageNo);
// The content digest of stage `stageNo` of pack area `i`, which its records are kept by; false
// out of range.
bool PackStageDigest(int i, int stageNo, uint64_t* digest);

// Checks a pack zip and copies it into PackDropFolder() as ID.zip, so that a newer version of a
// pack replaces the older copy, then reads the packs again. False with the reason when the pack
// is refused or cannot be copied.
bool AddPackFile(const std::string& zipPath, std::string* why);
