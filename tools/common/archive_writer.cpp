// Packing a folder into an asset archive: the tables, hash-chain compression and the key.
// SPDX-License-Identifier: MIT
#include "tools/common/archive_writer.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "kit/host_files.h"

using namespace archive;

namespace {

// ---- compression ----

constexpr int kMaxHashBits = 18;
// Each hash bucket keeps the last few positions side by side: one cache line per look-up, where
// a chained list would miss the cache at every step.
constexpr int kBucketWays = 8;
// Builds an archive of a host folder in memory and writes it once. ReadTree reads the folder into
// a Node tree sorted by name and rejects names the reader could not find. PackFolder lays folders
// out breadth-first and writes names, file entries and directory entries into a head block. It
// appends each file's bytes to the data area, compressed by CompressArchiveBlock when that is
// smaller, then puts the head block after the data, fills the header, scrambles the whole image
// with the key and writes it atomically. The compressor is an escape-byte match coder over an
// 8-way table of recent positions, where kNoPosition marks an empty way.
constexpr uint32_t kNoPosition = 0xFFFFFFFFu;
// A match this long is kept without looking further back.
constexpr uint32_t kGoodMatch = 256;

// Grows the table until 1 << (bits + 2) reaches size, within 10 to 18 bits: for 100000 bytes, 1 <<
// 16 is still smaller, 1 << 17 is not, so bits is 15.
int HashBitsFor(size_t size) {
    int bits = 10;
    while (bits < kMaxHashBits && (size_t(1) << (bits + 2)) < size) ++bits;
    return bits;
}

// Distances are stored minus one in one to three bytes: 1 to 256 take one, 257 to 65536 take two,
// larger ones three.
uint32_t DistanceBytes(uint32_t distance) {
    uint32_t v = distance - 1;
    return v < 0x100 ? 1 : v < 0x10000 ? 2 : 3;
}

// Bytes a match token takes: escape and control byte, one more when the length exceeds kMinMatch +
// 31, then the distance bytes; at most 6.
uint32_t MatchCost(uint32_t length, uint32_t distance) {
    return 2 + (length - kMinMatch > 31 ? 1 : 0) + DistanceBytes(distance);
}

}  // namespace

std::vector<uint8_t> CompressArchiveBlock(const uint8_t* data, size_t size) {
    // The rarest byte is the escape: every literal copy of it costs a second byte.
    uint64_t counts[256] = {};
    // Counts start from byte 0, and only a strictly rarer byte replaces it, so ties go to the
    // lowest value and empty input keeps escape 0.
    for (size_t i = 0; i < size; ++i) counts[data[i]]++;
    uint8_t escape = 0;
    for (int b = 1; b < 256; ++b)
        if (counts[b] < counts[escape]) escape = uint8_t(b);

    // The header bytes stay zero until the end, when sizes and escape are known.
    std::vector<uint8_t> out(kCompressedHeaderSize, 0);
    out.reserve(size / 2 + 64);
    const int hashBits = HashBitsFor(size);
    auto hash4 = [hashBits](const uint8_t* p) {
        return (Read32(p) * 2654435761u) >> (32 - hashBits);
    };
    std::vector<uint32_t> buckets((size_t(1) << hashBits) * kBucketWays, kNoPosition);
    // Shifts the bucket's ways down one and puts pos first, so ways run newest to oldest and the
    // oldest of eight falls off; positions with fewer than four bytes left are not hashed.
    auto insert = [&](size_t pos) {
        if (pos + 4 > size) return;
        uint32_t* b = buckets.data() + size_t(hash4(data + pos)) * kBucketWays;
        std::memmove(b + 1, b, (kBucketWays - 1) * sizeof *b);
        b[0] = uint32_t(pos);
    };
    // A literal equal to the escape is written twice, which tells it apart from a match token.
    auto literal = [&](uint8_t b) {
        out.push_back(b);
        if (b == escape) out.push_back(escape);
    };

    // Past a long run without matches (pictures and music are compressed already), look for
    // matches at fewer places; every byte is still written, only the search is skipped.
    size_t sinceMatch = 0;
    size_t i = 0;
    while (i < size) {
        uint32_t bestLength = 0, bestDistance = 0;
        // The search thins out by one step per 4096 bytes without a match, up to 4: after 4096 it
        // runs at every 2nd position, after 16384 at every 16th.
        size_t skipShift = std::min<size_t>(sinceMatch >> 12, 4);
        bool search = (i & ((size_t(1) << skipShift) - 1)) == 0;
        if (search && i + kMinMatch <= size) {
            size_t limit = std::min<size_t>(kMaxMatch, size - i);
            const uint32_t* bucket = buckets.data() + size_t(hash4(data + i)) * kBucketWays;
            // Ways are newest first, so distances only grow; the first way past kMaxDistance or an
            // empty way ends the scan.
            for (int way = 0; way < kBucketWays && bucket[way] != kNoPosition; ++way) {
                size_t distance = i - bucket[way];
                if (distance > kMaxDistance) break;
                const uint8_t* a = data + bucket[way];
                const uint8_t* b = data + i;
                // Once a match is known, a candidate is compared in full only if it also agrees at
                // index bestLength, the first byte it needs to do better, and at index 0.
                if (bestLength == 0 || (a[bestLength] == b[bestLength] && a[0] == b[0])) {
                    size_t n = 0;
                    while (n < limit && a[n] == b[n]) ++n;
                    if (n > bestLength) {
                        bestLength = uint32_t(n);
                        bestDistance = uint32_t(distance);
                        if (n == limit || n >= kGoodMatch) break;
                    }
                }
            }
        }
        bool take = false;
        if (bestLength >= kMinMatch) {
            // Since MatchCost is at most 6, summing literal costs past 6 cannot change the choice;
            // a match is taken only when strictly cheaper, e.g. at distance 10 it costs 3 and wins
            // once its bytes would cost 4 as literals.
            uint32_t literalCost = 0;
            for (uint32_t k = 0; k < bestLength && literalCost <= 6; ++k)
                literalCost += data[i + k] == escape ? 2 : 1;
            take = MatchCost(bestLength, bestDistance) < literalCost;
        }
        if (!take) {
            literal(data[i]);
            // Positions where the search was skipped are not inserted, so later matches never
            // point at them.
            if (search) insert(i);
            ++i;
            ++sinceMatch;
            continue;
        }
        sinceMatch = 0;
        uint32_t rest = bestLength - kMinMatch;
        uint32_t extended = rest > 31 ? 1 : 0;
        uint32_t distanceBytes = DistanceBytes(bestDistance);
        // Example: rest 40 and distance 300 give (8 << 3) | (1 << 2) | 1 = 69, then the extra
        // length byte 1 and 299 in two bytes. Values from escape up are written one higher, so the
        // control byte differs from the escape, which after an escape means a literal.
        uint32_t c = ((rest & 31) << 3) | (extended << 2) | (distanceBytes - 1);
        out.push_back(escape);
        out.push_back(uint8_t(c < escape ? c : c + 1));
        if (extended) out.push_back(uint8_t(rest >> 5));
        uint32_t v = bestDistance - 1;
        // Distance minus one, low byte first.
        for (uint32_t k = 0; k < distanceBytes; ++k) out.push_back(uint8_t(v >> (8 * k)));
        // Every matched position goes into the table, so later matches can start inside this one.
        for (uint32_t k = 0; k < bestLength; ++k) insert(i + k);
        i += bestLength;
    }
    // Header layout: decoded size at 0, whole block size at 4, escape at 8.
    Put32(out.data(), uint32_t(size));
    Put32(out.data() + 4, uint32_t(out.size()));
    out[8] = escape;
    return out;
}

// ---- the folder tree ----

namespace {

// One host file or folder; ReadTree fills children in name order. nameOffset is a byte offset into
// the names block, and dirOffset is the folder's byte offset into the directory table.
struct Node {
    std::string name;
    std::string hostPath;
    bool folder = false;
    uint64_t created = 0, accessed = 0, written = 0;
    std::vector<Node> children;
    // Filled while laying out.
    uint32_t nameOffset = 0;
    uint32_t dirOffset = 0;  // folders: their directory table entry
};

// Times before the epoch give 0.
uint64_t FileTime(const struct timespec& t) {
    // 100-nanosecond steps since 1601-01-01.
    const int64_t kEpochDifference = 11644473600LL;
    int64_t seconds = int64_t(t.tv_sec) + kEpochDifference;
    if (seconds < 0) return 0;
    return uint64_t(seconds) * 10000000u + uint64_t(t.tv_nsec) / 100u;
}

// Stores the reason only when asked and returns false, so callers can return Fail(...) directly.
bool Fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

// Stops at the first problem and may leave node partly filled; callers then drop the whole tree.
bool ReadTree(Node* node, int depth, uint32_t codePage, std::string* why) {
    if (depth > 64) return Fail(why, node->hostPath + ": folders nest too deep");
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(node->hostPath.c_str()), closedir);
    if (!dir) return Fail(why, node->hostPath + ": cannot read the folder");
    std::vector<std::string> names;
    while (dirent* e = readdir(dir.get())) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    // Sorting makes the archive's entry order independent of readdir's order.
    std::sort(names.begin(), names.end());
    // The d: and f: prefixes let a file and a folder share a name.
    std::set<std::string> forms;  // the look-up's form of every name, by kind
    for (const std::string& name : names) {
        Node child;
        child.name = name;
        child.hostPath = node->hostPath + "/" + name;
        struct stat st;
        if (stat(child.hostPath.c_str(), &st) != 0)
            return Fail(why, child.hostPath + ": cannot read");
        // A FIFO or device would be read for ever or not at all: say so instead of leaving a
        // hole in the archive that nobody notices.
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))
            return Fail(why, child.hostPath + ": " + NotAFileProblem(child.hostPath) +
                                 "; only files and folders can be packed");
        // The reader splits paths at both slashes, so such a name could never be found; the
        // second byte of a two-byte character (Shift-JIS "ソ" is 0x83 0x5C) is no slash.
        if (HasSeparatingBackslash(name, codePage))
            return Fail(why, child.hostPath + ": a name with a backslash cannot be packed");
        if (name.size() + 4 > 4u * 0xFFFF) return Fail(why, child.hostPath + ": name too long");
        child.folder = S_ISDIR(st.st_mode);
        // The look-up ignores ASCII case: of "a.txt" and "A.TXT" it would only find the first.
        if (!forms.insert((child.folder ? "d:" : "f:") + UpperName(name, codePage)).second)
            return Fail(why, child.hostPath +
                                 ": another name here differs from it only in case; the game "
                                 "would read only one of them");
        child.created = FileTime(st.st_ctim);
        child.accessed = FileTime(st.st_atim);
        child.written = FileTime(st.st_mtim);
        // The child's subtree is read before it is moved into the parent.
        if (child.folder && !ReadTree(&child, depth + 1, codePage, why)) return false;
        node->children.push_back(std::move(child));
    }
    return true;
}

// Each name record holds a 16-bit unit count, a 16-bit parity, 4 * units bytes of the upper-cased
// form, then 4 * units bytes holding the name as given, zero-padded: 4 + 8 * units in all.
void AppendName(std::vector<uint8_t>* names, const std::string& name, uint32_t codePage) {
    NameForm form = MakeNameForm(name, codePage);
    size_t at = names->size();
    names->resize(at + 4 + 8 * size_t(form.units), 0);
    uint8_t* p = names->data() + at;
    Put16(p, form.units);
    Put16(p + 2, form.parity);
    std::memcpy(p + 4, form.upper.data(), form.upper.size());
    std::memcpy(p + 4 + 4 * size_t(form.units), name.data(), name.size());
}

// The largest file an archive entry can hold.
constexpr size_t kMaxEntryBytes = 0xFFFFFFFFu;

}  // namespace

bool PackFolder(const std::string& folder, const std::string& archivePath,
                const PackOptions& options, PackStats* stats, std::string* why) {
    if (options.version < 0 || options.version > kNewestVersion)
        return Fail(why, "archive version must be 0 to 4");
    PackStats counted;
    Node root;
    root.hostPath = folder;
    root.folder = true;
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) return Fail(why, folder + ": no such folder");
    if (!S_ISDIR(st.st_mode)) return Fail(why, folder + ": not a folder");
    // Only version 4 and above record a code page; earlier ones use 0.
    const uint32_t codePage = options.version >= 4 ? kCodePageUtf8 : 0;
    if (!ReadTree(&root, 0, codePage, why)) return false;

    const uint32_t entrySize = FileEntrySize(options.version);
    const uint32_t headerSize = HeaderSize(options.version);
    const bool compress = options.compress && HasCompression(options.version);

    // Folders in breadth-first order: each folder's entries sit together in the file table.
    std::vector<Node*> folders = {&root};
    std::vector<uint8_t> names;
    // folders grows while it is walked, which gives breadth-first order; the pointers stay valid
    // because no children vector changes after ReadTree.
    for (size_t d = 0; d < folders.size(); ++d) {
        folders[d]->dirOffset = uint32_t(d * kDirEntrySize);
        for (Node& child : folders[d]->children) {
            child.nameOffset = uint32_t(names.size());
            AppendName(&names, child.name, codePage);
            if (child.folder) folders.push_back(&child);
        }
    }
    uint64_t entryCount = 0;
    for (Node* f : folders) entryCount += f->children.size();
    // The head block holds names, then the file table, then the directory table.
    uint64_t headSize = names.size() + entryCount * entrySize + folders.size() * kDirEntrySize;
    if (headSize > 0xFFFFFFFFu) return Fail(why, "too many files for one archive");

    std::vector<uint8_t> file(headerSize, 0);  // header, then the data area, then the head block
    std::vector<uint8_t> head(size_t(headSize), 0);
    std::memcpy(head.data(), names.data(), names.size());
    const uint32_t fileTable = uint32_t(names.size());
    const uint32_t dirTable = uint32_t(fileTable + entryCount * entrySize);

    uint32_t nextEntry = 0;
    std::vector<uint8_t> bytes;
    for (Node* f : folders) {
        uint8_t* dir = head.data() + dirTable + f->dirOffset;
        uint32_t firstEntry = nextEntry;
        // Other folders get their back links at 576, when their parent, always earlier in the
        // order, is walked.
        if (f == &root) {
            Put32(dir + 0, kNoParent);  // the root has no file entry of its own
            Put32(dir + 4, kNoParent);
        }
        Put32(dir + 8, uint32_t(f->children.size()));
        // The first entry is a byte offset into the file table.
        Put32(dir + 12, firstEntry * entrySize);
        for (Node& child : f->children) {
            uint8_t* e = head.data() + fileTable + size_t(nextEntry) * entrySize;
            Put32(e + 0, child.nameOffset);
            Put32(e + 4, child.folder ? kAttributeDirectory : kAttributeArchive);
            // Each 64-bit time is stored as its low half, then its high half.
            Put32(e + 8, uint32_t(child.created));
            Put32(e + 12, uint32_t(child.created >> 32));
            Put32(e + 16, uint32_t(child.accessed));
            Put32(e + 20, uint32_t(child.accessed >> 32));
            Put32(e + 24, uint32_t(child.written));
            Put32(e + 28, uint32_t(child.written >> 32));
            if (child.folder) {
                counted.folders++;
                Put32(e + 32, child.dirOffset);
                Put32(e + 36, 0);
                if (entrySize > 40) Put32(e + 40, kNotCompressed);
                // Point the child's directory entry back at its own file entry and its parent.
                uint8_t* sub = head.data() + dirTable + child.dirOffset;
                Put32(sub + 0, nextEntry * entrySize);
                Put32(sub + 4, f->dirOffset);
            } else {
                HostFile read;
                if (!ReadHostFile(child.hostPath, kMaxEntryBytes, &read))
                    return Fail(why, child.hostPath + ": " + read.problem);
                if (read.size > kMaxEntryBytes) return Fail(why, child.hostPath + ": too large");
                bytes.swap(read.bytes);
                counted.files++;
                counted.bytesIn += bytes.size();
                // Data offsets count from the end of the header.
                uint64_t offset = file.size() - headerSize;
                uint32_t stored = kNotCompressed;
                if (compress && !bytes.empty()) {
                    std::vector<uint8_t> packed = CompressArchiveBlock(bytes.data(), bytes.size());
                    // Compressed bytes are kept only when strictly smaller; stored then holds the
                    // packed size.
                    if (packed.size() < bytes.size()) {
                        bytes.swap(packed);
                        stored = uint32_t(bytes.size());
                        counted.compressed++;
                    }
                }
                if (offset > 0xFFFFFFFFu) return Fail(why, "archive data exceeds 4 GiB");
                Put32(e + 32, uint32_t(offset));
                // The size field always holds the original size, for compressed files read from
                // the packed block's header.
                Put32(e + 36,
                      stored == kNotCompressed ? uint32_t(bytes.size()) : Read32(bytes.data()));
                // Only entries longer than 40 bytes have a stored-size field.
                if (entrySize > 40) Put32(e + 40, stored);
                file.insert(file.end(), bytes.begin(), bytes.end());
                counted.bytesStored += bytes.size();
            }
            ++nextEntry;
        }
    }

    uint64_t headOffset = file.size();
    if (headOffset + head.size() > 0xFFFFFFFFu) return Fail(why, "archive exceeds 4 GiB");
    file.insert(file.end(), head.begin(), head.end());
    uint8_t* h = file.data();
    h[0] = kMagic0;
    h[1] = kMagic1;
    Put16(h + 2, uint32_t(options.version));
    Put32(h + 4, uint32_t(head.size()));
    Put32(h + 8, headerSize);
    Put32(h + 12, uint32_t(headOffset));
    Put32(h + 16, fileTable);
    Put32(h + 20, dirTable);
    if (options.version >= 4) Put32(h + 24, codePage);
    // The key scrambles the whole image from position 0, header included.
    Scramble(options.key, 0, file.data(), file.size());
    if (!WriteBytesAtomic(archivePath, file.data(), file.size()))
        return Fail(why, archivePath + ": cannot write");
    if (stats) *stats = counted;
    return true;
}
