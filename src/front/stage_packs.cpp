// The packs folders read at start-up (and after a drop), and the unlocking within a pack.
// SPDX-License-Identifier: MIT
#include "front/stage_packs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "base/pack_progress.h"
#include "base/system_files.h"
#include "kit/folders.h"
#include "kit/host_files.h"
#include "play/replay.h"

PackShelfState packShelf;

namespace {

// realpath gives the canonical path in a malloc'd buffer, which is freed here. When it fails, for
// example for a folder that does not exist, the path is returned as given.
std::string Absolute(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string out = real;
    std::free(real);
    return out;
}

// The stage select's area row holds areas 0 to 99, the built-in ones first.
constexpr int kStageSelectAreas = 100;

// The check ignores ASCII case and needs at least one character before the extension: "A.ZIP"
// passes, but ".zip" alone does not.
bool IsZipName(const std::string& name) {
    if (name.size() < 5) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == ".zip";
}

// The pack's place in play order of stage `stageNo` of its area `area`.
int PlayIndex(const PackInfo& info, int area, int stageNo) {
    // Adds up the stage counts of the earlier areas. With areas of 3 and 4 stages, stage 2 of area
    // 1 gives 3 + 2 = 5. `area` must not exceed the pack's area count.
    int n = 0;
    for (int a = 0; a < area; ++a) n += int(info.areas[size_t(a)].stages.size());
    return n + stageNo;
}

}  // namespace

std::vector<std::string> PackFolders() {
    std::vector<std::string> folders;
    const std::string player = XdgPlayerFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    // The player's folder comes first. Packs are read in folder order, so its copy of a pack id
    // wins over the one beside the game.
    if (!player.empty()) folders.push_back(player + "/packs");
    folders.push_back(Absolute("packs"));
    // The built game keeps the player's files in its own folder: then both are one.
    if (folders.size() == 2 && Absolute(folders[0]) == folders[1]) folders.pop_back();
    return folders;
}

std::string PackDropFolder() { return PlayerFilePath("packs", "packs"); }

void ScanPacks(const std::vector<std::string>& folders, int roomForAreas) {
    // The whole shelf is replaced. Any pointer from PackOfArea, PackAreaOf or PackStageMini taken
    // before a rescan no longer refers to the shelf.
    packShelf = PackShelfState();
    std::vector<std::string> paths;
    for (const std::string& folder : folders) {
        DIR* dir = opendir(folder.c_str());
        if (!dir) continue;
        std::vector<std::string> names;
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            // Hidden names are the atomic writer's temporary files and the like.
            if (name.empty() || name[0] == '.') continue;
            names.push_back(name);
        }
        closedir(dir);
        // Sorting makes the order of reading independent of readdir's order. That order decides
        // which pack keeps a duplicated id and which packs pass the count and area limits.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string path = folder + "/" + name;
            struct stat st;
            // stat follows links. An entry it cannot stat is dropped without a line in `skipped`.
            if (stat(path.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode) || IsZipName(name)) paths.push_back(path);
        }
    }
    for (const std::string& path : paths) {
        if (int(packShelf.packs.size()) >= kMostPacks) {
            packShelf.skipped.push_back(
                {path, "more than " + std::to_string(kMostPacks) + " packs; this one is left out"});
            continue;
        }
        ShelvedPack pack;
        pack.path = path;
        std::string why;
        if (!ReadStagePack(path, &pack.info, &why)) {
            packShelf.skipped.push_back({path, why});
            continue;
        }
        // The first pack read with an id keeps it; a later one with the same id is listed as
        // skipped.
        const auto same =
            std::find_if(packShelf.packs.begin(), packShelf.packs.end(),
                         [&](const ShelvedPack& p) { return p.info.id == pack.info.id; });
        if (same != packShelf.packs.end()) {
            packShelf.skipped.push_back({path, "another pack with the id \"" + pack.info.id +
                                                   "\" is shown: " + same->path});
            continue;
        }
        const int areas = int(pack.info.areas.size());
        // A pack is taken whole or not at all, but a smaller pack after it may still fit. With
        // room for 3 areas and packs of 2, 2 and 1 areas, the first and third are taken.
        if (int(packShelf.areas.size()) + areas > roomForAreas) {
            packShelf.skipped.push_back({path, "the stage select has no room for its areas"});
            continue;
        }
        // Plans and digests are made once, here. Digests are appended area by area, which is the
        // play order PlayIndex counts in.
        for (const PackArea& area : pack.info.areas) {
            pack.minis.emplace_back(area.stages.size());
            for (size_t s = 0; s < area.stages.size(); ++s) {
                MakeStageMini(*area.stages[s].record, &pack.minis.back()[s]);
                pack.digests.push_back(StageRecordDigest(*area.stages[s].record));
            }
        }
        for (int a = 0; a < areas; ++a)
            packShelf.areas.push_back(PackAreaRef{int(packShelf.packs.size()), a});
        packShelf.packs.push_back(std::move(pack));
    }
}

void ScanPackFolders() {
    // The catalogue's count is clamped to 0..100 first, so the room left is never negative.
    const int builtin = std::clamp(catalogue.areaCount, 0, kStageSelectAreas);
    ScanPacks(PackFolders(), kStageSelectAreas - builtin);
}

const ShelvedPack* PackOfArea(int i) {
    if (i < 0 || size_t(i) >= packShelf.areas.size()) return nullptr;
    return &packShelf.packs[size_t(packShelf.areas[size_t(i)].pack)];
}

const PackArea* PackAreaOf(int i) {
    const ShelvedPack* pack = PackOfArea(i);
    return pack ? &pack->info.areas[size_t(packShelf.areas[size_t(i)].area)] : nullptr;
}

bool PackStageOpen(int i, int stageNo) {
    const ShelvedPack* pack = PackOfArea(i);
    const PackArea* area = PackAreaOf(i);
    // `area` is null exactly when `pack` is, since both come from the same `i`, so testing `pack`
    // also guards `area`.
    if (!pack || stageNo < 0 || size_t(stageNo) >= area->stages.size()) return false;
    if (pack->info.openAll) return true;
    const int at = PlayIndex(pack->info, packShelf.areas[size_t(i)].area, stageNo);
    // Opening follows the play order across the pack's areas. The first stage of the second area
    // opens once the last stage of the first area is cleared under this pack's id.
    return at == 0 || PackStageCleared(pack->info.id, pack->digests[size_t(at - 1)]);
}

bool PackStageDigest(int i, int stageNo, uint64_t* digest) {
    const ShelvedPack* pack = PackOfArea(i);
    const PackArea* area = PackAreaOf(i);
    if (!pack || stageNo < 0 || size_t(stageNo) >= area->stages.size()) return false;
    const int at = PlayIndex(pack->info, packShelf.areas[size_t(i)].area, stageNo);
    if (at < 0 || size_t(at) >= pack->digests.size()) return false;
    *digest = pack->digests[size_t(at)];
    return true;
}

const StageMini* PackStageMini(int i, int stageNo) {
    const ShelvedPack* pack = PackOfArea(i);
    if (!pack) return nullptr;
    // `minis` is indexed by the pack's own area number, not by the select's area.
    const auto& minis = pack->minis[size_t(packShelf.areas[size_t(i)].area)];
    return stageNo >= 0 && size_t(stageNo) < minis.size() ? &minis[size_t(stageNo)] : nullptr;
}

bool AddPackFile(const std::string& zipPath, std::string* why) {
    HostFile file;
    // Reading one byte past the limit lets an oversized file be told apart from one of exactly the
    // limit.
    if (!ReadHostFile(zipPath, kPackMaxFileBytes + 1, &file)) {
        *why = file.problem;
        return false;
    }
    if (file.bytes.size() > kPackMaxFileBytes) {
        *why = "larger than a pack may be";
        return false;
    }
    PackInfo info;
    // The bytes are checked whole in memory before anything is written into the packs folder.
    if (!ReadStagePackBytes(file.bytes.data(), file.bytes.size(), &info, why)) return false;
    const std::string folder = PackDropFolder();
    if (!MakePlayerFolder() || !MakeHostFolders(folder, 0755)) {
        *why = folder + ": the packs folder cannot be made";
        return false;
    }
    // The pack's own id names the copy: the same pack dropped again replaces its older copy.
    const std::string target = folder + "/" + info.id + ".zip";
    if (!WriteBytesAtomic(target, file.bytes.data(), file.bytes.size())) {
        *why = target + ": cannot be written";
        return false;
    }
    // The rescan rebuilds the shelf so that the new copy shows at once.
    ScanPackFolders();
    return true;
}
