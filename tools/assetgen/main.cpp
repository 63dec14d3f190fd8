// assetgen: writes every picture, sound, music track and the 3D model of the game into the
// game's image folder. Usage: assetgen IMAGE_DIR MUSIC_DIR SOUND_FONT
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "audio.h"
#include "pictures.h"

bool WriteBackgroundModel(const std::string& path);

namespace {

void MakeDir(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

bool ReadText(const std::string& path, std::string* out) {
    std::ifstream in(path);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}

bool RenderTrack(const std::string& scorePath, const std::string& soundFont, const std::string& outPath) {
    std::string text, error;
    std::vector<float> pcm;
    if (!ReadText(scorePath, &text)) {
        std::fprintf(stderr, "assetgen: cannot read %s\n", scorePath.c_str());
        return false;
    }
    if (!RenderScore(text, soundFont, &pcm, &error)) {
        std::fprintf(stderr, "assetgen: %s: %s\n", scorePath.c_str(), error.c_str());
        return false;
    }
    if (!WriteMp3(outPath, pcm, kAudioRate, 64)) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", outPath.c_str());
        return false;
    }
    return true;
}

// Music and sounds run beside the pictures: the two halves take about as long.
bool MakeSounds(const std::string& image, const std::string& music, const std::string& soundFont) {
    bool ok = true;
    MakeDir(image + "/MSE");
    MakeDir(image + "/BGM");
    MakeDir(image + "/NSE");
    for (int n = 1; n <= 13; ++n) {
        bool wave = n == 1 || n == 4 || n == 5 || n == 7 || n == 11;
        char name[64];
        std::snprintf(name, sizeof name, "%s/MSE/SE%03d.%s", image.c_str(), n, wave ? "wav" : "mp3");
        if (n == 9 || n == 10) {  // the jingles are composed like the music
            ok &= RenderTrack(music + (n == 9 ? "/jingle-clear.txt" : "/jingle-gameover.txt"), soundFont, name);
            continue;
        }
        std::vector<float> pcm = SynthEffect(n);
        ok &= wave ? WriteWav(name, pcm, kAudioRate) : WriteMp3(name, pcm, kAudioRate, 64);
    }
    ok &= RenderTrack(music + "/opening.txt", soundFont, image + "/NSE/NoMemSE01.mp3");
    for (int t = 1; t <= 9; ++t) {
        char score[32], out[32];
        std::snprintf(score, sizeof score, "/bgm%02d.txt", t);
        std::snprintf(out, sizeof out, "/BGM/BGM%02d.mp3", t);
        ok &= RenderTrack(music + score, soundFont, image + out);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: assetgen IMAGE_DIR MUSIC_DIR SOUND_FONT\n");
        return 2;
    }
    std::string image = argv[1], music = argv[2], soundFont = argv[3];
    MakeDir(image);
    if (!InitFonts()) {
        std::fprintf(stderr, "assetgen: no font found through fontconfig\n");
        return 1;
    }
    bool soundsOk = false;
    std::thread sounds([&] { soundsOk = MakeSounds(image, music, soundFont); });
    MakeDir(image + "/3D");
    bool ok = WriteBackgroundModel(image + "/3D/back01.mqo");
    MakePlayPictures(image);
    MakeMenuPictures(image);
    MakePagePictures(image);
    sounds.join();
    DoneFonts();
    return ok && soundsOk ? 0 : 1;
}
