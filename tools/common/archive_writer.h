// Packing a folder into an asset archive (the format the kit's archive reader serves).
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/archive_format.h"

struct PackOptions {
    int version = archive::kNewestVersion;  // 0 to 4; compression needs 2 or above
    bool compress = true;
    archive::Key key = archive::MakeKey(nullptr);
};

struct PackStats {
    int files = 0;
    int folders = 0;
    int compressed = 0;  // files stored compressed; the rest are stored as they are
    uint64_t bytesIn = 0;
    uint64_t bytesStored = 0;
};

// Writes an archive of everything under `folder` to `archivePath` (atomically). False with a
// one-line reason when the folder cannot be read or the archive cannot be written.
bool PackFolder(const std::string& folder, const std::string& archivePath,
                const PackOptions& options, PackStats* stats, std::string* why);

// The compressed form of `data`: the 9-byte header (size after decoding, block size, escape
// byte) and the tokens, found by hash-chain matching.
std::vector<uint8_t> CompressArchiveBlock(const uint8_t* data, size_t size);
