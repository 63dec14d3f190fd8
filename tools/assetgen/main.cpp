// assetgen: writes every picture, sound, music track and the 3D model of the game into the
// game's image folder. Usage: assetgen IMAGE_DIR MUSIC_DIR SOUND_FONT [MUSIC_CACHE_DIR]
// SPDX-License-Identifier: MIT
#include <sys/stat.h>

#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: assetgen IMAGE_DIR MUSIC_DIR SOUND_FONT [MUSIC_CACHE_DIR]\n");
        return 2;
    }
    std::string image = argv[1], music = argv[2], soundFont = argv[3];
    std::string musicCache = argc == 5 ? argv[4] : "";
    MakeDir(image);
    if (!InitFonts()) {
        std::fprintf(stderr, "assetgen: no font found through fontconfig\n");
        return 1;
    }
    bool soundsOk = false;
    std::thread sounds([&] { soundsOk = MakeSounds(image, music, soundFont, musicCache); });
    MakeDir(image + "/3D");
    bool ok = WriteBackgroundModel(image + "/3D/back01.mqo");
    MakePlayPictures(image);
    MakeMenuPictures(image);
    MakePagePictures(image);
    sounds.join();
    DoneFonts();
    return ok && soundsOk && PicturesSaved() ? 0 : 1;
}
