// Fuzz target: any bytes as an asset archive (under the alternative key, so that scrambling does
// not hide the structure from the fuzzer) and as a compressed block; nothing may read or write
// outside a buffer.
// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    if (size >= 4) DecodeArchiveBlock(data, size, archive::Read32(data), &out);

    // The reader opens archives by path; a file in memory-backed /dev/shm keeps a million writes
    // off the disk. It goes again after every input: libFuzzer ends without running atexit.
    static const std::string path = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                    std::string("/miltvan-archive-fuzz-") +
                                    std::to_string(getpid());
    struct RemoveAtEnd {
        ~RemoveAtEnd() { std::remove(path.c_str()); }
    } removeAtEnd;
    std::vector<uint8_t> scrambled(data, data + size);
    archive::Scramble(archive::AlternativeKey(), 0, scrambled.data(), scrambled.size());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(scrambled.data(), 1, scrambled.size(), f);
    std::fclose(f);
    ArchiveImage image;
    if (!OpenArchiveImage(path, archive::MakeKey("fuzz"), &image, nullptr)) return 0;
    std::vector<std::pair<std::string, ArchiveEntry>> entries;
    ListArchive(image, &entries, nullptr);
    for (const auto& e : entries) {
        ArchiveEntry found;
        if (FindArchiveEntry(image, e.first, &found)) ReadArchiveEntry(image, found, &out, nullptr);
    }
    return 0;
}
