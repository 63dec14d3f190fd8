// Writes the game's sound effects, jingles and music tracks; rendered music is cached by the
// hash of its score so that a rerun of the generator for a picture change costs nothing.
// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "audio.h"
#include "base/asset_files.h"
#include "base/assets.h"
#include "kit/host_files.h"

namespace {

// Changes whenever this file is compiled anew; the renderer and the score reader carry their
// own, so an edit to any of them renders the music again.
const char kBuildStamp[] = __DATE__ " " __TIME__;

constexpr int kMusicKbps = 160;
constexpr int kEffectKbps = 64;

void MakeDir(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

// Scores and cached tracks; far larger than any of them.
constexpr size_t kMaxReadSize = size_t(256) << 20;

bool ReadFile(const std::string& path, std::string* out) {
    HostFile file;
    if (!ReadHostFile(path, kMaxReadSize, &file)) return false;
    out->assign(file.bytes.begin(), file.bytes.end());
    return true;
}

// Through the game's atomic writer: a generator stopped half way never leaves half a track that
// the next build would take as made.
bool WriteFile(const std::string& path, const void* data, size_t size) {
    return WriteBytesAtomic(path, data, size);
}

// FNV-1a, twice with different starts: 128 bits are plenty to tell scores apart.
std::string Hash(const std::string& text) {
    uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
    for (unsigned char c : text) {
        a = (a ^ c) * 0x100000001b3ull;
        b = (b ^ (c + 0x55u)) * 0x100000001b3ull;
    }
    char out[40];
    std::snprintf(out, sizeof out, "%016llx%016llx", (unsigned long long)a, (unsigned long long)b);
    return out;
}

// The file of (table, slot) under the image folder, as the asset table names it.
std::string RowPath(AssetTableId table, int slot) {
    const AssetFile* f = FindAssetFile(table, slot);
    std::string rel = f ? f->path : "";
    std::replace(rel.begin(), rel.end(), '\\', '/');
    return rel;
}

struct Piece {
    std::string score;  // path of the score
    std::string out;    // path of the MP3
};

// Writes the synthesised effects and lists what is composed instead: the two jingles among the
// effects, the opening and the music tracks.
bool MakeEffects(const std::string& image, const std::string& music, std::vector<Piece>* pieces) {
    bool ok = true;
    for (int n = 1; n <= kLastSoundSlot; ++n) {
        const std::string name = "/" + RowPath(kTableSound, n);
        const bool wave = name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0;
        // the jingles are composed like the music
        if (n == kSoundClearJingle || n == kSoundGameOverJingle) {
            pieces->push_back(
                {music + (n == kSoundClearJingle ? "/jingle-clear.txt" : "/jingle-gameover.txt"),
                 image + name});
            continue;
        }
        std::vector<float> mono = SynthEffect(n);
        if (wave) {
            ok &= WriteWav(image + name, mono, kEffectRate);
        } else {
            Pcm pcm;
            pcm.channels = 1;
            pcm.rate = kEffectRate;
            pcm.samples = std::move(mono);
            std::vector<unsigned char> mp3;
            ok &= EncodeMp3(pcm, kEffectKbps, false, &mp3) &&
                  WriteFile(image + name, mp3.data(), mp3.size());
        }
    }
    pieces->push_back({music + "/opening.txt", image + "/NSE/NoMemSE01.mp3"});
    for (int t = 1; t <= kLastMusicTrack; ++t) {
        char score[32];
        std::snprintf(score, sizeof score, "/bgm%02d.txt", t);
        pieces->push_back({music + score, image + "/" + RowPath(kTableMusic, t)});
    }
    return ok;
}

// What the two render threads share: the pieces, taken in turn, and what they found.
struct RenderJob {
    std::vector<Piece> pieces;
    std::string soundFont, cacheDir;
    std::string recipe;  // what else decides how a piece sounds
    bool verbose = false;
    std::atomic<bool> allOk{true};
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::set<std::string> used;  // the cache files still made by a score
};

void Report(RenderJob& job, const Piece& p, const Pcm& pcm,
            std::chrono::steady_clock::time_point start) {
    float peak = 0;
    for (float s : pcm.samples) peak = std::max(peak, std::fabs(s));
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::lock_guard<std::mutex> g(job.lock);
    std::fprintf(stderr, "assetgen: %s: %.1f s, %.1f LUFS, peak %.2f, made in %.1f s\n",
                 p.out.c_str(), pcm.Frames() / double(pcm.rate), Loudness(pcm), peak, secs);
}

// Writes one piece, from the cache when it holds it. False when the sound font cannot be
// loaded, which stops the thread.
bool RenderPiece(RenderJob& job, const Piece& p) {
    std::string text, error, mp3;
    if (!ReadFile(p.score, &text)) {
        std::fprintf(stderr, "assetgen: cannot read %s\n", p.score.c_str());
        job.allOk = false;
        return true;
    }
    std::string cached =
        job.cacheDir.empty() ? "" : job.cacheDir + "/" + Hash(job.recipe + "\n" + text) + ".mp3";
    {
        std::lock_guard<std::mutex> g(job.lock);
        if (!cached.empty()) job.used.insert(cached);
    }
    if (!cached.empty() && ReadFile(cached, &mp3) && !mp3.empty()) {
        if (!WriteFile(p.out, mp3.data(), mp3.size())) {
            std::fprintf(stderr, "assetgen: cannot write %s\n", p.out.c_str());
            job.allOk = false;
        }
        return true;
    }
    auto start = std::chrono::steady_clock::now();
    // A synthesiser of its own for every piece: a reset one still carries its reverb and
    // chorus from the last piece, which made the music depend on which thread played what
    // before it.
    ScoreRenderer renderer;
    if (!renderer.Load(job.soundFont, &error)) {
        std::fprintf(stderr, "assetgen: %s\n", error.c_str());
        job.allOk = false;
        return false;
    }
    Pcm pcm;
    std::vector<unsigned char> bytes;
    if (!renderer.Render(text, &pcm, &error)) {
        std::fprintf(stderr, "assetgen: %s: %s\n", p.score.c_str(), error.c_str());
        job.allOk = false;
        return true;
    }
    bool loop = text.find("\nloop yes") != std::string::npos || text.rfind("loop yes", 0) == 0;
    if (!EncodeMp3(pcm, kMusicKbps, loop, &bytes) ||
        !WriteFile(p.out, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", p.out.c_str());
        job.allOk = false;
        return true;
    }
    if (!cached.empty()) WriteFile(cached, bytes.data(), bytes.size());
    if (job.verbose) Report(job, p, pcm, start);
    return true;
}

void RenderPieces(RenderJob& job) {
    for (size_t i = job.next++; i < job.pieces.size(); i = job.next++)
        if (!RenderPiece(job, job.pieces[i])) return;
}

// Forgets pieces no score makes any more.
void PruneCache(const std::string& cacheDir, const std::set<std::string>& used) {
    if (cacheDir.empty()) return;
    DIR* d = opendir(cacheDir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string path = cacheDir + "/" + e->d_name;
        size_t n = std::strlen(e->d_name);
        if (n > 4 && !std::strcmp(e->d_name + n - 4, ".mp3") && !used.count(path))
            std::remove(path.c_str());
    }
    closedir(d);
}

}  // namespace

extern const char kScoreBuildStamp[];
extern const char kAudioBuildStamp[];

bool MakeSounds(const std::string& image, const std::string& music, const std::string& soundFont,
                const std::string& cacheDir) {
    MakeDir(image + "/MSE");
    MakeDir(image + "/BGM");
    MakeDir(image + "/NSE");
    RenderJob job;
    job.verbose = std::getenv("ASSETGEN_VERBOSE") != nullptr;
    job.allOk = MakeEffects(image, music, &job.pieces);
    job.soundFont = soundFont;
    job.cacheDir = cacheDir;
    // What else decides how a piece sounds: the sound font and the code that renders it.
    job.recipe = std::string(kBuildStamp) + kScoreBuildStamp + kAudioBuildStamp + soundFont + " " +
                 std::to_string(kMusicKbps) + " " + std::to_string(kMusicRate);
    struct stat st;
    if (stat(soundFont.c_str(), &st) == 0)
        job.recipe += " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtime);
    if (!cacheDir.empty()) MakeDir(cacheDir);

    std::thread helper([&] { RenderPieces(job); });
    RenderPieces(job);
    helper.join();
    PruneCache(cacheDir, job.used);
    return job.allOk;
}
