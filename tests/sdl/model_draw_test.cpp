// The real SDL kit drawing the menu's 3D model on SDL's dummy video driver (no display): the
// whole camera path of the title menu and the stage select, and a face cut by the near plane.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/assets.h"
#include "front/front_state.h"
#include "front/scenes.h"
#include "kit/kit.h"
#include "kit/model.h"
#include "kit/sdl/sdl_kit.h"

namespace {

class SdlModelTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // SDL's renderer draws on the small window itself, not the kit's full-size canvas,
        // whose clearing and filling would take most of a million frames; the canvas's own
        // drawing of models is compared with this in canvas_test.cpp.
        setenv("MILTVAN_SOFTWARE_CANVAS", "0", 1);
        ChangeWindowMode(1);
        ASSERT_EQ(KitInit(), 0) << SDL_GetError();
        // The kit draws on the 1024 x 768 logical screen whatever the window's size; a small
        // window keeps SDL's own filling of pixels from taking most of a million frames.
        SDL_SetWindowSize(sdlkit::C().window, 128, 96);
        ProcessMessages();
    }
    static void TearDownTestSuite() { KitEnd(); }
};

// The title menu moves the three shared phases by 0.5, 0.45 and 0.42 degrees a frame, and each
// starts again at 0 after a full turn: after 720, 800 and 858 frames. Its camera is back where it
// started after their least common multiple.
constexpr long kTitleCameraPath = 1029600;
// The stage select moves phase A alone: one turn of it is the select's whole orbit.
constexpr long kSelectCameraPath = 720;
// Where the menu places the model, and the kit's near plane.
constexpr double kModelX = 512, kModelY = 0, kModelZ = 600;
constexpr double kNearPlane = 10;

// How far the model's farthest corner lies from the point it is placed at.
double ModelRadius(const char* path) {
    std::vector<unsigned char> bytes;
    Model model;
    if (!ReadAssetFile(path, &bytes) || !ParseModel(bytes, &model)) return -1;
    double radius = 0;
    for (const ModelObject& obj : model.objects)
        for (size_t i = 0; i + 2 < obj.vertices.size(); i += 3) {
            const double x = obj.vertices[i], y = obj.vertices[i + 1], z = obj.vertices[i + 2];
            radius = std::max(radius, std::sqrt(x * x + y * y + z * z));
        }
    return radius;
}

TEST_F(SdlModelTest, WholeMenuCameraPathDrawsTheGeneratedModel) {
    const char* const path = MILTVAN_GAME_DIR "/image/3D/back01.mqo";
    const int model = LoadModel(path);
    ASSERT_GT(model, 0) << "the build generates image/3D/back01.mqo";
    const double radius = ModelRadius(path);
    ASSERT_GT(radius, 0);
    // A corner lies at least (camera distance - radius) ahead of the camera, so the near plane
    // can only cut a face while the camera is within radius + 10 of the model. Those frames, and
    // a wide band around them, are drawn; on the others the same path is walked with nothing to
    // draw, which keeps a million frames of the sanitizer build to about a minute.
    const double reach = radius + kNearPlane + 150;
    long drawn = 0, cutting = 0;
    // As the frame loop does: SDL keeps what is drawn until the frame is presented. The camera
    // the background set last frame is the one this frame draws from.
    auto frame = [&](int mode, bool always) {
        const double distance =
            std::hypot(front.cameraX - kModelX, front.cameraY - kModelY, front.cameraZ - kModelZ);
        const bool draw = always || distance < reach;
        drawn += draw;
        cutting += distance < radius + kNearPlane;
        BackgroundModel = draw ? model : 0;
        ClearScreen();
        DrawMenuBackground(mode);
        PresentFrame();
    };
    front = FrontState{};
    for (long n = 0; n < kTitleCameraPath; ++n) frame(0, false);
    EXPECT_EQ(front.camPhaseA, 0.0f);
    EXPECT_EQ(front.camPhaseB, 0.0f);
    EXPECT_EQ(front.camPhaseC, 0.0f) << "the sweep has come round to the start";
    EXPECT_GT(cutting, 0) << "the title's camera passes through the model";
    for (long n = 0; n < kSelectCameraPath; ++n) frame(1, true);
    EXPECT_EQ(front.camPhaseA, 0.0f);
    RecordProperty("FramesDrawn", int(drawn));
    RecordProperty("FramesWhereTheNearPlaneCanCut", int(cutting));
}

// One quad, bent so that its corners lie 5 and 20 units ahead of the camera by turns: every edge
// crosses the near plane (10), and cutting it gives six corners where a flat face gives five.
const char kBentQuad[] =
    "Metasequoia Document\n"
    "Format Text Ver 1.0\n"
    "Object \"bent\" {\n"
    "\tvisible 15\n"
    "\tvertex 4 {\n"
    "\t\t-5 -5 -5\n"
    "\t\t-5 5 -20\n"
    "\t\t5 5 -5\n"
    "\t\t5 -5 -20\n"
    "\t}\n"
    "\tface 1 {\n"
    "\t\t4 V(0 1 2 3)\n"
    "\t}\n"
    "}\n"
    "Eof\n";

TEST_F(SdlModelTest, FaceWhoseCornersAlternateAcrossTheNearPlaneIsCutAndDrawn) {
    char path[] = "/tmp/miltvan-bent-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, kBentQuad, sizeof kBentQuad - 1), ssize_t(sizeof kBentQuad - 1));
    close(fd);
    const int model = LoadModel(path);
    std::remove(path);
    ASSERT_GT(model, 0);
    SetModelVector(model, 0, 0, 0);
    SetCamera(0, 0, 0, 0, 0, -1);
    ASSERT_EQ(ClearScreen(), 0);
    EXPECT_EQ(DrawModel(model), 0);
    // What is left in front of the near plane: a sliver about each of the two far corners, one
    // up and left of the middle of the screen, one down and right.
    SDL_Renderer* r = sdlkit::C().renderer;
    int w = 0, h = 0;
    ASSERT_EQ(SDL_GetRendererOutputSize(r, &w, &h), 0);
    std::vector<Uint32> pixels(size_t(w) * size_t(h));
    ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4), 0);
    int quarters[2][2] = {};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (pixels[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF)
                ++quarters[y * 2 / h][x * 2 / w];
    EXPECT_GT(quarters[0][0], 0) << "up and left";
    EXPECT_GT(quarters[1][1], 0) << "down and right";
    // The middle of the screen looks at the part of the face behind the near plane.
    EXPECT_EQ(pixels[size_t(h / 2) * size_t(w) + size_t(w / 2)] & 0xFFFFFF, 0u);
}

}  // namespace
