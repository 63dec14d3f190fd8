// Stage packs: a maker's stages as one zip file (or the same layout as a folder) with pack.txt,
// read and checked whole before anything of them is shown or played.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "stage/stage_record.h"

constexpr int kPackFormatVersion = 1;
// What a pack may hold. A zip is read from memory, so the file itself is capped; entries are
// unpacked only up to the caps, whatever sizes their headers claim.
constexpr size_t kPackMaxFileBytes = size_t(32) << 20;
constexpr size_t kPackMaxUnpackedBytes = size_t(64) << 20;
constexpr size_t kPackMaxEntryBytes = size_t(4) << 20;
constexpr size_t kPackMaxTextBytes = size_t(64) << 10;  // pack.txt
constexpr int kPackMaxEntries = 512;
constexpr int kPackMaxDepth = 8;
constexpr size_t kPackMaxNameBytes = 255;
constexpr int kPackMaxAreas = 20;
constexpr int kPackStagesPerArea = 10;  // one stage row of the stage select
constexpr size_t kPackMaxTitleBytes = 64;
constexpr size_t kPackMaxDescriptionBytes = 200;
constexpr int kPackMaxPar = 3600;  // seconds, as the built-in stages' pars

struct PackStage {
    std::string file;  // path inside the pack, below its top folder
    int par = 0;       // seconds; 0 when the pack gives none
    // The built stage, whole with a check sum that holds; set by the pack readers only.
    std::shared_ptr<const StageRecord> record;
};

struct PackArea {
    std::string title;
    std::vector<PackStage> stages;  // in play order
};

struct PackInfo {
    int format = 0;
    std::string id, title, author, version, description;
    bool openAll = false;  // every stage open from the start; else each clear opens the next
    std::vector<PackArea> areas;
    int StageCount() const;
};

// One file of a pack as a reader found it: its path with '/' between folders, and its bytes.
struct PackFile {
    std::string name;
    std::string bytes;
};

// Reads pack.txt (a byte-order mark and Windows line ends are fine). False with
// "pack.txt line N: reason" (or a reason for the whole text) when it is not a pack text.
bool ParsePackText(const std::string& text, PackInfo* info, std::string* why);
// The pack.txt that ParsePackText reads back as `info` (the stage records are not part of it).
std::string PackText(const PackInfo& info);

// Whether `name` may be a file's path inside a pack: relative, no "." or ".." parts, no empty
// parts, plain UTF-8, at most kPackMaxDepth folders deep. Empty when it may; else the reason.
std::string PackNameProblem(const std::string& name);

// The files of a zip held in memory, each name checked and each entry unpacked within the caps;
// folders are left out. False with the reason when the zip is refused.
bool ReadZipFiles(const void* bytes, size_t size, std::vector<PackFile>* files, std::string* why);
// The files of a folder (links, FIFOs and devices refused), names relative to it.
bool ReadFolderFiles(const std::string& hostFolder, std::vector<PackFile>* files, std::string* why);
// A pack from its files: pack.txt at the top or in one top folder, then every stage it names
// built (stage text) or checked (.mtvn). False with the reason when any of it is refused.
// `top` gets the top folder the pack sits in ("NAME/"; empty when pack.txt is at the top).
bool PackFromFiles(const std::vector<PackFile>& files, PackInfo* info, std::string* why,
                   std::string* top = nullptr);

// A pack from a zip in memory, from a zip file, or from a folder (whichever `hostPath` is).
bool ReadStagePackBytes(const void* bytes, size_t size, PackInfo* info, std::string* why);
bool ReadStagePack(const std::string& hostPath, PackInfo* info, std::string* why);
