// miltvan-tool stagepack: a folder of stages made into a stage pack, and packs checked as the
// game reads them.
// SPDX-License-Identifier: MIT
#include "stagepack.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/host_files.h"
#include "stage/stage_pack.h"
#include "stage/stage_text.h"
#include "tools/common/zip_writer.h"

namespace {

// Printed to stdout with exit status 0, either as the subcommand or when --help or -h appears
// anywhere after it.
const char kHelp[] =
    "usage: miltvan-tool stagepack new FOLDER\n"
    "       miltvan-tool stagepack build FOLDER -o NAME.zip\n"
    "       miltvan-tool stagepack check PACK...\n"
    "       miltvan-tool stagepack info PACK\n"
    "\n"
    "A stage pack is one zip (or a folder of the same layout) with pack.txt and the stages it\n"
    "names, stage texts (.txt) or stage files (.mtvn); players drop it into the game's packs\n"
    "folder. See docs/packs.md.\n"
    "\n"
    "new    writes FOLDER/pack.txt naming the stages in FOLDER, to be filled in\n"
    "build  checks every stage of FOLDER's pack.txt and writes the pack as a zip\n"
    "check  exits 0 when the game shows every PACK, 1 (saying why) when it skips one\n"
    "info   what the game shows of PACK: title, author, areas, stages and pars\n";

// Status 1 is for a pack, folder or file that fails. Callers return this value directly, so each
// failure prints exactly one prefixed line to stderr.
int Fail(const std::string& text) {
    std::fprintf(stderr, "miltvan-tool: %s\n", text.c_str());
    return 1;
}

// Status 2 separates a malformed command line from a failed pack, so scripts can tell the two
// apart.
int UsageFail(const std::string& text) {
    std::fprintf(stderr, "miltvan-tool: %s (try: miltvan-tool stagepack --help)\n", text.c_str());
    return 2;
}

// "1 area", "3 areas".
std::string Count(size_t n, const char* thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// Names starting with a dot, names with no dot and pack.txt itself are refused. The extension is
// lowered in ASCII only, so "Cave.MTVN" counts and "cave.mtvn.bak" does not.
bool IsStageName(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name == "pack.txt" || name[0] == '.') return false;
    std::string ext = name.substr(dot);
    for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == ".txt" || ext == ".mtvn";
}

// The pack id a folder's name suggests: its letters and digits, other characters as '-'.
std::string IdFrom(const std::string& folder) {
    // Trailing slashes are dropped, but one character is kept, so "/" stays "/" and ends up as
    // "my-pack".
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const size_t slash = base.rfind('/');
    if (slash != std::string::npos) base = base.substr(slash + 1);
    std::string id;
    // Runs of other characters become one '-', and leading ones are dropped because id is still
    // empty. For example, "stages/My Cool_Pack!/" gives base "My Cool_Pack!", then
    // "my-cool-pack-", which is trimmed to "my-cool-pack".
    for (char c : base) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum)
            id += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        else if (!id.empty() && id.back() != '-')
            id += '-';
    }
    while (!id.empty() && id.back() == '-') id.pop_back();
    if (id.size() > 48) id.resize(48);
    // A name with no letters or digits falls back to "my-pack".
    return id.empty() ? "my-pack" : id;
}

int New(const std::vector<std::string>& args) {
    if (args.size() != 1) return UsageFail("stagepack new needs one folder");
    const std::string& folder = args[0];
    DIR* dir = opendir(folder.c_str());
    if (!dir) return Fail(folder + ": not a folder that can be read");
    std::vector<std::string> stages;
    // A name is kept only if it is a stage extension, a regular file (stat follows links), has no
    // PackNameProblem and has no space, since pack.txt lines separate words with spaces.
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        struct stat st;
        if (IsStageName(name) && stat((folder + "/" + name).c_str(), &st) == 0 &&
            S_ISREG(st.st_mode) && PackNameProblem(name).empty() &&
            name.find(' ') == std::string::npos)
            stages.push_back(name);
    }
    closedir(dir);
    // Byte-order sorting makes the starting play order alphabetical, with capitals before lower
    // case.
    std::sort(stages.begin(), stages.end());
    if (stages.empty()) return Fail(folder + ": no stage texts (.txt) or stage files (.mtvn)");
    const std::string target = folder + "/pack.txt";
    struct stat st;
    // lstat counts even a dangling link as present, so an existing pack.txt is never replaced.
    if (lstat(target.c_str(), &st) == 0) return Fail(target + ": already there; nothing written");
    PackInfo info;
    info.format = kPackFormatVersion;
    info.id = IdFrom(folder);
    info.title = "My stages";
    info.author = "Your name";
    info.version = "1";
    info.description = "One line about the pack.";
    // A new area starts every kPackStagesPerArea stages. With N per area, stage i goes to area i/N
    // + 1, and only the last area can be short.
    for (size_t i = 0; i < stages.size(); ++i) {
        if (i % kPackStagesPerArea == 0)
            info.areas.push_back(PackArea{"Area " + std::to_string(info.areas.size() + 1), {}});
        // Par 0 means no par, and no record is attached. The file only names stages.
        info.areas.back().stages.push_back(PackStage{stages[i], 0, nullptr});
    }
    // The limit is checked on the number of areas after grouping, which is why the message
    // multiplies both limits.
    if (int(info.areas.size()) > kPackMaxAreas)
        return Fail(folder + ": more stages than a pack holds (" +
                    std::to_string(kPackMaxAreas * kPackStagesPerArea) + ")");
    // The '#' guide lines go ahead of the PackText output so that the filled-in fields follow
    // them.
    const std::string text =
        "# The pack's pack.txt: fill in the title, author and description, put the stages in\n"
        "# play order (up to " +
        std::to_string(kPackStagesPerArea) +
        " an area), give pars (stage NAME par=SECONDS), then\n"
        "# miltvan-tool stagepack build FOLDER -o NAME.zip\n" +
        PackText(info);
    if (!WriteBytesAtomic(target, text.data(), text.size())) return Fail(target + ": cannot write");
    std::printf("%s: %s in %s; fill in the title and author\n", target.c_str(),
                Count(stages.size(), "stage").c_str(), Count(info.areas.size(), "area").c_str());
    return 0;
}

int Build(const std::vector<std::string>& args, const std::string& output) {
    if (args.size() != 1) return UsageFail("stagepack build needs one folder");
    if (output.empty()) return UsageFail("stagepack build needs -o NAME.zip");
    // A folder, device or other non-file output is refused before any stage is read.
    if (std::string problem = NotAFileProblem(output); !problem.empty())
        return Fail(output + ": " + problem);
    std::vector<PackFile> files;
    PackInfo info;
    std::string why, top;
    // top is the prefix under which pack.txt was found in the folder. The stage names in pack.txt
    // are relative to it, so each lookup below adds top back on.
    if (!ReadFolderFiles(args[0], &files, &why) || !PackFromFiles(files, &info, &why, &top))
        return Fail(args[0] + ": " + why);
    // Only pack.txt and the stages go into the zip, at its top, under the names pack.txt gives.
    std::vector<PackFile> kept;
    // Files are renamed to drop top, so the zip holds pack.txt and the stages at its root. Stray
    // files in the folder are left out.
    for (const PackFile& f : files)
        if (f.name == top + "pack.txt") kept.push_back(PackFile{"pack.txt", f.bytes});
    // Stages are added in area order, and the outer loops decide the order inside the zip.
    for (const PackArea& a : info.areas)
        for (const PackStage& s : a.stages)
            for (const PackFile& f : files)
                if (f.name == top + s.file) kept.push_back(PackFile{s.file, f.bytes});
    std::string zip;
    if (!ZipFilesToBytes(kept, &zip, &why)) return Fail(output + ": " + why);
    PackInfo check;
    // The zip is read back through the game's own pack reader before anything is written, so a zip
    // the game would skip never replaces the output file.
    if (!ReadStagePackBytes(zip.data(), zip.size(), &check, &why))
        return Fail(output + ": the zip made does not read back: " + why);
    if (!WriteBytesAtomic(output, zip.data(), zip.size())) return Fail(output + ": cannot write");
    std::printf("%s: \"%s\" by %s, %s in %s, %zu bytes\n", output.c_str(), info.title.c_str(),
                info.author.c_str(), Count(size_t(info.StageCount()), "stage").c_str(),
                Count(info.areas.size(), "area").c_str(), zip.size());
    return 0;
}

int Check(const std::vector<std::string>& args) {
    if (args.empty()) return UsageFail("stagepack check needs a pack");
    int status = 0;
    // Every pack is tried even after one fails. status stays 1 once any pack is skipped.
    for (const std::string& path : args) {
        PackInfo info;
        std::string why;
        if (!ReadStagePack(path, &info, &why)) {
            status = Fail(path + ": the game skips this pack: " + why);
            continue;
        }
        std::printf("%s: the game shows \"%s\" by %s, %s in %s\n", path.c_str(), info.title.c_str(),
                    info.author.c_str(), Count(size_t(info.StageCount()), "stage").c_str(),
                    Count(info.areas.size(), "area").c_str());
    }
    return status;
}

int Info(const std::vector<std::string>& args) {
    if (args.size() != 1) return UsageFail("stagepack info needs one pack");
    PackInfo info;
    std::string why;
    if (!ReadStagePack(args[0], &info, &why))
        return Fail(args[0] + ": the game skips this pack: " + why);
    std::printf("%s\nid: %s\ntitle: %s\nauthor: %s\nversion: %s\n", args[0].c_str(),
                info.id.c_str(), info.title.c_str(), info.author.c_str(), info.version.c_str());
    if (!info.description.empty()) std::printf("description: %s\n", info.description.c_str());
    std::printf("stages open: %s\n",
                info.openAll ? "all at once" : "one by one, as each is cleared");
    for (size_t a = 0; a < info.areas.size(); ++a) {
        std::printf("area %zu: %s\n", a + 1, info.areas[a].title.c_str());
        // This relies on the pack reader having attached a record to each stage, unlike the
        // records New writes.
        for (const PackStage& s : info.areas[a].stages) {
            int blocks = 0;
            // Only slots whose blockUsed is exactly 1 are counted as blocks.
            for (int i = 0; i < kBlockSlots; ++i) blocks += s.record->blockUsed[i] == 1;
            std::printf("  %s: %d blocks, clear rule %d", s.file.c_str(), blocks,
                        int(s.record->clearRule));
            // A par of 0 means none, as New writes it, so it is omitted.
            if (s.par > 0) std::printf(", par %d s", s.par);
            std::printf("\n");
        }
    }
    return 0;
}

}  // namespace

int StagePackCommand(int argc, char** argv) {
    // argv[1] is "stagepack" and argv[2] is the subcommand. Options and arguments start at
    // argv[3].
    if (argc < 3) return UsageFail("stagepack needs new, build, check or info");
    const std::string sub = argv[2];
    std::vector<std::string> args;
    std::string output;
    for (int i = 3; i < argc; ++i) {
        const std::string s = argv[i];
        // Help returns before the subcommand is looked at, so "stagepack bogus --help" still exits
        // 0.
        if (s == "--help" || s == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        // The value after -o is taken as given, even when it starts with '-'. A repeated -o keeps
        // the last value.
        if (s == "-o" || s == "--output") {
            if (i + 1 >= argc) return UsageFail(s + " needs a value");
            output = argv[++i];
        } else if (s.size() > 1 && s[0] == '-') {
            return UsageFail("unknown option " + s);
        } else {
            args.push_back(s);
        }
    }
    if (sub == "--help" || sub == "-h" || sub == "help") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (sub == "new") return New(args);
    if (sub == "build") return Build(args, output);
    if (sub == "check") return Check(args);
    if (sub == "info") return Info(args);
    // Any word other than the four subcommands or help is a usage failure with status 2.
    return UsageFail("unknown stagepack command '" + sub + "'");
}
