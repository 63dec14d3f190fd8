// Stage packs: pack.txt, the zip and folder readers with their refusals, and the pack built from
// its files.
// SPDX-License-Identifier: MIT
#include "stage/stage_pack.h"

#include <dirent.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "base/text_line.h"
#include "kit/host_files.h"
#include "stage/stage_text.h"

namespace {

// Stores the reason only when `why` is non-null and always returns false, so every refusal in this
// file can be written as `return Fail(...)`.
bool Fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

bool LineFail(std::string* why, int line, const std::string& text) {
    return Fail(why, "pack.txt line " + std::to_string(line) + ": " + text);
}

// The word of a line and the rest after the blanks that follow it.
void SplitWord(const std::string& line, std::string* word, std::string* rest) {
    // Splits at the first space or tab. With neither, the whole line is the word and the rest is
    // empty. For example, "stage a.txt par=30" gives the word "stage" and the rest "a.txt par=30".
    const size_t end = line.find_first_of(" \t");
    *word = line.substr(0, end);
    *rest = end == std::string::npos ? std::string() : TrimmedLine(line.substr(end));
}

// An id is 1 to 48 bytes of ASCII letters and digits. After the first byte, '-', '_' and '.' are
// also allowed, so "my-pack.2" passes while "-x" and ".x" are refused.
bool IsIdText(const std::string& s) {
    if (s.empty() || s.size() > 48) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && (i == 0 || (c != '-' && c != '_' && c != '.'))) return false;
    }
    return true;
}

// Only unsigned decimal digits are accepted, so "-1", "+1" and " 1" are refused. The 9-digit limit
// keeps the value under 10^9, so strtol cannot overflow a long. Leading zeros pass: "007" gives 7.
// `value` is written only when lo <= v <= hi.
bool ParseWhole(const std::string& text, long lo, long hi, int* value) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < lo || v > hi) return false;
    *value = int(v);
    return true;
}

// One line of words such as a title: plain text, 1 to `most` bytes.
bool TakeText(const std::string& rest, size_t most, std::string* out) {
    // Refuses an empty value, one longer than `most` bytes, or one that IsPlainTextLine rejects.
    // `out` is left untouched on refusal.
    if (rest.empty() || rest.size() > most || !IsPlainTextLine(rest)) return false;
    *out = rest;
    return true;
}

// Only 'A' to 'Z' are changed; bytes of UTF-8 sequences stay as they are, so case is folded for
// ASCII only.
std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Reads at most `most` bytes of an entry; more than that is a refusal, whatever its header said.
bool ReadEntry(zip_t* za, zip_uint64_t index, size_t most, std::string* out, bool* tooLarge) {
    *tooLarge = false;
    // Unpacks in 16 KiB chunks and checks the running size before each append, so `out` never
    // grows past `most` whatever size the entry's header claims. A read error returns false with
    // `tooLarge` still false.
    zip_file_t* f = zip_fopen_index(za, index, 0);
    if (!f) return false;
    out->clear();
    char chunk[16384];
    bool ok = true;
    while (true) {
        const zip_int64_t n = zip_fread(f, chunk, sizeof chunk);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        // The check comes before the append. With most = 4 MiB, the chunk that would carry the
        // total past 4 MiB is dropped and flagged instead.
        if (out->size() + size_t(n) > most) {
            *tooLarge = true;
            ok = false;
            break;
        }
        out->append(chunk, size_t(n));
    }
    // The entry is closed on every path out of the loop: success, read error and oversize alike.
    zip_fclose(f);
    return ok;
}

// Whole units, rounded down by the shifts: 32 << 20 gives "32 MB" and 64 << 10 gives "64 KB".
// Anything under 1 KiB would print as "0 KB".
std::string SizeText(size_t bytes) {
    if (bytes >= (size_t(1) << 20)) return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes >> 10) + " KB";
}

// Shared by every level of the recursive walk: `files` collects the output, `total` is the running
// byte count checked against kPackMaxUnpackedBytes, and `why` holds the first refusal.
struct FolderWalk {
    std::vector<PackFile>* files;
    size_t total = 0;
    std::string why;
};

// `prefix` is the pack-relative path of `host` ("" at the top, "sub/" one level down) and `depth`
// is the number of folders above it. The walk stops at the first refusal without reading further.
bool WalkFolder(const std::string& host, const std::string& prefix, int depth, FolderWalk* walk) {
    DIR* dir = opendir(host.c_str());
    if (!dir) return Fail(&walk->why, host + ": cannot be read (" + std::strerror(errno) + ")");
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(dir);
    // Sorting makes the file order, and so which refusal is reported first, independent of the
    // order readdir returns entries in.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        const std::string name = prefix + n;
        // The pack-relative name is checked before the host path is touched, so a name the pack
        // format cannot hold is refused even when the file itself is fine.
        const std::string problem = PackNameProblem(name);
        if (!problem.empty()) return Fail(&walk->why, problem);
        const std::string path = host + "/" + n;
        struct stat st;
        // lstat rather than stat, so a symbolic link is seen as a link and refused instead of
        // being followed.
        if (lstat(path.c_str(), &st) != 0) return Fail(&walk->why, name + ": cannot be read");
        if (S_ISLNK(st.st_mode))
            return Fail(&walk->why, name + ": a link, which a pack may not hold");
        if (S_ISDIR(st.st_mode)) {
            // Depth 0 is the top folder, so with kPackMaxDepth at 8 the ninth nested folder is
            // refused. This matches the folder count PackNameProblem allows.
            if (depth + 1 > kPackMaxDepth)
                return Fail(&walk->why, name + ": folders nested too deep");
            if (!WalkFolder(path, name + "/", depth + 1, walk)) return false;
            continue;
        }
        if (!S_ISREG(st.st_mode)) return Fail(&walk->why, name + ": not a plain file");
        // The file count is checked before reading, so the 513th file is refused without being
        // read.
        if (int(walk->files->size()) >= kPackMaxEntries)
            return Fail(&walk->why, "more than " + std::to_string(kPackMaxEntries) + " files");
        if (size_t(st.st_size) > kPackMaxEntryBytes)
            return Fail(&walk->why, name + ": larger than " + SizeText(kPackMaxEntryBytes));
        if (walk->total + size_t(st.st_size) > kPackMaxUnpackedBytes)
            return Fail(&walk->why, "more than " + SizeText(kPackMaxUnpackedBytes) + " in all");
        HostFile file;
        // Reads one byte past the cap, so a file that grew after lstat still shows as too large on
        // the next check instead of being cut short.
        if (!ReadHostFile(path, kPackMaxEntryBytes + 1, &file))
            return Fail(&walk->why, name + ": " + file.problem);
        if (file.bytes.size() > kPackMaxEntryBytes)
            return Fail(&walk->why, name + ": larger than " + SizeText(kPackMaxEntryBytes));
        // The running total uses the bytes actually read, not the size lstat reported.
        walk->total += file.bytes.size();
        walk->files->push_back(PackFile{name, std::string(file.bytes.begin(), file.bytes.end())});
    }
    return true;
}

// Only the end of `s` is lowercased, so `tail` must be given in lowercase. For example,
// "A/STAGE.MTVN" ends with ".mtvn".
bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && LowerAscii(s.substr(s.size() - n)) == tail;
}

// Files that archivers on other systems add beside the maker's own, never part of a pack.
bool ArchiverLitter(const std::string& name) {
    // The "__MACOSX/" test is case-sensitive and matches only at the start. ".DS_Store" is matched
    // exactly at the top, and in any case inside a folder.
    return name.compare(0, 9, "__MACOSX/") == 0 || name == ".DS_Store" ||
           EndsWith(name, "/.ds_store");
}

}  // namespace

// Sums the stages of every area in order, for example 10 + 10 + 3 = 23.
int PackInfo::StageCount() const {
    int n = 0;
    for (const PackArea& a : areas) n += int(a.stages.size());
    return n;
}

bool ParsePackText(const std::string& textIn, PackInfo* info, std::string* why) {
    // The size cap applies to the text as given, before the byte-order mark is removed.
    if (textIn.size() > kPackMaxTextBytes)
        return Fail(why, "pack.txt is larger than " + SizeText(kPackMaxTextBytes));
    std::string text = textIn;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    // Everything is built in `out`, and `*info` is assigned only after every check has passed, so
    // a refused text leaves `info` unchanged.
    PackInfo out;
    bool seenOpen = false;
    // Maps each stage file to the first line that listed it, so the duplicate message can name
    // both lines.
    std::map<std::string, int> stageLine;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        const std::string line = TrimmedLine(raw);
        // '#' starts a comment only as the first byte after trimming; a '#' later in a line is
        // part of its value.
        if (line.empty() || line[0] == '#') continue;
        std::string word, rest;
        SplitWord(line, &word, &rest);
        std::string* field = nullptr;
        size_t most = kPackMaxTitleBytes;
        // The "pack" line must come before any other word, because `format` stays 0 until it is
        // read and any other word is refused while it is 0. A format from 1 to 999 parses, and any
        // above kPackFormatVersion is refused with its own message.
        if (word == "pack") {
            if (out.format != 0) return LineFail(why, lineNo, "\"pack\" given twice");
            int v = 0;
            if (!ParseWhole(rest, 1, 999, &v))
                return LineFail(why, lineNo, "\"pack\" takes the format version, such as pack 1");
            if (v > kPackFormatVersion)
                return LineFail(why, lineNo,
                                "format version " + std::to_string(v) +
                                    " is newer than this game reads (" +
                                    std::to_string(kPackFormatVersion) + ")");
            out.format = v;
            continue;
        }
        if (out.format == 0)
            return LineFail(why, lineNo, "the first line must be \"pack 1\" (the format version)");
        if (word == "id") {
            if (!out.id.empty()) return LineFail(why, lineNo, "\"id\" given twice");
            if (!IsIdText(rest))
                return LineFail(why, lineNo,
                                "the id is 1 to 48 letters, digits, '-', '_' or '.', starting with "
                                "a letter or digit");
            out.id = rest;
            continue;
        }
        // The four text fields share one path below, which differs only in their byte limit: 64
        // for title and author, 32 for version and 200 for description. A field already set means
        // a repeat, since TakeText never stores an empty value.
        if (word == "title") field = &out.title;
        if (word == "author") field = &out.author;
        if (word == "version") field = &out.version, most = 32;
        if (word == "description") field = &out.description, most = kPackMaxDescriptionBytes;
        if (field) {
            if (!field->empty()) return LineFail(why, lineNo, "\"" + word + "\" given twice");
            if (!TakeText(rest, most, field))
                return LineFail(why, lineNo,
                                "\"" + word + "\" takes one line of plain text of 1 to " +
                                    std::to_string(most) + " bytes");
            continue;
        }
        if (word == "open") {
            if (seenOpen) return LineFail(why, lineNo, "\"open\" given twice");
            if (rest != "one-by-one" && rest != "all")
                return LineFail(why, lineNo, "\"open\" is one-by-one or all");
            // Without an "open" line, openAll stays false, which means one-by-one.
            out.openAll = rest == "all";
            seenOpen = true;
            continue;
        }
        if (word == "area") {
            if (int(out.areas.size()) >= kPackMaxAreas)
                return LineFail(why, lineNo,
                                "more than " + std::to_string(kPackMaxAreas) + " areas");
            PackArea area;
            if (!TakeText(rest, kPackMaxTitleBytes, &area.title))
                return LineFail(why, lineNo,
                                "\"area\" takes the area's title, one line of 1 to " +
                                    std::to_string(kPackMaxTitleBytes) + " bytes");
            out.areas.push_back(area);
            continue;
        }
        // A stage goes into the most recent "area" line's area.
        if (word == "stage") {
            if (out.areas.empty())
                return LineFail(why, lineNo, "a stage before the first \"area\" line");
            PackArea& area = out.areas.back();
            if (int(area.stages.size()) >= kPackStagesPerArea)
                return LineFail(
                    why, lineNo,
                    "more than " + std::to_string(kPackStagesPerArea) + " stages in one area");
            PackStage stage;
            std::string extra;
            // The file name ends at the first blank, so a stage file whose name contains a space
            // cannot be listed.
            SplitWord(rest, &stage.file, &extra);
            if (stage.file.empty()) return LineFail(why, lineNo, "\"stage\" takes a file name");
            const std::string problem = PackNameProblem(stage.file);
            if (!problem.empty()) return LineFail(why, lineNo, problem);
            if (!extra.empty()) {
                // Only a single "par=N" may follow the file name. "par=30 x" is refused because
                // "30 x" is not all digits.
                if (extra.compare(0, 4, "par=") != 0 ||
                    !ParseWhole(extra.substr(4), 1, kPackMaxPar, &stage.par))
                    return LineFail(why, lineNo,
                                    "after the file only par=SECONDS (1 to " +
                                        std::to_string(kPackMaxPar) + ") may follow");
            }
            // The duplicate test compares the name exactly, so "A.txt" and "a.txt" are two entries
            // here. PackFromFiles is where case is compared.
            const auto seen = stageLine.find(stage.file);
            if (seen != stageLine.end())
                return LineFail(why, lineNo,
                                stage.file + " is listed twice (also line " +
                                    std::to_string(seen->second) + ")");
            stageLine[stage.file] = lineNo;
            area.stages.push_back(stage);
            continue;
        }
        // The unknown word is cut to 32 bytes so that a very long word cannot bloat the message.
        return LineFail(why, lineNo, "unknown word \"" + word.substr(0, 32) + "\"");
    }
    if (out.format == 0) return Fail(why, "pack.txt: no \"pack 1\" line");
    // The "description" and "open" lines are optional; these four fields are not.
    const std::pair<const char*, const std::string*> required[] = {
        {"id", &out.id}, {"title", &out.title}, {"author", &out.author}, {"version", &out.version}};
    for (const auto& r : required)
        if (r.second->empty())
            return Fail(why, std::string("pack.txt: no \"") + r.first + "\" line");
    if (out.areas.empty()) return Fail(why, "pack.txt: no \"area\" line");
    // An area without a stage is refused, so StageCount counts at least one stage per area.
    for (const PackArea& a : out.areas)
        if (a.stages.empty()) return Fail(why, "pack.txt: area \"" + a.title + "\" has no stage");
    *info = out;
    return true;
}

std::string PackText(const PackInfo& info) {
    // A format of 0 (never parsed) is written as the current kPackFormatVersion.
    std::string t = "pack " + std::to_string(info.format ? info.format : kPackFormatVersion) + "\n";
    t += "id " + info.id + "\n";
    t += "title " + info.title + "\n";
    t += "author " + info.author + "\n";
    t += "version " + info.version + "\n";
    // Optional values are written only when set: an empty description and a par of 0 are left out,
    // and both read back as the same empty and 0.
    if (!info.description.empty()) t += "description " + info.description + "\n";
    t += std::string("open ") + (info.openAll ? "all" : "one-by-one") + "\n";
    for (const PackArea& a : info.areas) {
        // A blank line before each area is only for people reading the file; ParsePackText skips
        // blank lines.
        t += "\narea " + a.title + "\n";
        for (const PackStage& s : a.stages) {
            t += "stage " + s.file;
            if (s.par > 0) t += " par=" + std::to_string(s.par);
            t += "\n";
        }
    }
    return t;
}

std::string PackNameProblem(const std::string& name) {
    if (name.empty()) return "an empty file name";
    if (name.size() > kPackMaxNameBytes)
        return "a file name longer than " + std::to_string(kPackMaxNameBytes) + " bytes";
    if (!IsPlainTextLine(name)) return "a file name that is not plain UTF-8 text";
    const std::string shown = "\"" + name + "\"";
    // The checks run in this order, so the first problem found is the one reported. For example,
    // "C:x" is refused as a drive letter before the backslash and part checks run.
    if (name[0] == '/' || name[0] == '\\') return shown + ": an absolute path";
    if (name.size() >= 2 && name[1] == ':') return shown + ": an absolute path (a drive letter)";
    if (name.find('\\') != std::string::npos) return shown + ": a backslash in a file name";
    int depth = 0;
    size_t start = 0;
    // Walks the name one '/'-separated part at a time, and `depth` counts the slashes that follow
    // a part. "a/b/c.txt" has depth 2. "a/b/" ends in an empty last part, which is allowed as a
    // folder entry, while "a//b" is refused.
    while (true) {
        size_t end = name.find('/', start);
        const bool last = end == std::string::npos;
        if (last) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..") return shown + ": \"..\" leads out of the pack";
        if (part == ".") return shown + ": a \".\" part in a path";
        // A folder entry ends with '/'; only the last part may be empty.
        if (part.empty() && !last) return shown + ": an empty part in a path";
        if (last) break;
        if (++depth > kPackMaxDepth) return shown + ": folders nested too deep";
        start = end + 1;
    }
    return std::string();
}

bool ReadZipFiles(const void* bytes, size_t size, std::vector<PackFile>* files, std::string* why) {
    files->clear();
    // The size cap is checked before libzip sees the bytes.
    if (size > kPackMaxFileBytes)
        return Fail(why, "the zip is larger than " + SizeText(kPackMaxFileBytes));
    zip_error_t error;
    zip_error_init(&error);
    // With freep set to 0, libzip does not free the buffer, so `bytes` must stay valid until the
    // archive is discarded; `done` does that before every return below. An empty buffer is passed
    // as null.
    zip_source_t* source = zip_source_buffer_create(size ? bytes : nullptr, size, 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return Fail(why, "the zip cannot be read");
    }
    zip_t* za = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!za) {
        // When zip_open_from_source fails, the source still belongs to the caller and is freed
        // here.
        zip_source_free(source);
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return Fail(why, "not a zip that can be read (" + text + ")");
    }
    zip_error_fini(&error);
    // Every later return goes through `done`, which discards the read-only archive and clears
    // `files` on refusal, so a refused zip never leaves a partial list.
    const auto done = [&](bool ok, const std::string& text) {
        zip_discard(za);
        if (!ok) {
            files->clear();
            return Fail(why, text);
        }
        return true;
    };
    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count < 0) return done(false, "the zip cannot be read");
    if (count > kPackMaxEntries)
        return done(false, "more than " + std::to_string(kPackMaxEntries) + " entries");
    size_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        // The name is taken raw, without any encoding conversion, and is checked with
        // PackNameProblem before anything else about the entry.
        const char* rawName = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!rawName) return done(false, "an entry without a name");
        const std::string name = rawName;
        const std::string problem = PackNameProblem(name);
        if (!problem.empty()) return done(false, problem);
        zip_stat_t st;
        if (zip_stat_index(za, zip_uint64_t(i), ZIP_FL_ENC_RAW, &st) != 0)
            return done(false, name + ": cannot be read");
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // Only entries made on Unix carry a file type, in the high 16 bits of the external
        // attributes. A type of 0 is allowed, meaning none was recorded.
        if (zip_file_get_external_attributes(za, zip_uint64_t(i), 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            const unsigned mode = (attributes >> 16) & S_IFMT;
            if (mode == S_IFLNK) return done(false, name + ": a link, which a pack may not hold");
            if (mode != 0 && mode != S_IFREG && mode != S_IFDIR)
                return done(false, name + ": not a plain file");
        }
        // Folder entries are checked above but add nothing to `files`.
        if (name.back() == '/') continue;  // a folder
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return done(false, name + ": encrypted");
        // A header size is refused early when libzip reports one, but ReadEntry enforces the cap
        // either way.
        if ((st.valid & ZIP_STAT_SIZE) && st.size > kPackMaxEntryBytes)
            return done(false, name + ": larger than " + SizeText(kPackMaxEntryBytes));
        PackFile file;
        file.name = name;
        bool tooLarge = false;
        // The limit is the smaller of the per-entry cap and what is left of the total. For
        // example, after 62 MiB have been unpacked, `most` is 2 MiB, so a 3 MiB entry is flagged
        // and the message at 441 blames the total, not the entry.
        const size_t most = std::min(kPackMaxEntryBytes, kPackMaxUnpackedBytes - total);
        if (!ReadEntry(za, zip_uint64_t(i), most, &file.bytes, &tooLarge)) {
            if (!tooLarge) return done(false, name + ": damaged (it does not unpack)");
            if (most < kPackMaxEntryBytes)
                return done(false, "more than " + SizeText(kPackMaxUnpackedBytes) + " unpacked");
            return done(false,
                        name + ": larger than " + SizeText(kPackMaxEntryBytes) + " unpacked");
        }
        total += file.bytes.size();
        files->push_back(std::move(file));
    }
    return done(true, std::string());
}

bool ReadFolderFiles(const std::string& hostFolder, std::vector<PackFile>* files,
                     std::string* why) {
    // `files` is cleared at the start and again on refusal, so a caller never sees part of a
    // folder.
    files->clear();
    FolderWalk walk;
    walk.files = files;
    if (WalkFolder(hostFolder, std::string(), 0, &walk)) return true;
    files->clear();
    return Fail(why, walk.why);
}

bool PackFromFiles(const std::vector<PackFile>& files, PackInfo* info, std::string* why,
                   std::string* topFolder) {
    // Names that differ only in ASCII case are one file on some systems: which one would be
    // meant cannot be told.
    std::map<std::string, const PackFile*> byName;
    // Keys are lowercase names and values are the names as given. The pointers in `byName` and
    // `kept` point into `files`, which must outlive this call's use of them.
    std::map<std::string, std::string> byLower;
    std::vector<const PackFile*> kept;
    for (const PackFile& f : files) {
        // Archiver litter is skipped before the duplicate test, so it can neither clash with nor
        // count as a pack file.
        if (ArchiverLitter(f.name)) continue;
        const std::string lower = LowerAscii(f.name);
        const auto same = byLower.find(lower);
        if (same != byLower.end()) {
            // The same lowercase key with the same spelling is an exact duplicate; with a
            // different spelling, it is a clash of case only.
            if (same->second == f.name) return Fail(why, "\"" + f.name + "\" is in the pack twice");
            return Fail(why, "\"" + f.name + "\" and \"" + same->second + "\" differ only in case");
        }
        byLower[lower] = f.name;
        byName[f.name] = &f;
        kept.push_back(&f);
    }
    // pack.txt at the top, or in the one folder that holds everything.
    std::string top;
    // Without a top-level pack.txt, every kept file must start with the same "NAME/". For example,
    // "p/pack.txt" and "p/a.txt" give the top folder "p/", while any file at the top, or a second
    // folder, makes the search fail.
    if (!byName.count("pack.txt")) {
        std::string folder;
        for (const PackFile* f : kept) {
            const size_t slash = f->name.find('/');
            const std::string first =
                slash == std::string::npos ? std::string() : f->name.substr(0, slash + 1);
            if (first.empty() || (!folder.empty() && first != folder)) {
                folder.clear();
                break;
            }
            folder = first;
        }
        if (folder.empty() || !byName.count(folder + "pack.txt"))
            return Fail(why, "no pack.txt at the top of the pack or in its one top folder");
        top = folder;
    }
    PackInfo out;
    // The lookup cannot miss: one of the two checks above has found pack.txt under `top`.
    if (!ParsePackText(byName[top + "pack.txt"]->bytes, &out, why)) return false;
    for (PackArea& area : out.areas)
        for (PackStage& s : area.stages) {
            // Stage paths in pack.txt are relative to the top folder, so "a.txt" under top "p/" is
            // looked up as "p/a.txt".
            const auto found = byName.find(top + s.file);
            if (found == byName.end())
                return Fail(why, s.file + ": named in pack.txt but not in the pack");
            const std::string& bytes = found->second->bytes;
            auto record = std::make_shared<StageRecord>();
            std::string problem;
            // The extension, compared in any case through EndsWith, decides how the bytes become a
            // record. Any other extension is refused.
            if (EndsWith(s.file, ".mtvn")) {
                if (!StageBytesOpen(bytes, &problem)) return Fail(why, s.file + ": " + problem);
                std::memcpy(record.get(), bytes.data(), sizeof(StageRecord));
            } else if (EndsWith(s.file, ".txt")) {
                if (!StageFromText(bytes, record.get(), &problem))
                    return Fail(why, s.file + ": " + problem);
            } else {
                return Fail(why, s.file + ": a stage is a .mtvn stage file or a .txt stage text");
            }
            // A stage's record is set only once it has been built or checked.
            s.record = std::move(record);
        }
    *info = std::move(out);
    if (topFolder) *topFolder = top;
    return true;
}

bool ReadStagePackBytes(const void* bytes, size_t size, PackInfo* info, std::string* why) {
    std::vector<PackFile> files;
    // The second step runs only when the zip was read.
    return ReadZipFiles(bytes, size, &files, why) && PackFromFiles(files, info, why);
}

bool ReadStagePack(const std::string& hostPath, PackInfo* info, std::string* why) {
    struct stat st;
    // lstat first, so that a link can be told apart from its target.
    if (lstat(hostPath.c_str(), &st) != 0) return Fail(why, "no such file");
    // A link is followed once with stat. From then on `st` describes the target, so a link to a
    // folder is read as a folder.
    if (S_ISLNK(st.st_mode) && stat(hostPath.c_str(), &st) != 0)
        return Fail(why, "a link that leads nowhere");
    if (S_ISDIR(st.st_mode)) {
        std::vector<PackFile> files;
        return ReadFolderFiles(hostPath, &files, why) && PackFromFiles(files, info, why);
    }
    HostFile file;
    // Reads one byte past the zip cap, so an oversized file is refused here instead of being cut
    // to the cap.
    if (!ReadHostFile(hostPath, kPackMaxFileBytes + 1, &file)) return Fail(why, file.problem);
    if (file.bytes.size() > kPackMaxFileBytes)
        return Fail(why, "the zip is larger than " + SizeText(kPackMaxFileBytes));
    return ReadStagePackBytes(file.bytes.data(), file.bytes.size(), info, why);
}
