// miltvan-tool: builds, dumps and inspects stage files and the stage catalogue, packs, unpacks
// and lists asset archives, and builds and checks stage packs.
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/records.h"
#include "base/stage_pars.h"
#include "base/system_files.h"
#include "front/select_records.h"
#include "front/stage_names.h"
#include "kit/archive.h"
#include "kit/folders.h"
#include "kit/host_files.h"
#include "kit/kit.h"
#include "play/replay.h"
#include "prove.h"
#include "render.h"
#include "stage/stage_record.h"
#include "stage/stage_text.h"
#include "stagepack.h"
#include "tools/common/archive_writer.h"
#include "tools/common/stage_lint.h"
#include "tools/common/system_texts.h"

#ifndef MILTVAN_ARCHIVE_KEY
#error "MILTVAN_ARCHIVE_KEY comes from the build (CMake cache variable of the same name)"
#endif

namespace {

// Usage prints the texts below for each command's --help, on the standard output with exit 0.
// kTopHelp also goes to the standard error when no command is given, with exit 2.
const char kTopHelp[] =
    "usage: miltvan-tool COMMAND ...\n"
    "\n"
    "Stage files and asset archives of Miltvan.\n"
    "\n"
    "commands:\n"
    "  pack DIR -o NAME.pack       pack a folder into an asset archive\n"
    "  unpack ARCHIVE -o DIR       unpack an asset archive into a folder\n"
    "  list ARCHIVE                list the files of an asset archive\n"
    "  stage info FILE             a stage file at a glance\n"
    "  stage check FILE...         whether the game opens these stage files\n"
    "  stage prove STAGE...        whether the stage bot can finish these stages\n"
    "  stage build TEXT -o FILE    build a stage file from stage text\n"
    "  stage dump FILE [-o TEXT]   write a stage file as stage text\n"
    "  stage render STAGE -o PNG   draw a whole stage into a picture\n"
    "  catalogue build TEXT -o FILE  build System/SystemFile.mtvn from catalogue text\n"
    "  catalogue dump FILE [-o TEXT] write a stage catalogue as text\n"
    "  catalogue names TEXT -o FILE  write the stage names of a catalogue text\n"
    "  catalogue pars TEXT -o FILE   write the stage par times of a catalogue text\n"
    "  records [FILE]              list the player's records (records.dat)\n"
    "  stagepack new FOLDER          write a pack.txt for the stages in a folder\n"
    "  stagepack build FOLDER -o NAME.zip  check a folder's stages and make the stage pack\n"
    "  stagepack check PACK...       whether the game shows these stage packs\n"
    "  stagepack info PACK           what the game shows of a stage pack\n"
    "\n"
    "Every command takes --help. The text forms are described in docs/stage-format.md, stage\n"
    "packs in docs/packs.md.\n";

// Its options reach PackFolder through PackOptions in Pack: --version becomes the archive version,
// --store turns compression off, and --key and --alternative-key pass through KeyOf.
const char kPackHelp[] =
    "usage: miltvan-tool pack DIR -o NAME.pack [--version N] [--store] [--key TEXT]\n"
    "                         [--alternative-key]\n"
    "\n"
    "Packs everything under DIR into an archive that stands in for the folder DIR: the game\n"
    "reads image/BGM/BGM01.mp3 from image.pack (holding BGM/BGM01.mp3) when image.pack lies\n"
    "beside the image folder's place.\n"
    "\n"
    "  -o NAME.pack       the archive to write (replaced atomically)\n"
    "  --version N        archive version 0 to 4 (default 4; 0 and 1 store without compression)\n"
    "  --store            store every file as it is\n"
    "  --key TEXT         scramble with this key instead of the build's key\n"
    "  --alternative-key  scramble with the alternative key, which every build reads\n";

const char kUnpackHelp[] =
    "usage: miltvan-tool unpack ARCHIVE -o DIR [--key TEXT]\n"
    "\n"
    "Writes every file of ARCHIVE under DIR (created when missing), then syncs them to the disk\n"
    "once. An archive with two entries of one name in a folder (ASCII case ignored, as the game\n"
    "matches names) is refused whole: the game would only ever read the first. Names are\n"
    "written byte for byte; a \\ that is the second byte of a Shift-JIS character stays in the\n"
    "name.\n";

const char kListHelp[] =
    "usage: miltvan-tool list ARCHIVE [--key TEXT]\n"
    "\n"
    "Lists every file and folder of ARCHIVE: size, stored size, and path.\n";

const char kStageHelp[] =
    "usage: miltvan-tool stage info FILE\n"
    "       miltvan-tool stage check FILE...\n"
    "       miltvan-tool stage prove STAGE... [--seconds N] [--quiet N]\n"
    "       miltvan-tool stage build TEXT -o FILE [--allow-any]\n"
    "       miltvan-tool stage dump FILE [-o TEXT]\n"
    "       miltvan-tool stage render STAGE -o PICTURE.png [--scale S] [--game DIR]\n"
    "\n"
    "info   blocks by class, triggers by kind, the clear rule, the start values, whether the\n"
    "       check sum holds, and warnings for values the editor would not make; exits 1 when\n"
    "       the game refuses the file\n"
    "check  exits 0 when the game opens every FILE, 1 (saying why) when it refuses one; warns\n"
    "       of views the stage can glide to and never leave\n"
    "prove  the stage bot plays each stage: cleared, or why not; exits 1 when one is not\n"
    "build  writes a stage file from stage text as the editor saves it (neighbour flags, then\n"
    "       the check sum); refuses values the editor cannot set unless --allow-any\n"
    "dump   writes stage text that build turns back into the same file\n"
    "render draws every screen of a stage from a stage file or stage text into a PNG\n";

const char kStageInfoHelp[] =
    "usage: miltvan-tool stage info FILE\n"
    "\n"
    "Exits 1 when the game refuses the file (wrong size, check sum that does not hold).\n";
const char kStageCheckHelp[] =
    "usage: miltvan-tool stage check FILE...\n"
    "\n"
    "Exits 0 when the game opens every FILE: exactly 77124 bytes and a check sum that holds.\n"
    "Otherwise one line for each refused file says why, and the exit status is 1.\n"
    "A file the game opens gets a warning for each view it can come to rest on with nothing to\n"
    "break or touch there (the start view, a trigger's target): play cannot go on from there.\n";
const char kStageProveHelp[] =
    "usage: miltvan-tool stage prove STAGE... [--seconds N] [--quiet N]\n"
    "\n"
    "The stage bot plays each stage file or stage text headless, with the bullets flying and\n"
    "lives enough never to end, and prints one line for it: cleared (its time, the hits it\n"
    "took and the balls left) or NOT CLEARED and why: stuck (nothing broke for the quiet time,\n"
    "and at which view; a glide to a screen with no block is named as such), out of balls, or\n"
    "not cleared in the time limit. Exits 1 when a stage is not cleared.\n"
    "\n"
    "  --seconds N  the time limit of play for each stage (default 600)\n"
    "  --quiet N    gives up when nothing has broken for N seconds (default 60)\n";
// The refusals named here come from OutOfEditorRange in StageBuild, and the warnings from
// DeadEndViews.
const char kStageBuildHelp[] =
    "usage: miltvan-tool stage build TEXT -o FILE [--allow-any]\n"
    "\n"
    "Builds a stage file from stage text (see docs/stage-format.md). Values the editor cannot\n"
    "set (top speed 1 to 8, lives 1 to 99, bombs 0 to 10, balls 1 to 9999, clear rule 0 to 2,\n"
    "clear target 1 to 4096, block types 0 to 199) are refused with exit status 1, each named\n"
    "with its range; --allow-any builds them as written. Views the stage can glide to and never\n"
    "leave are warned of.\n";
const char kStageDumpHelp[] =
    "usage: miltvan-tool stage dump FILE [-o TEXT]\n"
    "\n"
    "Writes FILE as stage text to TEXT or to the standard output.\n";

const char kCatalogueHelp[] =
    "usage: miltvan-tool catalogue build TEXT -o FILE\n"
    "       miltvan-tool catalogue dump FILE [-o TEXT]\n"
    "       miltvan-tool catalogue names TEXT -o FILE\n"
    "       miltvan-tool catalogue pars TEXT -o FILE\n"
    "\n"
    "The stage catalogue (System/SystemFile.mtvn) as text:\n"
    "  areas N\n"
    "  regular|hidden AREA STAGE card=N backdrop=N\n"
    "  #name KAAS JAPANESE | ENGLISH   (a comment to build; names writes System/StageNames.txt)\n"
    "  #par KAAS SECONDS               (a comment to build; pars writes System/StagePars.txt)\n";

const char kRecordsHelp[] =
    "usage: miltvan-tool records [FILE]\n"
    "\n"
    "Lists the player's records, one stage a line: the stage (its file name KAAS when a\n"
    "built-in stage of the game has that content, else -), the digest of its content, the best\n"
    "result, the best time, the best medal, and clears of attempts. Without FILE, the records\n"
    "the game keeps: records.dat in the player's folder ($XDG_DATA_HOME/miltvan or\n"
    "~/.local/share/miltvan), else System/records.dat in the current folder.\n"
    "A damaged file is reported with its reason and exit status 1.\n";

// Help counts as a success: the text goes to the standard output and the status is 0, so --help
// output can be piped like any other.
int Usage(const char* help) {
    std::fputs(help, stdout);
    return 0;
}

// Prints one error line on the standard error and returns 1, the status for a command that could
// not do its work, so a caller can write `return Error(...)`. StageBuild calls it once per
// problem, and StageCheck keeps its result as the status.
int Error(const std::string& text) {
    std::fprintf(stderr, "miltvan-tool: %s\n", text.c_str());
    return 1;
}

// Misuse of the command line exits 2, apart from the 1 of a failed command. The hint names the
// command's own help: for "stage" it reads "(try: miltvan-tool stage --help)". For the empty
// command passed by main the extra space is left out, giving "miltvan-tool --help".
int UsageError(const std::string& text, const char* command) {
    std::fprintf(stderr, "miltvan-tool: %s (try: miltvan-tool %s%s--help)\n", text.c_str(), command,
                 *command ? " " : "");
    return 2;
}

// Arguments of one command: positional ones and -o / --key style options.
struct Args {
    // Arguments not starting with '-', plus a lone "-", in the order given.
    std::vector<std::string> positional;
    std::string output;
    std::string key;
    // Set by --key even when the value given is empty, so KeyOf then uses that text instead of the
    // build's key.
    bool haveKey = false;
    bool help = false;
    bool store = false;
    // Takes precedence over --key in KeyOf; only Pack refuses the two together.
    bool alternativeKey = false;
    bool allowAny = false;
    // Used by stage prove when --seconds or --quiet is absent. ParseArgs accepts only values above
    // 0 and at most 86400.
    double seconds = 600, quietSeconds = 60;
    // Overridden by --version, which ParseArgs limits to a single digit from 0 to 4.
    int version = archive::kNewestVersion;
    // Holds the first problem found, where ParseArgs stops. Every caller turns a non-empty error
    // into a usage error before doing any work.
    std::string error;
};

// Every command shares this parser, so any option is accepted by any command and ignored where it
// does not apply. Options may come before, between or after positional arguments, and a repeated
// option keeps its last value. Parsing stops at the first error, leaving later arguments unread.
Args ParseArgs(int argc, char** argv, int first) {
    Args a;
    for (int i = first; i < argc; ++i) {
        std::string s = argv[i];
        // Takes the next argument as the option's value whatever it looks like: `-o --help` writes
        // to a file named --help instead of asking for help.
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) {
                a.error = s + " needs a value";
                return false;
            }
            *out = argv[++i];
            return true;
        };
        if (s == "--help" || s == "-h") {
            a.help = true;
        } else if (s == "-o" || s == "--output") {
            if (!value(&a.output)) break;
        } else if (s == "--key") {
            if (!value(&a.key)) break;
            a.haveKey = true;
        } else if (s == "--store") {
            a.store = true;
        } else if (s == "--alternative-key") {
            a.alternativeKey = true;
        } else if (s == "--allow-any") {
            a.allowAny = true;
        } else if (s == "--seconds" || s == "--quiet") {
            std::string v;
            if (!value(&v)) break;
            char* end = nullptr;
            const double n = std::strtod(v.c_str(), &end);
            // Rejects an empty value, trailing text such as "12s", and anything outside (0,
            // 86400]. The negated test also turns away NaN, and "inf" fails the upper bound, while
            // "90.5" and "1e3" are accepted.
            if (v.empty() || *end != '\0' || !(n > 0 && n <= 86400)) {
                a.error = s + " must be a number of seconds above 0, at most 86400";
                break;
            }
            (s == "--seconds" ? a.seconds : a.quietSeconds) = n;
        } else if (s == "--version") {
            std::string v;
            if (!value(&v)) break;
            // Exactly one character is allowed, so "04" or "4.0" is refused even though each names
            // a valid version.
            if (v.size() != 1 || v[0] < '0' || v[0] > '4') {
                a.error = "--version must be 0 to 4";
                break;
            }
            a.version = v[0] - '0';
        } else if (s.size() > 1 && s[0] == '-') {
            a.error = "unknown option " + s;
            break;
        } else {
            a.positional.push_back(s);
        }
    }
    return a;
}

// The alternative key wins when both are given; Pack refuses that pair, while unpack and list do
// not. Otherwise the --key text is used, else the key compiled in through MILTVAN_ARCHIVE_KEY.
archive::Key KeyOf(const Args& a) {
    if (a.alternativeKey) return archive::AlternativeKey();
    return archive::MakeKey(a.haveKey ? a.key.c_str() : MILTVAN_ARCHIVE_KEY);
}

// The error text for an output path that is there but is no file to replace (a folder, a FIFO,
// a device); empty when it may be written.
std::string OutputProblem(const std::string& path) {
    // Commands call this before the real work, so a bad -o fails early. The path is prefixed so
    // the message stands alone.
    std::string problem = NotAFileProblem(path);
    return problem.empty() ? problem : path + ": " + problem;
}

// Goes through WriteBytesAtomic, so the file is either replaced whole or left as it was.
bool WriteText(const std::string& path, const std::string& text) {
    return WriteBytesAtomic(path, text.data(), text.size());
}

// Reads a stage file of any size into `record` (zeroed first, so a short file shows zeros): the
// tool looks into files the game would refuse. False and the one-line error text when it cannot.
bool LoadStage(const std::string& path, StageRecord* record, uint64_t* size, std::string* error) {
    *record = StageRecord{};
    HostFile file;
    // The limit keeps at most one record's bytes. A longer file's extra bytes are not copied,
    // while `size` still reports the file's length, which StageInfo and StageDump turn into a
    // warning or a note.
    if (!ReadHostFile(path, sizeof(StageRecord), &file)) {
        *error = path + ": " + file.problem;
        return false;
    }
    if (!file.bytes.empty()) std::memcpy(record, file.bytes.data(), file.bytes.size());
    *size = file.size;
    return true;
}

// Whether the game would open the stage file: exactly a record's size and its check sum right.
// False with the reason when it would not (or when the file cannot be read).
bool StageFileOpens(const std::string& path, std::string* why) {
    HostFile file;
    // The limit is one byte above a record's size, so reading stays bounded while an over-long
    // file still shows a size that fails the test below.
    if (!ReadHostFile(path, sizeof(StageRecord) + 1, &file)) {
        *why = file.problem;
        return false;
    }
    if (file.size != uint64_t(kStageFileSize)) {
        *why = "the file is " + std::to_string(file.size) + " bytes, not " +
               std::to_string(kStageFileSize);
        return false;
    }
    // Only a file of the exact size gets here; StageBytesOpen then judges its bytes and gives the
    // reason when they do not open.
    return StageBytesOpen(std::string(file.bytes.begin(), file.bytes.end()), why);
}

// ---- archives ----

int Pack(const Args& a) {
    // Checks run in order: help, then argument misuse (exit 2), then the output path (exit 1), all
    // before PackFolder touches the folder or the archive.
    if (a.help) return Usage(kPackHelp);
    if (a.positional.size() != 1) return UsageError("pack needs one folder", "pack");
    if (a.output.empty()) return UsageError("pack needs -o NAME.pack", "pack");
    if (a.haveKey && a.alternativeKey)
        return UsageError("--key and --alternative-key exclude each other", "pack");
    if (std::string problem = OutputProblem(a.output); !problem.empty()) return Error(problem);
    PackOptions options;
    options.version = a.version;
    options.compress = !a.store;
    options.key = KeyOf(a);
    PackStats stats;
    std::string why;
    if (!PackFolder(a.positional[0], a.output, options, &stats, &why)) return Error(why);
    // The counts are the PackStats that PackFolder filled in; bytesStored set against bytesIn
    // shows what compression saved.
    std::printf("%s: %d files in %d folders, %d compressed, %llu bytes stored of %llu\n",
                a.output.c_str(), stats.files, stats.folders, stats.compressed,
                static_cast<unsigned long long>(stats.bytesStored),
                static_cast<unsigned long long>(stats.bytesIn));
    return 0;
}

// A name as the terminal should show it: control characters (a newline, the start of an escape
// sequence, in ASCII or as UTF-8 C1 codes) as \xNN, so that a crafted name cannot move the
// cursor or fake a line of output.
std::string Shown(const std::string& name) {
    // Bytes below 0x20 and 0x7F become \xNN, and so do both bytes of a UTF-8 C1 character (0xC2,
    // then 0x80 to 0x9F). All other bytes pass through, so other UTF-8 and Shift-JIS names stay
    // readable. For example, "a", newline, "b" prints as a\x0ab, and 0xC2 0x85 prints as \xc2\x85.
    std::string out;
    char buf[8];
    for (size_t i = 0; i < name.size(); ++i) {
        const uint8_t b = uint8_t(name[i]);
        const bool c1 = b == 0xC2 && i + 1 < name.size() && uint8_t(name[i + 1]) >= 0x80 &&
                        uint8_t(name[i + 1]) <= 0x9F;
        if (b < 0x20 || b == 0x7F || c1) {
            std::snprintf(buf, sizeof buf, "\\x%02x", b);
            out += buf;
            // The second byte of a C1 pair is consumed here so the loop does not look at it again.
            if (c1) {
                std::snprintf(buf, sizeof buf, "\\x%02x", uint8_t(name[++i]));
                out += buf;
            }
        } else {
            out += char(b);
        }
    }
    return out;
}

// Prints the error itself, so callers only return 1 when it gives false.
bool OpenForTool(const Args& a, const std::string& path, ArchiveImage* image) {
    std::string why;
    if (!OpenArchiveImage(path, KeyOf(a), image, &why)) {
        Error(path + ": " + why);
        return false;
    }
    return true;
}

// Prints a header line with the version, the code page and the entry count, then one row per
// entry. Folders show dashes and a trailing slash, and stored files show the word "stored" instead
// of a stored size. Every name passes through Shown.
int List(const Args& a) {
    if (a.help) return Usage(kListHelp);
    if (a.positional.size() != 1) return UsageError("list needs one archive", "list");
    ArchiveImage image;
    if (!OpenForTool(a, a.positional[0], &image)) return 1;
    std::vector<std::pair<std::string, ArchiveEntry>> entries;
    std::string why;
    if (!ListArchive(image, &entries, &why)) return Error(a.positional[0] + ": " + why);
    std::printf("version %d, code page %u, %zu entries\n", image.version, image.codePage,
                entries.size());
    for (const auto& e : entries) {
        if (e.second.IsDirectory()) {
            std::printf("%10s %10s  %s/\n", "-", "-", Shown(e.first).c_str());
        } else if (e.second.IsCompressed()) {
            std::printf("%10u %10u  %s\n", e.second.size, e.second.storedSize,
                        Shown(e.first).c_str());
        } else {
            std::printf("%10u %10s  %s\n", e.second.size, "stored", Shown(e.first).c_str());
        }
    }
    return 0;
}

// A name from an archive is one path component that stays inside the output folder. A "\"
// that is the second byte of a two-byte character (Shift-JIS "ソ" is 0x83 0x5C) is part of the
// name, as the game reads it.
bool SafeName(const std::string& name, uint32_t codePage) {
    // Tests the entry's own name, not its path in the archive. It rejects an empty name, "." and
    // "..", any '/', and a backslash that HasSeparatingBackslash judges a separator for this code
    // page.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           !archive::HasSeparatingBackslash(name, codePage);
}

// Works in two passes so that a refusal leaves the disk untouched. The first pass checks every
// name, looks for duplicates, checks every target and reads every entry; only then does the second
// create folders and write files. Each entry is read in both passes, so only one entry's bytes are
// held at a time.
int Unpack(const Args& a) {
    if (a.help) return Usage(kUnpackHelp);
    if (a.positional.size() != 1) return UsageError("unpack needs one archive", "unpack");
    if (a.output.empty()) return UsageError("unpack needs -o DIR", "unpack");
    ArchiveImage image;
    if (!OpenForTool(a, a.positional[0], &image)) return 1;
    struct stat st;
    // An output path that exists and is not a folder is refused before the archive is listed. A
    // missing one is created only after every check passes.
    if (stat(a.output.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return Error(a.output + ": not a folder");
    std::vector<std::pair<std::string, ArchiveEntry>> entries;
    std::string why;
    if (!ListArchive(image, &entries, &why)) return Error(a.positional[0] + ": " + why);
    for (const auto& e : entries)
        if (!SafeName(e.second.name, image.codePage))
            return Error(a.positional[0] + ": unsafe name '" + Shown(e.first) + "' in the archive");
    // The game reads the first of two such entries and never the second; unpacking one over
    // the other would hide which, so such an archive is refused whole.
    std::string twice = FirstDuplicateEntry(entries, image.codePage);
    if (!twice.empty())
        return Error(a.positional[0] + ": two entries named '" + Shown(twice) +
                     "' in one folder (the game reads only the first); nothing unpacked");
    // Reused for each entry; the first pass reads into it only to show that every entry can be
    // read.
    std::vector<uint8_t> bytes;
    for (const auto& e : entries) {
        // Everything is checked before the first file is written: a damaged archive or a
        // place that cannot take a file leaves the folder as it was.
        const std::string target = a.output + "/" + e.first;
        if (e.second.IsDirectory()) {
            // A folder entry whose place already holds a file would make the later mkdir fail, so
            // it is refused now.
            if (stat(target.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
                return Error(Shown(target) + ": not a folder");
            continue;
        }
        if (std::string problem = OutputProblem(target); !problem.empty())
            return Error(Shown(problem));
        if (!ReadArchiveEntry(image, e.second, &bytes, &why))
            return Error(a.positional[0] + ": " + Shown(e.first) + ": " + why);
    }
    // Only the output folder itself is created, not its parents. EEXIST means it was there
    // already, and the earlier stat showed that such a thing is a folder.
    if (mkdir(a.output.c_str(), 0777) != 0 && errno != EEXIST)
        return Error(a.output + ": cannot create the folder");
    int files = 0;
    for (const auto& e : entries) {
        std::string target = a.output + "/" + e.first;
        if (e.second.IsDirectory()) {
            // EEXIST lets an unpack go into a tree that already has these folders.
            if (mkdir(target.c_str(), 0777) != 0 && errno != EEXIST)
                return Error(Shown(target) + ": cannot create the folder");
            continue;
        }
        if (!ReadArchiveEntry(image, e.second, &bytes, &why))
            return Error(a.positional[0] + ": " + Shown(e.first) + ": " + why);
        // Synced all at once below: a sync per file and folder would be a wait per file of a
        // large archive.
        if (!WriteBytesAtomic(target, bytes.data(), bytes.size(), AtomicSync::Later))
            return Error(Shown(target) + ": cannot write");
        // Counts files only; folder entries are not part of the printed total.
        ++files;
    }
    // If this fails, the files are written but may not be on the disk yet, and the command exits
    // 1.
    if (!SyncHostFiles(a.output))
        return Error(a.output + ": cannot sync the unpacked files to the disk");
    std::printf("%s: %d files written under %s\n", a.positional[0].c_str(), files,
                a.output.c_str());
    return 0;
}

// ---- stages ----

int StageInfo(const Args& a) {
    // Loads the file whatever its size so that even a refused file is described. All warnings and
    // the summary are printed first, and only then does a refusal turn into exit 1.
    if (a.help) return Usage(kStageInfoHelp);
    if (a.positional.size() != 1) return UsageError("stage info needs one file", "stage");
    const std::string& path = a.positional[0];
    uint64_t size = 0;
    std::string error;
    // A record is a whole stage file's worth of bytes, so it is kept on the heap; `r` is a
    // read-only view of it for the checks below.
    std::unique_ptr<StageRecord> owned(new StageRecord());
    const StageRecord& r = *owned;
    if (!LoadStage(path, owned.get(), &size, &error)) return Error(error);
    std::vector<std::string> warnings;
    std::string refusal;
    // The game's verdict is taken from the file itself, not from the zero-filled copy LoadStage
    // made.
    const bool opens = StageFileOpens(path, &refusal);
    if (size != uint64_t(kStageFileSize))
        warnings.push_back("the file is " + std::to_string(size) + " bytes, not " +
                           std::to_string(kStageFileSize) +
                           (size < uint64_t(kStageFileSize) ? " (the rest reads as zero)"
                                                            : " (the rest is ignored)"));

    // Compared below with the stored sum; a mismatch is what makes the game refuse a file of the
    // right size.
    int32_t computed = ComputeCheckSum(r);
    int byClass[3] = {};
    int used = 0, badType = 0, badPosition = 0, oddUsed = 0;
    // Only slots whose used flag is exactly 1 count as blocks. Any other non-zero flag is counted
    // as odd, and the slot is skipped.
    for (int i = 0; i < kBlockSlots; ++i) {
        if (r.blockUsed[i] != 0 && r.blockUsed[i] != 1) ++oddUsed;
        if (r.blockUsed[i] != 1) continue;
        ++used;
        int32_t type = r.blockType[i];
        if (type < 0 || type >= kBlockTypes) ++badType;
        byClass[BlockClassOf(type)]++;
        if (!std::isfinite(r.blockX[i]) || !std::isfinite(r.blockY[i])) ++badPosition;
    }
    if (badPosition)
        warnings.push_back(std::to_string(badPosition) + " block(s) at no real position");
    if (oddUsed)
        warnings.push_back(std::to_string(oddUsed) + " slot(s) whose used flag is neither 0 nor 1");

    // Each trigger slot is live (counted by kind), spent (a kind negated, from -last to -first),
    // free, or of an unknown kind. Only live triggers have their values checked.
    int kinds[kTriggerKindLast + 1] = {}, live = 0, spent = 0, odd = 0, badTrigger = 0;
    for (int t = 0; t < kTriggerSlots; ++t) {
        int32_t k = r.triggerKind[t];
        if (IsLiveTrigger(k))
            kinds[k]++, live++;
        else if (k >= -kTriggerKindLast && k <= -kTriggerKindFirst)
            spent++;
        else if (k != kTriggerFree)
            odd++;
        if (!IsLiveTrigger(k)) continue;
        // A live trigger is out of range when a scroll value leaves -9999 to 9999, its repeat is
        // above 1, an After trigger's value leaves 0 to 255, a TouchCount trigger's value leaves 1
        // to 9999, or its position is not finite.
        bool bad =
            r.triggerScrollX[t] < -9999 || r.triggerScrollX[t] > 9999 ||
            r.triggerScrollY[t] < -9999 || r.triggerScrollY[t] > 9999 || r.triggerRepeat[t] > 1 ||
            (k == kTriggerAfter && (r.triggerValue[t] < 0 || r.triggerValue[t] > 255)) ||
            (k == kTriggerTouchCount && (r.triggerValue[t] < 1 || r.triggerValue[t] > 9999)) ||
            !std::isfinite(r.triggerX[t]) || !std::isfinite(r.triggerY[t]);
        if (bad) ++badTrigger;
    }
    if (odd) warnings.push_back(std::to_string(odd) + " trigger(s) of an unknown kind");
    if (badTrigger)
        warnings.push_back(std::to_string(badTrigger) +
                           " trigger(s) with values outside the editor's ranges");
    for (const std::string& w : OutOfEditorRange(r)) warnings.push_back(w);
    for (const std::string& w : DeadEndViews(r)) warnings.push_back(w);
    {
        // The neighbour flags are recomputed on a copy, so the record printed stays as the file
        // has it. A difference means the file was not saved the way a save computes them.
        std::unique_ptr<StageRecord> recomputed(new StageRecord(r));
        ComputeNeighbours(recomputed.get());
        if (std::memcmp(recomputed->blockNeighbours, r.blockNeighbours, sizeof r.blockNeighbours) !=
            0)
            warnings.push_back("the neighbour flags are not as a save computes them");
    }

    std::printf("%s\n", path.c_str());
    if (computed == r.checkSum)
        std::printf("check sum: holds (%d)\n", int(computed));
    else
        std::printf("check sum: FAILS (stored %d, computed %d); the game refuses to open it\n",
                    int(r.checkSum), int(computed));
    std::printf("blocks: %d (bullet/breakable %d, unbreakable %d, special %d)\n", used, byClass[0],
                byClass[1], byClass[2]);
    std::printf("triggers: %d live (", live);
    for (int k = kTriggerKindFirst; k <= kTriggerKindLast; ++k)
        std::printf("%s%s %d", k > kTriggerKindFirst ? ", " : "", TriggerKindWord(k), kinds[k]);
    std::printf("), %d spent\n", spent);
    // The meaning is printed only for a clear rule the game knows. The target is printed only for
    // the count rule, the one rule that uses it.
    if (IsKnownClearRule(r.clearRule))
        std::printf("clear rule: %d, %s", int(r.clearRule), ClearRuleMeaning(r.clearRule));
    else
        std::printf("clear rule: %d", int(r.clearRule));
    if (r.clearRule == kClearCount) std::printf(" (%d)", int(r.clearTarget));
    std::printf("\nstart: scroll speed %d, lives %d, bombs %d, balls %d\n", int(r.scrollSpeedMax),
                int(r.lives), int(r.bombs), int(r.ballStock));
    for (const std::string& w : warnings) std::printf("warning: %s\n", w.c_str());
    if (opens) return 0;
    // Flushes the report before the error goes to the standard error, so the refusal comes after
    // it when both share a terminal or a file.
    std::fflush(stdout);
    return Error(path + ": the game refuses this file: " + refusal);
}

// Checks every file even after one is refused; the status becomes 1 at the first refusal and stays
// so. Dead-end warnings are printed only for files the game opens, on the standard output.
int StageCheck(const Args& a) {
    if (a.help) return Usage(kStageCheckHelp);
    if (a.positional.empty()) return UsageError("stage check needs a file", "stage");
    int status = 0;
    for (const std::string& path : a.positional) {
        std::string why;
        if (!StageFileOpens(path, &why)) {
            status = Error(path + ": the game refuses this file: " + why);
        } else {
            std::printf("%s: the game opens it\n", path.c_str());
            std::unique_ptr<StageRecord> record(new StageRecord());
            uint64_t size = 0;
            // The file is read a second time to get the record for DeadEndViews. If that read
            // fails, no warnings are printed and the status is unchanged.
            if (LoadStage(path, record.get(), &size, &why))
                for (const std::string& w : DeadEndViews(*record))
                    std::printf("%s: warning: %s\n", path.c_str(), w.c_str());
        }
    }
    return status;
}

// Refuses early, before parsing, when the output path cannot be replaced. Every out-of-range value
// is reported before exiting 1, so one run shows them all. Dead-end views only warn and never stop
// the build.
int StageBuild(const Args& a) {
    if (a.help) return Usage(kStageBuildHelp);
    if (a.positional.size() != 1) return UsageError("stage build needs one text file", "stage");
    if (a.output.empty()) return UsageError("stage build needs -o FILE", "stage");
    std::string text, why;
    if (!ReadTextFile(a.positional[0], &text, &why)) return Error(why);
    if (std::string problem = OutputProblem(a.output); !problem.empty()) return Error(problem);
    std::unique_ptr<StageRecord> record(new StageRecord());
    if (!StageFromText(text, record.get(), &why)) return Error(a.positional[0] + ": " + why);
    const std::vector<std::string> outside = OutOfEditorRange(*record);
    if (!outside.empty() && !a.allowAny) {
        for (const std::string& w : outside)
            Error(a.positional[0] + ": " + w + "; the editor cannot set it (--allow-any builds it)");
        return 1;
    }
    for (const std::string& w : DeadEndViews(*record))
        std::fprintf(stderr, "miltvan-tool: warning: %s: %s\n", a.positional[0].c_str(), w.c_str());
    // The record is written as it is in memory, a whole record's bytes, and replaces the output
    // atomically.
    if (!WriteBytesAtomic(a.output, record.get(), sizeof(StageRecord)))
        return Error(a.output + ": cannot write");
    return 0;
}

// Notes go to the standard error, so stage text on the standard output stays clean for
// redirection.
int StageDump(const Args& a) {
    if (a.help) return Usage(kStageDumpHelp);
    if (a.positional.size() != 1) return UsageError("stage dump needs one stage file", "stage");
    uint64_t size = 0;
    std::string error;
    std::unique_ptr<StageRecord> record(new StageRecord());
    if (!LoadStage(a.positional[0], record.get(), &size, &error)) return Error(error);
    if (std::string problem = OutputProblem(a.output); !problem.empty()) return Error(problem);
    std::vector<std::string> notes;
    if (size != uint64_t(kStageFileSize))
        notes.push_back("the file is " + std::to_string(size) + " bytes, not " +
                        std::to_string(kStageFileSize));
    // StageToText may add its own notes after the one about the size.
    std::string text = StageToText(*record, &notes);
    for (const std::string& n : notes)
        std::fprintf(stderr, "miltvan-tool: note: %s: %s\n", a.positional[0].c_str(), n.c_str());
    if (a.output.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        // A failed flush, such as on a full disk or a closed pipe, gives exit 1.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    return WriteText(a.output, text) ? 0 : Error(a.output + ": cannot write");
}

int Stage(int argc, char** argv) {
    // render takes its own arguments and is handed everything after its name unparsed. The other
    // subcommands share ParseArgs, which starts after the subcommand word.
    if (argc < 3) return UsageError("stage needs info, check, prove, build, dump or render", "stage");
    std::string sub = argv[2];
    if (sub == "render") return StageRender(argc - 3, argv + 3);
    Args a = ParseArgs(argc, argv, 3);
    // A help word in the subcommand's place wins even when the arguments after it do not parse.
    if (sub == "--help" || sub == "-h" || sub == "help") return Usage(kStageHelp);
    if (!a.error.empty()) return UsageError(a.error, "stage");
    if (sub == "info") return StageInfo(a);
    if (sub == "check") return StageCheck(a);
    // prove's checks are made inline here, and StageProve gets the files and both time limits.
    if (sub == "prove") {
        if (a.help) return Usage(kStageProveHelp);
        if (a.positional.empty()) return UsageError("stage prove needs a stage", "stage");
        return StageProve(a.positional, a.seconds, a.quietSeconds);
    }
    if (sub == "build") return StageBuild(a);
    if (sub == "dump") return StageDump(a);
    return UsageError("unknown stage command '" + sub + "'", "stage");
}

// ---- the catalogue ----

int Catalogue(int argc, char** argv) {
    // --help anywhere prints the catalogue help. Every subcommand needs exactly one positional
    // argument, and this is checked before the subcommand is matched.
    if (argc < 3) return UsageError("catalogue needs build or dump", "catalogue");
    std::string sub = argv[2];
    Args a = ParseArgs(argc, argv, 3);
    if (sub == "--help" || sub == "-h" || sub == "help" || a.help) return Usage(kCatalogueHelp);
    if (!a.error.empty()) return UsageError(a.error, "catalogue");
    if (a.positional.size() != 1)
        return UsageError("catalogue " + sub + " needs one file", "catalogue");
    // Value-initialised, so when dump is given a short file, the rest of the catalogue stays zero.
    std::unique_ptr<StageCatalogue> c(new StageCatalogue());
    if (sub == "build") {
        if (a.output.empty()) return UsageError("catalogue build needs -o FILE", "catalogue");
        std::string text, why;
        if (!ReadTextFile(a.positional[0], &text, &why)) return Error(why);
        if (std::string problem = OutputProblem(a.output); !problem.empty()) return Error(problem);
        // Per the help text, the #name and #par lines are comments to this build; the names and
        // pars subcommands read them instead.
        if (!CatalogueFromText(text, c.get(), &why)) return Error(a.positional[0] + ": " + why);
        if (!WriteBytesAtomic(a.output, c.get(), sizeof(StageCatalogue)))
            return Error(a.output + ": cannot write");
        return 0;
    }
    if (sub == "names") {
        if (a.output.empty()) return UsageError("catalogue names needs -o FILE", "catalogue");
        std::string text, names, why;
        if (!ReadTextFile(a.positional[0], &text, &why)) return Error(why);
        if (std::string problem = OutputProblem(a.output); !problem.empty()) return Error(problem);
        if (!StageNamesFromCatalogueText(text, &names, &why))
            return Error(a.positional[0] + ": " + why);
        return WriteText(a.output, names) ? 0 : Error(a.output + ": cannot write");
    }
    if (sub == "pars") {
        if (a.output.empty()) return UsageError("catalogue pars needs -o FILE", "catalogue");
        std::string text, pars, why;
        if (!ReadTextFile(a.positional[0], &text, &why)) return Error(why);
        if (std::string problem = OutputProblem(a.output); !problem.empty()) return Error(problem);
        if (!StageParsFromCatalogueText(text, &pars, &why))
            return Error(a.positional[0] + ": " + why);
        return WriteText(a.output, pars) ? 0 : Error(a.output + ": cannot write");
    }
    if (sub == "dump") {
        const std::string& path = a.positional[0];
        HostFile file;
        // At most one catalogue's bytes are read: a longer file's rest is dropped, and a shorter
        // one leaves zeros.
        if (!ReadHostFile(path, sizeof(StageCatalogue), &file))
            return Error(path + ": " + file.problem);
        if (std::string problem = OutputProblem(a.output); !problem.empty()) return Error(problem);
        if (!file.bytes.empty()) std::memcpy(c.get(), file.bytes.data(), file.bytes.size());
        // As stage dump: a file of the wrong size is still shown, with a note.
        if (file.size != sizeof(StageCatalogue))
            std::fprintf(stderr, "miltvan-tool: note: %s: the file is %llu bytes, not %zu%s\n",
                         path.c_str(), static_cast<unsigned long long>(file.size),
                         sizeof(StageCatalogue),
                         file.size < sizeof(StageCatalogue) ? " (the rest reads as zero)"
                                                            : " (the rest is ignored)");
        std::string text = CatalogueToText(*c);
        if (a.output.empty()) {
            std::fputs(text.c_str(), stdout);
            return 0;
        }
        return WriteText(a.output, text) ? 0 : Error(a.output + ": cannot write");
    }
    return UsageError("unknown catalogue command '" + sub + "'", "catalogue");
}

// The records file the game would read, for `records` without a file.
std::string GameRecordsPath() {
    // Prefers records.dat in the player's folder when it exists there. Otherwise it falls back to
    // the relative System/records.dat, and if that is missing, ReadHostFile reports it.
    const std::string player = XdgPlayerFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    struct stat st;
    if (!player.empty() && stat((player + "/records.dat").c_str(), &st) == 0)
        return player + "/records.dat";
    return "System/records.dat";
}

// The built-in stage (KAAS) whose file beside the records, or in the game's System folder,
// has this content; "-" when none has.
struct BuiltinDigests {
    // Digest and file-name pairs in scan order. NameOf returns the first match, so a digest found
    // in two scanned folders keeps the name from the first scan.
    std::vector<std::pair<uint64_t, std::string>> known;
    // Tries every name of kind 0 or 2, area 00 to 99 and stage 0 to 9, 2000 candidates in all:
    // kind 2, area 5, stage 3 gives "2053.mtvn". Only files of exactly a stage file's size that
    // read in full are recorded.
    void Scan(const std::string& folder) {
        for (int kind : {0, 2})
            for (int area = 0; area < 100; ++area)
                for (int s = 0; s < 10; ++s) {
                    char name[16];
                    std::snprintf(name, sizeof name, "%d%02d%d", kind, area, s);
                    const std::string path = folder + "/" + name + ".mtvn";
                    struct stat st;
                    if (stat(path.c_str(), &st) != 0 || st.st_size != kStageFileSize) continue;
                    std::unique_ptr<StageRecord> record(new StageRecord());
                    if (ReadStageFile(path, record.get()) != kStageFileSize) continue;
                    known.emplace_back(StageRecordDigest(*record), name);
                }
    }
    std::string NameOf(uint64_t digest) const {
        for (const auto& k : known)
            if (k.first == digest) return k.second;
        // "-" marks a stage whose content matches no scanned built-in file.
        return "-";
    }
};

int Records(const Args& a) {
    if (a.help) return Usage(kRecordsHelp);
    if (a.positional.size() > 1) return UsageError("records takes at most one file", "records");
    const std::string path = a.positional.empty() ? GameRecordsPath() : a.positional[0];
    HostFile file;
    // The largest a records file can be is its header plus the most stages it can record. Reading
    // one byte more lets the size test below catch an oversized file before any decoding.
    const size_t limit = sizeof(RecordsHeader) + size_t(kMostRecordedStages) * sizeof(StageBest);
    if (!ReadHostFile(path, limit + 1, &file)) return Error(path + ": " + file.problem);
    std::vector<StageBest> stages;
    std::string why;
    if (file.size > limit) return Error(path + ": the file is too large to be a records file");
    if (!DecodeRecords(file.bytes.data(), file.bytes.size(), &stages, &why))
        return Error(path + ": " + why);
    BuiltinDigests builtin;
    const size_t slash = path.rfind('/');
    // Built-in stages are looked for beside the records file first; the data folder's System
    // folder is scanned only when nothing was found there.
    builtin.Scan(slash == std::string::npos ? "." : path.substr(0, slash));
    if (builtin.known.empty()) {
        const DataFolderChoice data = FindDataFolder("", CurrentDirectory(), ProgramFolder());
        if (!data.folder.empty()) builtin.Scan(data.folder + "/System");
    }
    static const char* const kMedalWords[] = {"-", "bronze", "silver", "gold"};
    std::printf("%-6s %-16s %11s %10s %-7s %s\n", "stage", "digest", "best result", "best time",
                "medal", "clears/attempts");
    for (const StageBest& s : stages) {
        // A stage that was never cleared has no best time to show.
        const std::string time = s.clears > 0 ? RecordTimeText(s.bestFrames) : "-";
        std::printf("%-6s %016llx %11d %10s %-7s %d/%d\n", builtin.NameOf(s.stageDigest).c_str(),
                    static_cast<unsigned long long>(s.stageDigest), s.bestResult, time.c_str(),
                    kMedalWords[s.bestMedal], s.clears, s.attempts);
    }
    std::printf("%zu stage%s\n", stages.size(), stages.size() == 1 ? "" : "s");
    return 0;
}

}  // namespace

// With no command, the top help goes to the standard error with exit 2. stage, catalogue and
// stagepack are handed argv whole because they read their own subcommand at argv[2]; the other
// commands parse their options from argv[2] on.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kTopHelp, stderr);
        return 2;
    }
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") return Usage(kTopHelp);
    if (command == "stage") return Stage(argc, argv);
    if (command == "catalogue") return Catalogue(argc, argv);
    if (command == "stagepack") return StagePackCommand(argc, argv);
    Args a = ParseArgs(argc, argv, 2);
    // An option error is reported before the command name is checked, with that command's help
    // hint.
    if (!a.error.empty()) return UsageError(a.error, command.c_str());
    if (command == "pack") return Pack(a);
    if (command == "unpack") return Unpack(a);
    if (command == "list") return List(a);
    if (command == "records") return Records(a);
    return UsageError("unknown command '" + command + "'", "");
}
