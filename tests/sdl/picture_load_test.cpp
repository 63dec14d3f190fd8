// Pictures decoded beside the game by the real SDL kit: damaged files, headers that lie,
// pictures freed before their decoding is done, and formats other than PNG.
// SPDX-License-Identifier: MIT
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/kit.h"

namespace {

class SdlPictureLoadTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        ChangeWindowMode(1);
        ASSERT_EQ(KitInit(), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { KitEnd(); }

    void SetUp() override {
        char dir[] = "/tmp/miltvan-pictures-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override {
        for (const std::string& f : files_) std::remove(f.c_str());
        rmdir(dir_.c_str());
    }
    std::string Write(const char* name, const std::vector<unsigned char>& bytes) {
        const std::string path = dir_ + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        files_.push_back(path);
        return path;
    }
    static std::vector<unsigned char> Read(const std::string& path) {
        std::vector<unsigned char> bytes;
        EXPECT_TRUE(ReadAssetFile(path.c_str(), &bytes)) << path;
        return bytes;
    }

    std::string dir_;
    std::vector<std::string> files_;
};

const std::string kBullet = MILTVAN_GAME_DIR "/image/MainGame/Danmaku/Danmaku001.png";

// A PNG whose header is sound but whose pixels are not: the handle comes at once (only the
// header is read at load), and drawing it then finds nothing to draw, every time.
TEST_F(SdlPictureLoadTest, PictureThatFailsToDecodeDrawsNothingAndFreesCleanly) {
    std::vector<unsigned char> bytes = Read(kBullet);
    ASSERT_GT(bytes.size(), 60u);
    for (size_t i = 41; i < bytes.size(); ++i) bytes[i] = (unsigned char)(i * 7);
    const int image = LoadImage(Write("damaged.png", bytes).c_str());
    ASSERT_GT(image, 0);
    int w = 0, h = 0;
    EXPECT_EQ(GetImageSize(image, &w, &h), 0);
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 24);
    ClearScreen();
    EXPECT_EQ(DrawImage(10, 10, image, 1), -1);
    EXPECT_EQ(DrawImageRotated(100, 100, 1.0, 0.5, image, 1), -1);
    PresentFrame();
    EXPECT_EQ(FreeImage(image), 0);
    EXPECT_EQ(DrawImage(10, 10, image, 1), -1);
}

// Headers that no picture of the game could have are refused at load.
TEST_F(SdlPictureLoadTest, HeaderOfAnImpossibleSizeIsRefusedAtLoad) {
    std::vector<unsigned char> bytes = Read(kBullet);
    struct Lie {
        size_t at;
        unsigned char value;
    };
    const Lie lies[] = {{16, 0x00}, {16, 0x7F}, {20, 0xFF}};  // width 0 or huge, height huge
    for (const Lie& lie : lies) {
        std::vector<unsigned char> b = bytes;
        for (size_t k = 0; k < 4; ++k) b[lie.at + k] = k == 3 && lie.value == 0 ? 0 : lie.value;
        EXPECT_EQ(LoadImage(Write("lie.png", b).c_str()), -1) << "byte " << lie.at;
    }
}

// Pictures freed while workers may still be decoding them, loaded again and drawn.
TEST_F(SdlPictureLoadTest, PicturesFreedBeforeTheirDecodingEndsLeaveTheRestIntact) {
    for (int round = 0; round < 3; ++round) {
        std::vector<int> images;
        for (int n = 1; n <= 20; ++n) {
            char path[160];
            std::snprintf(path, sizeof path,
                          MILTVAN_GAME_DIR "/image/MainGame/Danmaku/Danmaku%03d.png", n);
            images.push_back(LoadImage(path));
            ASSERT_GT(images.back(), 0) << path;
        }
        for (size_t i = 0; i < images.size(); i += 2) EXPECT_EQ(FreeImage(images[i]), 0);
        ClearScreen();
        for (size_t i = 1; i < images.size(); i += 2)
            EXPECT_EQ(DrawImageRotated(200 + int(i) * 20, 300, 1.0, 0.3 * double(i), images[i], 1),
                      0);
        PresentFrame();
        for (size_t i = 1; i < images.size(); i += 2) EXPECT_EQ(FreeImage(images[i]), 0);
    }
}

// Other formats than PNG are decoded at load, as they always were.
TEST_F(SdlPictureLoadTest, BitmapIsDecodedAtLoadAndDrawn) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 13, 7, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, 0xFF336699u);
    const std::string path = dir_ + "/plain.bmp";
    ASSERT_EQ(SDL_SaveBMP(s, path.c_str()), 0);
    SDL_FreeSurface(s);
    files_.push_back(path);
    const int image = LoadImage(path.c_str());
    ASSERT_GT(image, 0);
    int w = 0, h = 0;
    EXPECT_EQ(GetImageSize(image, &w, &h), 0);
    EXPECT_EQ(w, 13);
    EXPECT_EQ(h, 7);
    ClearScreen();
    EXPECT_EQ(DrawImage(5, 5, image, 0), 0);
    PresentFrame();
    EXPECT_EQ(FreeImage(image), 0);
}

}  // namespace
