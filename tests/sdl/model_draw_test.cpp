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
    }
    static void TearDownTestSuite() { KitEnd(); }

    // The kit draws on the 1024 x 768 logical screen whatever the window's size, and cuts faces
    // before SDL scales them: a small window keeps SDL's own filling of pixels from taking most
    // of a million frames.
    static void UseWindow(int w, int h) {
        SDL_SetWindowSize(sdlkit::C().window, w, h);
        ProcessMessages();
    }
};

// The title menu moves the three shared phases by 0.5, 0.45 and 0.42 degrees a frame, and each
// starts again at 0 after a full turn: after 720, 800 and 858 frames. Its camera is back where it
// started after their least common multiple.
constexpr long kTitleCameraPath = 1029600;
constexpr long kTurnA = 720, kTurnB = 800, kTurnC = 858;
// The stage select moves phase A alone: one turn of it is the select's whole orbit.
constexpr long kSelectCameraPath = kTurnA;
// Where the menu places the model, and the kit's near plane.
constexpr double kModelX = 512, kModelY = 0, kModelZ = 600;
constexpr double kNearPlane = 10;
// The title's path is walked in stretches, each a test of its own (and a ctest entry of its
// own), so that the sweep spreads over every core. Each stretch holds well over a hundred turns
// of every phase.
constexpr int kStretches = 8;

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

// The phases after each of the first kTurnC frames of the title from a fresh start, as the
// menu's own code moves them. A phase runs on its own and is back at exactly 0 after its turn,
// so the phases of any frame of the path can be looked up here.
struct PhaseTable {
    std::vector<float> a, b, c;
    void Set(long frame) const {
        front.camPhaseA = a[size_t(frame % kTurnA)];
        front.camPhaseB = b[size_t(frame % kTurnB)];
        front.camPhaseC = c[size_t(frame % kTurnC)];
    }
};
PhaseTable WalkPhases() {
    PhaseTable t;
    front = FrontState{};
    BackgroundModel = 0;
    for (long n = 0; n <= kTurnC; ++n) {
        t.a.push_back(front.camPhaseA);
        t.b.push_back(front.camPhaseB);
        t.c.push_back(front.camPhaseC);
        ClearScreen();
        DrawMenuBackground(0);
        PresentFrame();
    }
    return t;
}
bool ComesRoundAfter(const std::vector<float>& phase, long turn) {
    for (long n = 1; n < turn; ++n)
        if (phase[size_t(n)] == 0.0f) return false;
    return phase[size_t(turn)] == 0.0f;
}

// Draws the menu's model frame after frame as the frame loop does, on the frames where the
// camera comes within reach of it: SDL keeps what is drawn until the frame is presented, and the
// camera the background set last frame is the one this frame draws from.
struct CameraWalk {
    int model;
    double radius;
    long drawn = 0, cutting = 0;
    void Frame(int mode, bool always) {
        const double distance =
            std::hypot(front.cameraX - kModelX, front.cameraY - kModelY, front.cameraZ - kModelZ);
        // A corner lies at least (camera distance - radius) ahead of the camera, which always
        // looks at the model: the near plane can only cut a face while the camera is within
        // radius + 10 of it. Those frames, and a wide band around them, are drawn; on the others
        // the same path is walked with nothing to draw.
        const bool draw = always || distance < radius + kNearPlane + 150;
        drawn += draw;
        cutting += distance < radius + kNearPlane;
        BackgroundModel = draw ? model : 0;
        ClearScreen();
        DrawMenuBackground(mode);
        PresentFrame();
    }
    // The frame before `first`, walked with nothing drawn, leaves its camera set.
    void SetCameraOfFrameBefore(int mode, const PhaseTable& phases, long first, long path) {
        front = FrontState{};
        phases.Set((first + path - 1) % path);
        BackgroundModel = 0;
        DrawMenuBackground(mode);
    }
};

// The model and the phase table, on a window so small that SDL's filling costs next to nothing.
class SdlModelWalk : public SdlModelTest {
   protected:
    void SetUp() override {
        UseWindow(4, 3);
        phases = WalkPhases();
        ASSERT_TRUE(ComesRoundAfter(phases.a, kTurnA));
        ASSERT_TRUE(ComesRoundAfter(phases.b, kTurnB));
        ASSERT_TRUE(ComesRoundAfter(phases.c, kTurnC));
        const char* const path = MILTVAN_GAME_DIR "/image/3D/back01.mqo";
        walk.model = LoadModel(path);
        ASSERT_GT(walk.model, 0) << "the build generates image/3D/back01.mqo";
        walk.radius = ModelRadius(path);
        ASSERT_GT(walk.radius, 0);
    }
    PhaseTable phases;
    CameraWalk walk{};
};
class SdlModelSweep : public SdlModelWalk, public ::testing::WithParamInterface<int> {};

// The whole path of the title's camera, a stretch per test, drawn where the near plane can cut
// a face: under AddressSanitizer a cut that writes past its buffer stops the test.
TEST_P(SdlModelSweep, TitleCameraPathDrawsTheGeneratedModel) {
    const long first = kTitleCameraPath * GetParam() / kStretches;
    const long end = kTitleCameraPath * (GetParam() + 1) / kStretches;
    walk.SetCameraOfFrameBefore(0, phases, first, kTitleCameraPath);
    for (long n = first; n < end; ++n) walk.Frame(0, false);
    // The walk has moved the phases as the table says: the stretches join up into the path, and
    // the last one comes round to the start.
    EXPECT_EQ(front.camPhaseA, phases.a[size_t(end % kTurnA)]);
    EXPECT_EQ(front.camPhaseB, phases.b[size_t(end % kTurnB)]);
    EXPECT_EQ(front.camPhaseC, phases.c[size_t(end % kTurnC)]);
    EXPECT_GT(walk.cutting, 0) << "the title's camera passes through the model";
    RecordProperty("FramesDrawn", int(walk.drawn));
    RecordProperty("FramesWhereTheNearPlaneCanCut", int(walk.cutting));
}
INSTANTIATE_TEST_SUITE_P(Stretch, SdlModelSweep, ::testing::Range(0, kStretches));

// The stage select's whole orbit, every frame drawn.
TEST_F(SdlModelWalk, SelectCameraPathDrawsTheGeneratedModel) {
    walk.SetCameraOfFrameBefore(1, phases, 0, kSelectCameraPath);
    for (long n = 0; n < kSelectCameraPath; ++n) walk.Frame(1, true);
    EXPECT_EQ(front.camPhaseA, 0.0f) << "the orbit has come round to the start";
    EXPECT_EQ(walk.drawn, kSelectCameraPath);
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
    UseWindow(128, 96);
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
