// The kit's own blender and software canvas against SDL's: the same pixels, blit for blit and
// frame for frame, on SDL's dummy video driver.
// SPDX-License-Identifier: MIT
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/sdl/sdl_blend.h"
#include "kit/sdl/sdl_canvas.h"
#include "kit/sdl/sdl_kit.h"

namespace {

using sdlkit::BlendOp;

// A picture whose pixels run through every alpha with colours that differ from channel to
// channel, and a background of other colours.
uint32_t SourcePixel(int i) {
    return (uint32_t(i % 256) << 24) | (uint32_t((i * 7) % 256) << 16) |
           (uint32_t((i * 13 + 50) % 256) << 8) | uint32_t((255 - i * 3) & 255);
}
uint32_t BackgroundPixel(int i) {
    return 0xFF000000u | (uint32_t((i * 11) % 256) << 16) | (uint32_t((i * 5 + 90) % 256) << 8) |
           uint32_t((i * 17) % 256);
}

struct BlendCase {
    BlendOp op;
    int alphaMod;
    SDL_BlendMode sdlMode;
};

// Blocks of many widths, so that whole registers, half registers and every tail length meet
// every alpha.
TEST(SdlBlend, BlenderGivesSdlsBlitterResultForEveryAlphaWidthAndMode) {
    const BlendCase cases[] = {
        {BlendOp::Alpha, 255, SDL_BLENDMODE_BLEND}, {BlendOp::Alpha, 254, SDL_BLENDMODE_BLEND},
        {BlendOp::Alpha, 150, SDL_BLENDMODE_BLEND}, {BlendOp::Alpha, 1, SDL_BLENDMODE_BLEND},
        {BlendOp::Alpha, 0, SDL_BLENDMODE_BLEND},   {BlendOp::Add, 255, SDL_BLENDMODE_ADD},
        {BlendOp::Add, 200, SDL_BLENDMODE_ADD},     {BlendOp::Add, 7, SDL_BLENDMODE_ADD},
        {BlendOp::Copy, 255, SDL_BLENDMODE_NONE},
    };
    constexpr int kW = 67, kH = 40;  // 2680 pixels: every alpha ten times over
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
    ASSERT_TRUE(src && dst);
    for (const BlendCase& c : cases) {
        for (int width : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, kW}) {
            SCOPED_TRACE("op " + std::to_string(int(c.op)) + " level " +
                         std::to_string(c.alphaMod) + " width " + std::to_string(width));
            auto* s = static_cast<uint32_t*>(src->pixels);
            auto* d = static_cast<uint32_t*>(dst->pixels);
            const int sp = src->pitch / 4, dp = dst->pitch / 4;
            std::vector<uint32_t> mine(size_t(kW) * kH);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    s[y * sp + x] = SourcePixel(y * kW + x);
                    d[y * dp + x] = mine[size_t(y) * kW + x] = BackgroundPixel(y * kW + x);
                }
            SDL_SetSurfaceBlendMode(src, c.sdlMode);
            SDL_SetSurfaceAlphaMod(src, Uint8(c.alphaMod));
            SDL_Rect from{0, 0, width, kH}, to{0, 0, width, kH};
            ASSERT_EQ(SDL_BlitSurface(src, &from, dst, &to), 0);
            sdlkit::BlendPixels(mine.data(), kW, s, sp, width, kH, c.op, c.alphaMod);
            int differing = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const uint32_t want = d[y * dp + x] & 0xFFFFFF;
                    const uint32_t got = mine[size_t(y) * kW + x] & 0xFFFFFF;
                    if (want != got && ++differing <= 3)
                        ADD_FAILURE() << "at " << x << "," << y << ": source " << std::hex
                                      << s[y * sp + x] << " gives " << got << ", SDL " << want;
                }
            EXPECT_EQ(differing, 0);
        }
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}

// The pixels of one frame drawn through the kit, with or without its canvas.
std::vector<uint32_t> DrawFrame(bool canvas) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("MILTVAN_SOFTWARE_CANVAS", canvas ? "1" : "0", 1);
    ChangeWindowMode(1);
    std::vector<uint32_t> pixels;
    if (KitInit() != 0) {
        ADD_FAILURE() << SDL_GetError();
        return pixels;
    }
    SetTransparentColour(86, 56, 56);
    SetFontSize(20);
    const std::string image = MILTVAN_GAME_DIR "/image/";
    const int field = LoadImage((image + "Effect/EF38.png").c_str());
    int blocks[200];
    LoadImageCells((image + "MainGame/Block/BlockData01.png").c_str(), 200, 10, 20, 32, 32, blocks);
    const int bullet = LoadImage((image + "MainGame/Danmaku/Danmaku011.png").c_str());
    const int small = LoadImage((image + "MainGame/Danmaku/Danmaku003.png").c_str());
    const int veil = LoadImage((image + "Effect/EF10.png").c_str());
    const int banner = LoadImage((image + "Effect/EF19.png").c_str());
    const int model = LoadModel((image + "3D/back01.mqo").c_str());
    EXPECT_GT(field, 0);
    EXPECT_GT(bullet, 0);
    EXPECT_GT(model, 0);

    for (int frame = 0; frame < 2; ++frame) {  // the second frame meets cached turned copies
        ClearScreen();
        DrawImageF(0, -321.7f, field, 0);  // an opaque copy, cut at the top
        DrawRect(0, 0, 1024, 200, GetColour(255, 255, 255), 1);
        SetModelVector(model, 512, 0, 600);
        SetCamera(900, 400, -1200, 512, 0, 600);
        DrawModel(model);
        for (int i = 0; i < 300; ++i)  // blocks, some off the edges, at fractional places
            DrawImageRotatedF(-20.5f + 37.3f * (i % 30), -10.25f + 41.1f * (i / 30), 1.0, 0.0,
                              blocks[(i * 7) % 200], 1);
        DrawImageRotatedF(300, 300, 0.7, 0.0, blocks[5], 1);  // scaled: a turned copy too
        for (int i = 0; i < 400; ++i) {
            const double turn = (i % 120) * 33 * 3.1415927 / 180.0;
            if (i % 5 == 0) SetBlend(2, 255);  // glowing
            if (i % 5 == 1) SetBlend(1, 40 + i % 200);
            if (i % 5 == 2) SetBlend(2, 90);
            // Now and then one without transparency: a turned copy put down with its corners.
            const int transparent = i % 11 == 3 ? 0 : 1;
            DrawImageRotatedF(-8.0f + float(i * 53 % 1040), -8.0f + float(i * 29 % 790), 1.0,
                              i % 5 == 0 ? 0.0 : turn, i % 2 ? bullet : small, transparent,
                              i % 7 == 0);
            SetBlend(0, 0);
        }
        DrawRect(-50, 700, 300, 900, GetColour(200, 30, 60), 1);   // opaque, off two edges
        DrawRect(600, 650, 980, 700, GetColour(240, 240, 30), 0);  // an outline
        SetBlend(1, 120);
        DrawRect(100, 500, 700, 560, GetColour(20, 200, 90), 1);
        DrawText(40, 620, GetColour(255, 240, 200), "Frame %d: 残り 3", frame);
        SetBlend(0, 0);
        DrawImageRotated(512, 384, 1.3, 0.4, banner, 1);  // large and turned: triangles
        DrawImageRotated(200, 600, 0.2, 1.1, banner, 1);  // a large picture turned small
        SetBlend(1, 77);
        DrawImage(0, 0, veil, 1);
        SetBlend(0, 0);
        PresentFrame();
    }
    SDL_Renderer* r = sdlkit::C().renderer;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    pixels.resize(size_t(w) * size_t(h));
    if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) != 0)
        pixels.clear();
    KitEnd();
    return pixels;
}

TEST(SdlCanvas, FrameDrawnIntoTheCanvasMatchesSdlsRendererPixelForPixel) {
    const std::vector<uint32_t> sdl = DrawFrame(false);
    const std::vector<uint32_t> mine = DrawFrame(true);
    ASSERT_EQ(sdl.size(), size_t(1024) * 768);
    ASSERT_EQ(mine.size(), sdl.size());
    int differing = 0;
    for (size_t i = 0; i < sdl.size(); ++i)
        if ((sdl[i] & 0xFFFFFF) != (mine[i] & 0xFFFFFF) && ++differing <= 5)
            ADD_FAILURE() << "pixel " << i % 1024 << "," << i / 1024 << ": canvas " << std::hex
                          << (mine[i] & 0xFFFFFF) << ", SDL " << (sdl[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
    // The frame is no blank: both draw what they were asked to.
    int lit = 0;
    for (uint32_t p : mine) lit += (p & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 500000);
}

// Entering play readies every turn a spinning bullet shows; the frames that follow then make no
// turned copy of their own, and look as they would have.
TEST(SdlCanvas, PreparedTurnsAreTheOnesDrawingUses) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("MILTVAN_SOFTWARE_CANVAS", "1", 1);
    ChangeWindowMode(1);
    ASSERT_EQ(KitInit(), 0) << SDL_GetError();
    const int bullet =
        LoadImage(MILTVAN_GAME_DIR "/image/MainGame/Danmaku/Danmaku011.png");
    ASSERT_GT(bullet, 0);
    // As a bullet works out its angle: a float spin of 33 degrees a frame.
    constexpr float kPiF = 3.1415927f;
    double angles[120];
    for (int k = 0; k < 120; ++k) angles[k] = float(33.0 * k) * double(kPiF) / 180.0;
    PrepareTurns(bullet, angles, 120);
    EXPECT_GE(sdlkit::Counts().turnedMade, 100) << "nearly every turn is a copy of its own";
    sdlkit::Counts() = sdlkit::CanvasCounts();
    for (int frame = 0; frame < 300; ++frame) {  // spins past the first lap, as bullets do
        ClearScreen();
        float spin = 0;
        for (int i = 0; i < frame; ++i) spin = float(spin + 33.0);
        DrawImageRotatedF(100.5f, 200.25f, 1.0, spin * double(kPiF) / 180.0, bullet, 1);
        PresentFrame();
    }
    EXPECT_EQ(sdlkit::Counts().turnedMade, 0);
    // A picture that was never prepared still gets its copies on first use.
    const int other = LoadImage(MILTVAN_GAME_DIR "/image/MainGame/Danmaku/Danmaku003.png");
    DrawImageRotatedF(100, 100, 1.0, 0.5, other, 1);
    EXPECT_EQ(sdlkit::Counts().turnedMade, 1);
    KitEnd();
}

}  // namespace
