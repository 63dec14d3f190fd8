// Archive reader: finding the archive for an asset path, its keyed head block, names and data.
// SPDX-License-Identifier: MIT
#include "kit/archive.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "kit/chooser_logic.h"
#include "kit/kit.h"

using namespace archive;

namespace {

// Refuse head blocks larger than this; real ones are a few kilobytes per thousand files.
constexpr uint64_t kMaxHeadBlock = 256u << 20;

// Deleter for the unique_ptr handles below, so every early return closes the file; a null handle
// is ignored.
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};

// Seeks to an absolute offset and reads exactly `size` bytes; a short read fails. Offsets beyond
// the signed 64-bit range are refused before they are cast to off_t. A zero size succeeds without
// touching the file.
bool ReadAt(std::FILE* f, uint64_t offset, uint8_t* out, size_t size) {
    if (size == 0) return true;
    if (offset > uint64_t(INT64_MAX)) return false;
    if (fseeko(f, off_t(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, size, f) == size;
}

// Stores the reason only when the caller asked for one, and returns false so callers can write
// `return Fail(...)`.
bool Fail(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

// True when [offset, offset + size) lies inside a buffer of `limit` bytes.
bool Inside(uint64_t offset, uint64_t size, uint64_t limit) {
    // Written as a subtraction so that offset + size cannot wrap: offset 10, size 5, limit 15
    // gives 5 <= 5, inside; offset 16 fails the first test, so `limit - offset` is never taken
    // below zero.
    return offset <= limit && size <= limit - offset;
}

// Kept as one named string so OpenArchiveImage can compare a reason against it and tell a missing
// magic from the other failures.
const char kNoMagic[] = "not an archive, or packed with another key";

// Reads and unscrambles the first 8 bytes, checks magic and version, then reads the rest of the
// header, whose size depends on the version. Every Scramble call passes the file offset of its
// bytes, so the key stream follows file positions. Fields are written into `image` before they are
// checked; on failure the caller discards the image.
bool TryOpen(std::FILE* f, uint64_t fileSize, const Key& key, ArchiveImage* image,
             std::string* why) {
    uint8_t header[kHeaderSizeV4] = {};
    if (fileSize < kHeaderSizeOld || !ReadAt(f, 0, header, 8))
        return Fail(why, "too short to be an archive");
    Scramble(key, 0, header, 8);
    if (header[0] != kMagic0 || header[1] != kMagic1) return Fail(why, kNoMagic);
    int version = Read16(header + 2);
    // Keys that share their first characters agree on the magic and part the version: a
    // version's high byte is always zero, so a set one means the key, not the archive.
    if (version > 0xFF)
        return Fail(why, "the key does not match (the header reads wrong under it)");
    if (version > kNewestVersion) {
        if (why)
            *why = "archive version " + std::to_string(version) +
                   " not supported (0 to 4 are; a key that does not match reads like this too)";
        return false;
    }
    uint32_t headerSize = HeaderSize(version);
    // Only the first 8 bytes are unscrambled so far; the remainder is read and unscrambled from
    // offset 8.
    if (fileSize < headerSize || !ReadAt(f, 8, header + 8, headerSize - 8))
        return Fail(why, "archive header is cut short");
    Scramble(key, 8, header + 8, headerSize - 8);
    uint64_t headSize = Read32(header + 4);
    uint64_t headOffset = Read32(header + 12);
    image->key = key;
    image->version = version;
    image->fileSize = fileSize;
    image->dataOffset = Read32(header + 8);
    image->fileTable = Read32(header + 16);
    image->dirTable = Read32(header + 20);
    image->codePage = version >= 4 ? Read32(header + 24) : 0;
    // The cap stops a bad size from allocating a huge head block before any of it is read.
    if (headSize > kMaxHeadBlock || !Inside(headOffset, headSize, fileSize))
        return Fail(why,
                    "the key does not match, or the archive is damaged: its head block lies "
                    "outside the file");
    if (image->dataOffset > fileSize)
        return Fail(why,
                    "the key does not match, or the archive is damaged: its data area lies outside "
                    "the file");
    // The file table need only start inside the block, since ReadDir checks its entries later. The
    // directory table must hold at least one entry, because the root is read at directory offset
    // 0.
    if (!Inside(image->fileTable, 0, headSize) || !Inside(image->dirTable, kDirEntrySize, headSize))
        return Fail(why,
                    "the key does not match, or the archive is damaged: its tables lie outside the "
                    "head block");
    image->head.assign(size_t(headSize), 0);
    if (!ReadAt(f, headOffset, image->head.data(), image->head.size()))
        return Fail(why, "archive head block is cut short");
    Scramble(key, headOffset, image->head.data(), image->head.size());
    return true;
}

// ---- head block access, every read checked against the block ----

struct DirView {
    uint32_t count = 0;
    uint32_t firstFile = 0;
};

// Reads the count and first file of the directory entry at `dirOffset`. It succeeds only when the
// whole run of `count` file entries lies inside the head block, so ReadFileEntry can index any
// entry below `count` without its own check. The product is taken in 64 bits, so a count near 2^32
// cannot wrap.
bool ReadDir(const ArchiveImage& im, uint32_t dirOffset, DirView* dir) {
    uint64_t at = uint64_t(im.dirTable) + dirOffset;
    if (!Inside(at, kDirEntrySize, im.head.size())) return false;
    const uint8_t* p = im.head.data() + at;
    dir->count = Read32(p + 8);
    dir->firstFile = Read32(p + 12);
    uint64_t first = uint64_t(im.fileTable) + dir->firstFile;
    return Inside(first, uint64_t(dir->count) * FileEntrySize(im.version), im.head.size());
}

// The name table entry at `nameOffset`: its units, parity and both forms, checked.
bool ReadNameEntry(const ArchiveImage& im, uint32_t nameOffset, uint32_t* units,
                   const uint8_t** entry) {
    // The entry starts with a 4-byte header: units at 0 and, as MatchInDir reads it, parity at 2.
    // Two forms of `units * 4` bytes each follow, hence the check on `units * 8` after the header.
    if (!Inside(nameOffset, 4, im.head.size())) return false;
    const uint8_t* p = im.head.data() + nameOffset;
    *units = Read16(p);
    if (!Inside(uint64_t(nameOffset) + 4, uint64_t(*units) * 8, im.head.size())) return false;
    *entry = p;
    return true;
}

bool ReadFileEntry(const ArchiveImage& im, const DirView& dir, uint32_t index, ArchiveEntry* out,
                   const uint8_t** nameEntry) {
    // No bound check here: the precondition is `index < dir.count` with `dir` filled by ReadDir,
    // which proved that the whole run fits.
    const uint8_t* p =
        im.head.data() + im.fileTable + dir.firstFile + uint64_t(index) * FileEntrySize(im.version);
    uint32_t units = 0;
    if (!ReadNameEntry(im, Read32(p), &units, nameEntry)) return false;
    if (out) {
        // The second form is the name as written; strnlen trims trailing zero padding and never
        // reads past the form.
        const char* written = reinterpret_cast<const char*>(*nameEntry + 4 + 4 * size_t(units));
        out->name.assign(written, strnlen(written, 4 * size_t(units)));
        out->attributes = Read32(p + 4);
        // The write time is stored as two 32-bit halves, low half first.
        out->writeTime = uint64_t(Read32(p + 24)) | (uint64_t(Read32(p + 28)) << 32);
        out->dataOffset = Read32(p + 32);
        out->size = Read32(p + 36);
        // Versions without compression have no stored-size field, so every entry reads as not
        // compressed.
        out->storedSize = HasCompression(im.version) ? Read32(p + 40) : kNotCompressed;
    }
    return true;
}

// Linear scan in which the first match wins. Units and parity are compared before the upper-case
// form, the first of the two stored forms. `wantDir` keeps a folder and a file with the same name
// apart. An entry that fails to read ends the search, and that looks the same as not found.
bool MatchInDir(const ArchiveImage& im, const DirView& dir, const NameForm& form, bool wantDir,
                ArchiveEntry* out) {
    for (uint32_t i = 0; i < dir.count; ++i) {
        const uint8_t* name = nullptr;
        ArchiveEntry entry;
        if (!ReadFileEntry(im, dir, i, &entry, &name)) return false;
        if (entry.IsDirectory() != wantDir) continue;
        if (Read16(name) != form.units || Read16(name + 2) != form.parity) continue;
        if (std::memcmp(name + 4, form.upper.data(), form.upper.size()) != 0) continue;
        *out = entry;
        return true;
    }
    return false;
}

// Depth-first listing that joins names with "/". A folder is pushed before its contents, and its
// dataOffset is taken as its offset in the directory table.
bool ListDir(const ArchiveImage& im, uint32_t dirOffset, const std::string& prefix, int depth,
             std::vector<std::pair<std::string, ArchiveEntry>>* out, std::string* why) {
    // Damaged tables may loop; real folders are never this deep.
    if (depth > 64) return Fail(why, "archive folders nest too deep (damaged directory table)");
    DirView dir;
    if (!ReadDir(im, dirOffset, &dir))
        return Fail(why, "archive directory lies outside the head block");
    for (uint32_t i = 0; i < dir.count; ++i) {
        const uint8_t* name = nullptr;
        ArchiveEntry entry;
        if (!ReadFileEntry(im, dir, i, &entry, &name))
            return Fail(why, "archive name lies outside the head block");
        std::string path = prefix.empty() ? entry.name : prefix + "/" + entry.name;
        out->push_back({path, entry});
        // The cap is 1,048,576 entries, which bounds memory when damaged tables point back into
        // themselves.
        if (out->size() > (1u << 20)) return Fail(why, "archive lists too many entries");
        if (entry.IsDirectory() && !ListDir(im, entry.dataOffset, path, depth + 1, out, why))
            return false;
    }
    return true;
}

}  // namespace

// Tries the configured key, then AlternativeKey. The image is reset before each attempt, so
// nothing from the first attempt leaks into the second.
bool OpenArchiveImage(const std::string& hostPath, const Key& key, ArchiveImage* image,
                      std::string* why) {
    std::string problem;
    std::unique_ptr<std::FILE, FileCloser> f(OpenHostFileForReading(hostPath, &problem));
    if (!f) return Fail(why, problem.c_str());
    struct stat st;
    // fstat runs on the open handle, so the size belongs to the file actually being read.
    if (fstat(fileno(f.get()), &st) != 0) return Fail(why, "cannot open the file");
    uint64_t size = uint64_t(st.st_size);
    *image = ArchiveImage();
    image->hostPath = hostPath;
    if (TryOpen(f.get(), size, key, image, why)) return true;
    std::string first = why ? *why : std::string();
    *image = ArchiveImage();
    image->hostPath = hostPath;
    if (TryOpen(f.get(), size, AlternativeKey(), image, why)) return true;
    // A magic that appeared under the set key says more than the second attempt.
    if (why && first != kNoMagic) *why = first;
    return false;
}

// Walks down from the root at directory offset 0. Every part except the last must be a folder and
// the last must be a file: "img/bg/sky.png" looks up folder img, then folder bg, then file
// sky.png.
bool FindArchiveEntry(const ArchiveImage& im, const std::string& innerPath, ArchiveEntry* entry) {
    const std::vector<std::string> parts = SplitArchivePath(innerPath, im.codePage);
    if (parts.empty()) return false;
    uint32_t dirOffset = 0;  // the root
    for (size_t i = 0; i < parts.size(); ++i) {
        DirView dir;
        if (!ReadDir(im, dirOffset, &dir)) return false;
        bool last = i + 1 == parts.size();
        NameForm form = MakeNameForm(parts[i], im.codePage);
        // Units are a 16-bit field in the name table, so a longer name can never match.
        if (form.units > 0xFFFF) return false;
        ArchiveEntry found;
        if (!MatchInDir(im, dir, form, !last, &found)) return false;
        if (last) {
            *entry = found;
            return true;
        }
        dirOffset = found.dataOffset;
    }
    return false;
}

// The block header holds the decoded size at 0, the used size at 4 and an escape byte at 8. Any
// other byte is a literal. The escape followed by itself is a literal escape. The escape followed
// by another code is a back-reference, and codes above the escape are shifted down by one to close
// the gap.
bool DecodeArchiveBlock(const uint8_t* block, size_t blockSize, uint32_t expectedSize,
                        std::vector<uint8_t>* out) {
    out->clear();
    if (blockSize < kCompressedHeaderSize) return false;
    uint32_t decoded = Read32(block);
    uint32_t used = Read32(block + 4);
    if (decoded != expectedSize || used < kCompressedHeaderSize || used > blockSize) return false;
    const uint8_t escape = block[8];
    // Grow as the tokens prove the size; a lying header must not reserve gigabytes.
    out->reserve(std::min<uint64_t>(expectedSize, uint64_t(used) * 2100));
    size_t i = kCompressedHeaderSize;
    while (i < used) {
        uint8_t b = block[i++];
        if (b != escape) {
            if (out->size() >= expectedSize) return false;
            out->push_back(b);
            continue;
        }
        if (i >= used) return false;
        uint8_t code = block[i++];
        if (code == escape) {
            if (out->size() >= expectedSize) return false;
            out->push_back(escape);
            continue;
        }
        // Example with escape 0x10 and code 0x0A: c is 0x0A, the length is 1 + kMinMatch, bit 2 is
        // clear so no extra length byte follows, and 3 distance bytes follow, read little-endian.
        uint32_t c = code > escape ? code - 1u : code;
        uint32_t length = (c >> 3) + kMinMatch;
        if (c & 4) {
            if (i >= used) return false;
            length += 32u * block[i++];
        }
        uint32_t distanceBytes = (c & 3) + 1;
        // Low bits of 3 would need 4 distance bytes, which the format does not allow.
        if (distanceBytes > 3 || used - i < distanceBytes) return false;
        uint32_t distance = 0;
        for (uint32_t k = 0; k < distanceBytes; ++k) distance |= uint32_t(block[i++]) << (8 * k);
        distance += 1;
        // The back-reference must reach into bytes already decoded, and the copy must not overrun
        // the expected size.
        if (distance > out->size() || length > expectedSize - out->size()) return false;
        size_t from = out->size() - distance;
        // The copy goes byte by byte, so an overlapping match repeats recent output: distance 1
        // with length 4 writes the last byte four times.
        for (uint32_t k = 0; k < length; ++k) out->push_back((*out)[from + k]);
    }
    // Ending the tokens early fails too; the output must come to exactly the expected size.
    return out->size() == expectedSize;
}

// Entry offsets are relative to the archive's data area. The host file is opened again for each
// read, the stored bytes are unscrambled at their absolute offset, and compressed data is decoded
// to `entry.size`.
bool ReadArchiveEntry(const ArchiveImage& im, const ArchiveEntry& entry,
                      std::vector<uint8_t>* bytes, std::string* why) {
    bytes->clear();
    if (entry.IsDirectory()) return Fail(why, "is a folder");
    uint64_t at = im.dataOffset + entry.dataOffset;
    uint64_t stored = entry.IsCompressed() ? entry.storedSize : entry.size;
    if (!Inside(at, stored, im.fileSize)) return Fail(why, "file data lies outside the archive");
    std::unique_ptr<std::FILE, FileCloser> f(OpenHostFileForReading(im.hostPath, nullptr));
    if (!f) return Fail(why, "cannot open the archive");
    std::vector<uint8_t> raw(size_t(stored), 0);
    if (!ReadAt(f.get(), at, raw.data(), raw.size())) return Fail(why, "archive is cut short");
    Scramble(im.key, at, raw.data(), raw.size());
    if (!entry.IsCompressed()) {
        bytes->swap(raw);
        return true;
    }
    if (!DecodeArchiveBlock(raw.data(), raw.size(), entry.size, bytes)) {
        bytes->clear();
        return Fail(why, "compressed data is damaged");
    }
    return true;
}

bool ListArchive(const ArchiveImage& im, std::vector<std::pair<std::string, ArchiveEntry>>* out,
                 std::string* why) {
    out->clear();
    return ListDir(im, 0, "", 0, out, why);
}

// Returns the first path that appears twice, or whose folder, kind and upper-cased name appear
// twice, so names that differ only by case in one folder collide. The "d:"/"f:" tag keeps a folder
// and a file of the same name apart. Returns an empty string when nothing repeats.
std::string FirstDuplicateEntry(const std::vector<std::pair<std::string, ArchiveEntry>>& entries,
                                uint32_t codePage) {
    std::set<std::string> paths, forms;
    for (const auto& e : entries) {
        // Removing the name from the end of the path keeps the folder's trailing "/".
        const std::string folder = e.first.substr(0, e.first.size() - e.second.name.size());
        const std::string form =
            folder + (e.second.IsDirectory() ? "d:" : "f:") + UpperName(e.second.name, codePage);
        if (!paths.insert(e.first).second || !forms.insert(form).second) return e.first;
    }
    return std::string();
}

// ---- the look-up ----

namespace {

// A cached archive. `openEntries` counts reads in progress, and eviction keeps any archive whose
// count is above zero.
struct OpenArchive {
    std::string hostPath;  // the archive file
    ArchiveImage image;
    int openEntries = 0;
    // What the file was when it was opened; a rewritten archive is opened afresh.
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
};

// The one shared state. Every public function below holds `lock` for its whole body.
struct ArchiveState {
    std::mutex lock;
    std::string extension;  // empty: the default extension
    std::string keyString;
    std::vector<OpenArchive> open;
    // Shortcut for the next look-up: when a path falls under `lastPrefix`, `lastArchive` is tried
    // first.
    std::string lastPrefix;  // host folder whose archive served the last look-up
    std::string lastArchive;
};

ArchiveState& State() {
    static ArchiveState state;
    return state;
}

// Identity and content check: device, inode, size, and modification time to the nanosecond.
bool SameFile(const OpenArchive& a, const struct stat& st) {
    return a.device == st.st_dev && a.inode == st.st_ino && a.size == st.st_size &&
           a.modified.tv_sec == st.st_mtim.tv_sec && a.modified.tv_nsec == st.st_mtim.tv_nsec;
}

// The archive for a file name, opened or shared. nullptr when it is not an archive (or cannot
// be opened because every slot holds an archive with files open).
OpenArchive* FindOrOpen(ArchiveState& s, const std::string& file) {
    // A cached archive is reused only while its file still exists and matches the stat. A stale
    // one with no reads in progress is dropped and opened again. The returned pointer points into
    // the vector and is invalidated by a later push or erase, so callers use it at once under the
    // lock.
    struct stat st;
    bool exists = stat(file.c_str(), &st) == 0;
    for (size_t i = 0; i < s.open.size(); ++i) {
        if (s.open[i].hostPath != file) continue;
        if (exists && SameFile(s.open[i], st)) return &s.open[i];
        if (s.open[i].openEntries == 0) {
            s.open.erase(s.open.begin() + long(i));
            break;
        }
    }
    if (!exists || !S_ISREG(st.st_mode)) return nullptr;
    OpenArchive fresh;
    fresh.hostPath = file;
    // The failure reason is discarded; a file that does not open counts as no archive.
    if (!OpenArchiveImage(file, MakeKey(s.keyString.c_str()), &fresh.image, nullptr))
        return nullptr;
    fresh.device = st.st_dev;
    fresh.inode = st.st_ino;
    fresh.size = st.st_size;
    fresh.modified = st.st_mtim;
    // When every slot is taken, idle archives are dropped. If busy ones still fill every slot,
    // nothing is opened.
    if (s.open.size() >= size_t(kMaxOpenArchives)) {
        std::vector<OpenArchive> busy;
        for (OpenArchive& a : s.open)
            if (a.openEntries > 0) busy.push_back(std::move(a));
        s.open.swap(busy);
        if (s.open.size() >= size_t(kMaxOpenArchives)) return nullptr;
    }
    s.open.push_back(std::move(fresh));
    return &s.open.back();
}

// `gamePath` as an absolute host path with "." and ".." resolved.
std::string AbsolutePath(const std::string& gamePath, const std::string& cwd) {
    return ResolvePath(cwd, HostPath(gamePath.c_str()));
}

// Strict containment: "/game" is not under "/game", and "/gamex" is not under "/game". The root
// folder holds every absolute path except "/" itself.
bool IsUnder(const std::string& path, const std::string& folder) {
    if (folder == "/") return path.size() > 1 && path[0] == '/';
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// Returns 1 on success and -1 when the archive lacks the entry or it cannot be read. The entry
// counter is raised while the read runs.
int ServeFrom(OpenArchive* a, const std::string& inner, std::vector<unsigned char>* bytes) {
    ArchiveEntry entry;
    if (!FindArchiveEntry(a->image, inner, &entry)) return -1;
    a->openEntries++;
    bool ok = ReadArchiveEntry(a->image, entry, bytes, nullptr);
    a->openEntries--;
    return ok ? 1 : -1;
}

}  // namespace

// A null, empty or longer than 63 character extension selects the default. The shortcut is cleared
// because its archive name was built with the old extension.
int SetArchiveExtension(const char* extension) {
    ArchiveState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    size_t n = extension ? std::strlen(extension) : 0;
    s.extension = (n == 0 || n > 63) ? std::string() : std::string(extension);
    s.lastPrefix.clear();
    return 0;
}

// Idle archives are dropped so they reopen under the new key; those with reads in progress are
// kept.
int SetArchiveKey(const char* key) {
    ArchiveState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.keyString = key ? key : "";
    // Archives opened under the old key are read again under the new one.
    std::vector<OpenArchive> busy;
    for (OpenArchive& a : s.open)
        if (a.openEntries > 0) busy.push_back(std::move(a));
    s.open.swap(busy);
    s.lastPrefix.clear();
    return 0;
}

// Unlike SetArchiveKey, this drops every archive, busy ones included.
void ResetArchives() {
    ArchiveState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.extension.clear();
    s.keyString.clear();
    s.open.clear();
    s.lastPrefix.clear();
    s.lastArchive.clear();
}

int OpenArchiveCount() {
    ArchiveState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    return int(s.open.size());
}

// Only folders inside the current directory (the game's folder) are looked for as archives:
// an archive file in a folder above the game, which other users may be able to write, never
// decides what the game loads.
int ArchiveLookup(const std::string& gamePath, std::vector<unsigned char>* bytes) {
    // Returns 0 when no archive serves the path, either because it lies outside the current
    // directory or because no archive exists for it. Returns 1 when served and -1 when an archive
    // was found but the entry is missing or unreadable.
    ArchiveState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    bytes->clear();
    std::string cwd = CurrentDirectory();
    std::string path = AbsolutePath(gamePath, cwd);
    if (!IsUnder(path, cwd)) return 0;
    const std::string extension =
        s.extension.empty() ? std::string(kDefaultExtension) : s.extension;

    // The prefix is checked against the current directory again, since the directory may have
    // changed since the prefix was stored.
    if (!s.lastPrefix.empty() && IsUnder(path, s.lastPrefix) && IsUnder(s.lastPrefix, cwd)) {
        if (OpenArchive* a = FindOrOpen(s, s.lastArchive))
            return ServeFrom(a, path.substr(s.lastPrefix.size() + 1), bytes);
        // The remembered archive is gone, so the full scan below runs.
        s.lastPrefix.clear();
    }

    // Folder prefixes from the shortest, below the current directory; never the file itself.
    size_t at = cwd == "/" ? 0 : cwd.size();
    while (true) {
        size_t slash = path.find('/', at + 1);
        if (slash == std::string::npos) break;
        std::string prefix = path.substr(0, slash);
        std::string file = prefix + "." + extension;
        if (OpenArchive* a = FindOrOpen(s, file)) {
            s.lastPrefix = prefix;
            s.lastArchive = file;
            // The inner path is whatever follows the prefix's slash: "img/a.png" for the archive
            // "/g/data.<ext>".
            return ServeFrom(a, path.substr(slash + 1), bytes);
        }
        at = slash;
    }
    return 0;
}
