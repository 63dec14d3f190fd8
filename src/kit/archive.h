// Asset archives: the look-up that lets a ".pack" file stand in for a folder of an asset path,
// and the reader that the look-up and miltvan-tool share.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/archive_format.h"

// Serves `gamePath` from an archive when one stands in for a folder on its path.
// Returns 1 when an archive served the file, 0 when no archive applies (the caller then reads
// the plain file), -1 when an archive applies but does not hold the file or cannot read it.
int ArchiveLookup(const std::string& gamePath, std::vector<unsigned char>* bytes);

// Closes every archive and forgets the extension, the key and the last archive used, as at
// program start.
void ResetArchives();
// Number of archives the look-up holds open.
int OpenArchiveCount();
// Most archives open at once.
constexpr int kMaxOpenArchives = 4096;

// ---- one archive file, read on its own ----

// An opened archive: its descrambled header fields and head block.
struct ArchiveImage {
    std::string hostPath;
    archive::Key key{};
    int version = 0;
    uint32_t codePage = 0;
    uint64_t fileSize = 0;
    uint64_t dataOffset = 0;
    uint32_t fileTable = 0;  // offsets inside `head`
    uint32_t dirTable = 0;
    std::vector<uint8_t> head;
};

// One file table entry as the reader sees it.
struct ArchiveEntry {
    std::string name;  // as written
    uint32_t attributes = 0;
    uint64_t writeTime = 0;
    uint32_t dataOffset = 0;  // a directory: its entry in the directory table
    uint32_t size = 0;
    uint32_t storedSize = archive::kNotCompressed;
    bool IsDirectory() const { return (attributes & archive::kAttributeDirectory) != 0; }
    bool IsCompressed() const { return storedSize != archive::kNotCompressed; }
};

// Opens `hostPath` as an archive under `key`, then under the alternative key. False with a
// one-line reason when the file is missing, not an archive or damaged.
bool OpenArchiveImage(const std::string& hostPath, const archive::Key& key, ArchiveImage* image,
                      std::string* why);
// Looks up a path inside the archive ("/" or "\" between names, ASCII case ignored).
bool FindArchiveEntry(const ArchiveImage& image, const std::string& innerPath, ArchiveEntry* entry);
// The bytes of a file entry (decoded when compressed). False when the data is damaged.
bool ReadArchiveEntry(const ArchiveImage& image, const ArchiveEntry& entry,
                      std::vector<uint8_t>* bytes, std::string* why);
// Every entry under the root, depth first, with its path ("BGM/BGM01.mp3"). False when a table
// is damaged.
bool ListArchive(const ArchiveImage& image, std::vector<std::pair<std::string, ArchiveEntry>>* out,
                 std::string* why);
// The path of the first entry that repeats an earlier name in its folder, as the look-up
// matches names (same kind, ASCII case ignored) or byte for byte; empty when every name is
// unique. The look-up only ever finds the first of such entries.
std::string FirstDuplicateEntry(const std::vector<std::pair<std::string, ArchiveEntry>>& entries,
                                uint32_t codePage);
// Decodes a compressed block (its 9-byte header included) of exactly `expectedSize` bytes.
bool DecodeArchiveBlock(const uint8_t* block, size_t blockSize, uint32_t expectedSize,
                        std::vector<uint8_t>* out);
