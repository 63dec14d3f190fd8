// Where the SDL kit puts the 1024 x 768 frame in windows of many sizes, and how a pointer over
// the window maps back onto the frame (SDL's dummy video driver, no display).
// SPDX-License-Identifier: MIT
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "kit/kit.h"
#include "kit/sdl/sdl_canvas.h"
#include "kit/sdl/sdl_kit.h"

namespace {

struct PlacementCase {
    int outW, outH;
    SDL_Rect dst;
    SDL_ScaleMode mode;
};

TEST(FramePlacement, LetterboxesSharpWholeMultiplesAndSmoothsTheRest) {
    const PlacementCase cases[] = {
        {1024, 768, {0, 0, 1024, 768}, SDL_ScaleModeNearest},
        {800, 600, {0, 0, 800, 600}, SDL_ScaleModeLinear},
        {1280, 720, {160, 0, 960, 720}, SDL_ScaleModeLinear},
        {1920, 1080, {240, 0, 1440, 1080}, SDL_ScaleModeLinear},
        {2048, 1536, {0, 0, 2048, 1536}, SDL_ScaleModeNearest},
        // A little more than twice the frame stays sharp, with thin bars.
        {2100, 1600, {26, 32, 2048, 1536}, SDL_ScaleModeNearest},
        // High-DPI full screen: the output is twice the window's points.
        {3840, 2160, {480, 0, 2880, 2160}, SDL_ScaleModeLinear},
        {1024, 1000, {0, 116, 1024, 768}, SDL_ScaleModeNearest},
        {300, 900, {0, 337, 300, 225}, SDL_ScaleModeLinear},
        {1, 1, {0, 0, 1, 1}, SDL_ScaleModeLinear},
        {0, 0, {0, 0, 1024, 768}, SDL_ScaleModeNearest},
    };
    for (const PlacementCase& c : cases) {
        const sdlkit::FramePlacement p = sdlkit::PlaceFrame(c.outW, c.outH);
        SCOPED_TRACE(::testing::Message() << c.outW << " x " << c.outH);
        EXPECT_EQ(p.dst.x, c.dst.x);
        EXPECT_EQ(p.dst.y, c.dst.y);
        EXPECT_EQ(p.dst.w, c.dst.w);
        EXPECT_EQ(p.dst.h, c.dst.h);
        EXPECT_EQ(p.scaleMode, c.mode);
    }
}

class FrameMouse : public ::testing::Test {
   protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ChangeWindowMode(1);
        ASSERT_EQ(KitInit(), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { KitEnd(); }
};

TEST_F(FrameMouse, WindowPointsMapOntoTheFrameAndClampOverTheBars) {
    // The software renderer draws into the kit's own canvas, others into a target texture.
    ASSERT_TRUE(sdlkit::C().canvas != nullptr || sdlkit::CanvasExists())
        << "the kit draws into its own frame";
    SDL_SetWindowSize(sdlkit::C().window, 1920, 1080);
    ProcessMessages();
    PresentFrame();  // the placement follows the output as last presented
    // Window points and the frame pixels under them; over the bars (x 100 and 1900) and outside
    // the window the pointer stands on the frame's nearest edge.
    struct {
        int wx, wy, fx, fy;
    } const points[] = {
        {240, 0, 0, 0},          {1679, 1079, 1023, 767}, {960, 540, 512, 384},
        {100, 300, 0, 213},      {1900, 300, 1023, 213},  {-50, -50, 0, 0},
        {5000, 5000, 1023, 767},
    };
    for (const auto& p : points) {
        int fx = -1, fy = -1;
        sdlkit::WindowToFrame(p.wx, p.wy, &fx, &fy);
        EXPECT_EQ(fx, p.fx) << p.wx << ", " << p.wy;
        EXPECT_EQ(fy, p.fy) << p.wx << ", " << p.wy;
    }
    EXPECT_TRUE(sdlkit::C().onCanvas || sdlkit::CanvasExists())
        << "a window larger than the frame is drawn at the frame's size and placed";

    // A smaller window is drawn into straight, scaled by SDL, and maps the same way.
    SDL_SetWindowSize(sdlkit::C().window, 800, 600);
    ProcessMessages();
    PresentFrame();
    EXPECT_FALSE(sdlkit::C().onCanvas);
    const struct {
        int wx, wy, fx, fy;
    } smaller[] = {{0, 0, 0, 0}, {400, 300, 512, 384}, {-50, -50, 0, 0}, {5000, 5000, 1023, 767}};
    for (const auto& p : smaller) {
        int fx = -1, fy = -1;
        sdlkit::WindowToFrame(p.wx, p.wy, &fx, &fy);
        EXPECT_EQ(fx, p.fx) << p.wx << ", " << p.wy;
        EXPECT_EQ(fy, p.fy) << p.wx << ", " << p.wy;
    }
    SDL_SetWindowSize(sdlkit::C().window, 1024, 768);
    ProcessMessages();
    PresentFrame();
}

}  // namespace
