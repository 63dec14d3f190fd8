// Writes the game's sound effects, jingles and music tracks; rendered music is cached by the
// hash of its score so that a rerun of the generator for a picture change costs nothing.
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
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "audio.h"
#include "base/assets.h"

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

bool ReadFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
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

struct Piece {
    std::string score;  // path of the score
    std::string out;    // path of the MP3
};

}  // namespace

extern const char kScoreBuildStamp[];
extern const char kAudioBuildStamp[];

bool MakeSounds(const std::string& image, const std::string& music, const std::string& soundFont,
                const std::string& cacheDir) {
    const bool verbose = std::getenv("ASSETGEN_VERBOSE") != nullptr;
    bool ok = true;
    MakeDir(image + "/MSE");
    MakeDir(image + "/BGM");
    MakeDir(image + "/NSE");
    std::vector<Piece> pieces;
    for (int n = 1; n <= kLastSoundSlot; ++n) {
        bool wave = SoundIsWave(n);
        char name[64];
        std::snprintf(name, sizeof name, "/MSE/SE%03d.%s", n, wave ? "wav" : "mp3");
        // the jingles are composed like the music
        if (n == kSoundClearJingle || n == kSoundGameOverJingle) {
            pieces.push_back(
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
    pieces.push_back({music + "/opening.txt", image + "/NSE/NoMemSE01.mp3"});
    for (int t = 1; t <= kLastMusicTrack; ++t) {
        char score[32], out[32];
        std::snprintf(score, sizeof score, "/bgm%02d.txt", t);
        std::snprintf(out, sizeof out, "/BGM/BGM%02d.mp3", t);
        pieces.push_back({music + score, image + out});
    }

    // What else decides how a piece sounds: the sound font and the code that renders it.
    std::string recipe = std::string(kBuildStamp) + kScoreBuildStamp + kAudioBuildStamp +
                         soundFont + " " + std::to_string(kMusicKbps) + " " +
                         std::to_string(kMusicRate);
    struct stat st;
    if (stat(soundFont.c_str(), &st) == 0)
        recipe += " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtime);
    if (!cacheDir.empty()) MakeDir(cacheDir);

    std::atomic<bool> allOk{ok};
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::set<std::string> used;
    auto worker = [&] {
        for (size_t i = next++; i < pieces.size(); i = next++) {
            const Piece& p = pieces[i];
            std::string text, error, mp3;
            if (!ReadFile(p.score, &text)) {
                std::fprintf(stderr, "assetgen: cannot read %s\n", p.score.c_str());
                allOk = false;
                continue;
            }
            std::string cached =
                cacheDir.empty() ? "" : cacheDir + "/" + Hash(recipe + "\n" + text) + ".mp3";
            {
                std::lock_guard<std::mutex> g(lock);
                if (!cached.empty()) used.insert(cached);
            }
            if (!cached.empty() && ReadFile(cached, &mp3) && !mp3.empty()) {
                if (!WriteFile(p.out, mp3.data(), mp3.size())) {
                    std::fprintf(stderr, "assetgen: cannot write %s\n", p.out.c_str());
                    allOk = false;
                }
                continue;
            }
            auto start = std::chrono::steady_clock::now();
            // A synthesiser of its own for every piece: a reset one still carries its reverb and
            // chorus from the last piece, which made the music depend on which thread played what
            // before it.
            ScoreRenderer renderer;
            if (!renderer.Load(soundFont, &error)) {
                std::fprintf(stderr, "assetgen: %s\n", error.c_str());
                allOk = false;
                return;
            }
            Pcm pcm;
            std::vector<unsigned char> bytes;
            if (!renderer.Render(text, &pcm, &error)) {
                std::fprintf(stderr, "assetgen: %s: %s\n", p.score.c_str(), error.c_str());
                allOk = false;
                continue;
            }
            bool loop =
                text.find("\nloop yes") != std::string::npos || text.rfind("loop yes", 0) == 0;
            if (!EncodeMp3(pcm, kMusicKbps, loop, &bytes) ||
                !WriteFile(p.out, bytes.data(), bytes.size())) {
                std::fprintf(stderr, "assetgen: cannot write %s\n", p.out.c_str());
                allOk = false;
                continue;
            }
            if (!cached.empty()) {
                std::string tmp = cached + ".part";
                if (WriteFile(tmp, bytes.data(), bytes.size()))
                    std::rename(tmp.c_str(), cached.c_str());
            }
            if (verbose) {
                float peak = 0;
                for (float s : pcm.samples) peak = std::max(peak, std::fabs(s));
                double secs =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                std::lock_guard<std::mutex> g(lock);
                std::fprintf(stderr, "assetgen: %s: %.1f s, %.1f LUFS, peak %.2f, made in %.1f s\n",
                             p.out.c_str(), pcm.Frames() / double(pcm.rate), Loudness(pcm), peak,
                             secs);
            }
        }
    };
    std::thread helper(worker);
    worker();
    helper.join();

    // Forget pieces no score makes any more.
    if (!cacheDir.empty())
        if (DIR* d = opendir(cacheDir.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string path = cacheDir + "/" + e->d_name;
                size_t n = std::strlen(e->d_name);
                if (n > 4 && !std::strcmp(e->d_name + n - 4, ".mp3") && !used.count(path))
                    std::remove(path.c_str());
            }
            closedir(d);
        }
    return allOk;
}
