// The stage packs' progress file: which pack stages the player has cleared.
// SPDX-License-Identifier: MIT
#include "base/pack_progress.h"

#include <cstdio>
#include <cstring>

#include "base/records.h"
#include "kit/folders.h"
#include "kit/host_files.h"

// The single progress shared by lookup, recording, loading and saving. LoadPackProgress replaces
// its clears.
PackProgressState packProgress;

namespace {

constexpr char kMagic[4] = {'M', 'T', 'P', 'P'};

// Stores the reason only when a `why` was given and always returns false, so each decoder check
// can return its result directly.
bool Fail(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

// An id longer than kPackIdBytes could never have been stored, so it never matches. strncmp stops
// at a NUL, so a stored "abc" matches "abc" but not "abcd".
bool SameId(const PackClear& c, const std::string& packId) {
    return packId.size() <= kPackIdBytes &&
           std::strncmp(c.packId, packId.c_str(), kPackIdBytes) == 0;
}

}  // namespace

// A linear scan; both the digest and the id must match.
bool PackStageCleared(const std::string& packId, uint64_t stageDigest) {
    for (const PackClear& c : packProgress.clears)
        if (c.stageDigest == stageDigest && SameId(c, packId)) return true;
    return false;
}

void RecordPackClear(const std::string& packId, uint64_t stageDigest) {
    // Empty or overlong ids are dropped silently. A clear already present is not added again, so
    // each (id, digest) pair occurs once.
    if (packId.empty() || packId.size() > kPackIdBytes || PackStageCleared(packId, stageDigest))
        return;
    // Zero-initialised so that the bytes after a short id are NUL padding. An id of exactly 48
    // bytes has no NUL, which strncmp's bound covers.
    PackClear c{};
    std::memcpy(c.packId, packId.data(), packId.size());
    c.stageDigest = stageDigest;
    packProgress.clears.push_back(c);
    // The whole list is rewritten on each new clear, and the save's result is ignored here.
    if (packProgress.keepOnDisk) SavePackProgress();
}

// The header followed by the entries' raw bytes. Two clears give 12 + 2 × 56 = 124 bytes.
std::vector<uint8_t> EncodePackProgress(const std::vector<PackClear>& clears) {
    PackProgressHeader h{};
    std::memcpy(h.magic, kMagic, sizeof h.magic);
    h.version = kPackProgressVersion;
    h.entrySize = sizeof(PackClear);
    h.count = uint32_t(clears.size());
    std::vector<uint8_t> bytes(sizeof h + clears.size() * sizeof(PackClear));
    std::memcpy(bytes.data(), &h, sizeof h);
    // data() of an empty vector may be null, and memcpy is not to be given null even for zero
    // bytes.
    if (!clears.empty())
        std::memcpy(bytes.data() + sizeof h, clears.data(), clears.size() * sizeof(PackClear));
    return bytes;
}

bool DecodePackProgress(const uint8_t* bytes, size_t size, std::vector<PackClear>* clears,
                        std::string* why) {
    PackProgressHeader h;
    if (size < sizeof h) return Fail(why, "shorter than its header");
    std::memcpy(&h, bytes, sizeof h);
    if (std::memcmp(h.magic, kMagic, sizeof h.magic) != 0)
        return Fail(why, "not a pack progress file");
    if (h.version != kPackProgressVersion || h.entrySize != sizeof(PackClear))
        return Fail(why, "a version of the pack progress this game does not read");
    // The cap keeps the size product below, at most 12 + 100000 × 56 bytes, well inside size_t.
    if (h.count > kMostPackClears) return Fail(why, "more clears than the file holds");
    // The size must match exactly, so trailing bytes or a cut-off entry both fail.
    if (size != sizeof h + size_t(h.count) * sizeof(PackClear))
        return Fail(why, "its size does not match its count of clears");
    // Decoded into a temporary and moved in only on success, so *clears is left as it was on any
    // failure.
    std::vector<PackClear> read(h.count);
    if (h.count) std::memcpy(read.data(), bytes + sizeof h, read.size() * sizeof(PackClear));
    *clears = std::move(read);
    return true;
}

std::string PackProgressPath() { return PlayerFilePath("System\\packs.dat", "packs.dat"); }

void LoadPackProgress() {
    // Emptied first, so a file that is missing or cannot be read leaves no progress.
    packProgress.clears.clear();
    const std::string path = PackProgressPath();
    HostFile file;
    // The read limit is one byte past the largest file DecodePackProgress accepts.
    const size_t limit = sizeof(PackProgressHeader) + size_t(kMostPackClears) * sizeof(PackClear);
    if (!ReadHostFile(path, limit + 1, &file)) return;
    std::string why;
    if (DecodePackProgress(file.bytes.data(), file.bytes.size(), &packProgress.clears, &why))
        return;
    packProgress.clears.clear();
    // The damaged file is moved aside, or, if it cannot be moved, fileRefused is set so that no
    // later save writes over it.
    SetDamagedFileAside(path, why, "the packs' progress starts afresh",
                        "the packs' progress starts afresh and is not saved",
                        &packProgress.setAsideAs, &packProgress.fileRefused);
}

bool SavePackProgress() {
    if (packProgress.fileRefused) return false;
    const std::vector<uint8_t> bytes = EncodePackProgress(packProgress.clears);
    // Nothing is written when the player folder cannot be made.
    return MakePlayerFolder() && WriteBytesAtomic(PackProgressPath(), bytes.data(), bytes.size());
}
