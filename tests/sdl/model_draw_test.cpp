// The real SDL kit drawing the menu's 3D model on SDL's dummy video driver (no display): the
// whole camera path of the title menu and the stage select, and a face cut by the near plane.
// SPDX-License-Identifier: MIT
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/assets.h"
#include "front/front_state.h"
#include "front/scenes.h"
#include "kit/kit.h"
#include "kit/model.h"
#include "kit/sdl/sdl_kit.h"
#include "tests/vec3.h"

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
    // of frames. The kit keeps a player's window large enough to read the menus: the tests lift
    // that floor, and check that SDL draws at the size asked for.
    static void UseWindow(int w, int h) {
        SDL_SetWindowMinimumSize(sdlkit::C().window, 1, 1);
        SDL_SetWindowSize(sdlkit::C().window, w, h);
        ProcessMessages();
        int outputW = 0, outputH = 0;
        ASSERT_EQ(SDL_GetRendererOutputSize(sdlkit::C().renderer, &outputW, &outputH), 0);
        ASSERT_EQ(outputW, w);
        ASSERT_EQ(outputH, h);
    }
};

// The drawing as it was first written, kept as the reference that any faster DrawModel must
// match pixel for pixel: every face transforms its own corners, is culled, shaded, cut at the
// near plane and triangulated, and the faces are painted far to near.
namespace reference {

using testvec::Cross;
using testvec::Dot;
using testvec::Sub;
using testvec::Unit;
using testvec::Vec;

constexpr double kNear = 10.0, kFar = 20000.0, kAmbient = 0.35, kDiffuse = 0.65;
constexpr double kScreenW = 1024, kScreenH = 768;

int CutAtNearPlane(const Vec (&triangle)[3], Vec (&out)[6]) {
    int n = 0;
    for (int k = 0; k < 3; ++k) {
        const Vec a = triangle[k], b = triangle[(k + 1) % 3];
        if (a.z >= kNear) out[n++] = a;
        if ((a.z >= kNear) != (b.z >= kNear)) {
            const double t = (kNear - a.z) / (b.z - a.z);
            out[n++] = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, kNear};
        }
    }
    return n;
}

struct Painted {
    double depth;
    int first, count;
};

// Draws `model` placed at (mx, my, mz) from the camera at `eye` looking at `target` (both as
// SetCamera stores them); counts the triangles the near plane cut into `cuts`.
bool Draw(const Model& model, float mx, float my, float mz, const float (&eyeF)[3],
          const float (&targetF)[3], long* cuts) {
    const Vec eye{eyeF[0], eyeF[1], eyeF[2]};
    const Vec forward = Unit(Sub({targetF[0], targetF[1], targetF[2]}, eye));
    Vec right = Unit(Cross(forward, {0, 1, 0}));
    if (Dot(right, right) == 0) right = {1, 0, 0};
    const Vec up = Cross(right, forward);
    const Vec light = Unit({0.35, 0.85, 0.40});
    const double focal = (kScreenH / 2.0) / std::tan(60.0 * M_PI / 180.0 / 2.0);
    const double x = mx, y = my, z = mz;

    std::vector<SDL_Vertex> faceVertices;
    std::vector<Painted> painted;
    for (const ModelObject& obj : model.objects) {
        if (!obj.visible) continue;
        const float* v = obj.vertices.data();
        for (const ModelFace& f : obj.faces) {
            if (f.count < 3 || f.count > 4) continue;
            Vec cam[4];
            Vec world[4];
            for (int k = 0; k < f.count; ++k) {
                const float* p = v + size_t(f.v[k]) * 3;
                world[k] = {p[0] + x, p[1] + y, p[2] + z};
                Vec d = Sub(world[k], eye);
                cam[k] = {Dot(d, right), Dot(d, up), Dot(d, forward)};
            }
            Vec normal = Unit(Cross(Sub(world[2], world[0]), Sub(world[1], world[0])));
            if (Dot(normal, Sub(eye, world[0])) <= 0) continue;
            double farthest = 0, nearest = kFar, depthSum = 0;
            for (int k = 0; k < f.count; ++k) {
                farthest = std::max(farthest, cam[k].z);
                nearest = std::min(nearest, cam[k].z);
                depthSum += cam[k].z;
            }
            if (farthest < kNear || nearest > kFar) continue;

            ModelMaterial mat;
            mat.r = mat.g = mat.b = 0.8f;
            if (f.material >= 0 && size_t(f.material) < model.materials.size())
                mat = model.materials[size_t(f.material)];
            const double shade = kAmbient + kDiffuse * std::max(0.0, Dot(normal, light));
            auto channel = [shade](float c) {
                double v = c * shade * 255.0 + 0.5;
                return Uint8(v > 255 ? 255 : v);
            };
            const SDL_Color colour{channel(mat.r), channel(mat.g), channel(mat.b),
                                   Uint8(mat.a * 255.0f + 0.5f)};
            Painted p{depthSum / f.count, int(faceVertices.size()), 0};
            for (int t = 0; t + 2 < f.count; ++t) {
                const Vec triangle[3] = {cam[0], cam[t + 1], cam[t + 2]};
                Vec poly[6];
                const int n = CutAtNearPlane(triangle, poly);
                *cuts += n != 3;
                SDL_Vertex screen[6];
                for (int k = 0; k < n; ++k) {
                    double sx = kScreenW / 2.0 + poly[k].x / poly[k].z * focal;
                    double sy = kScreenH / 2.0 - poly[k].y / poly[k].z * focal;
                    sx = std::max(-1e5, std::min(1e5, sx));
                    sy = std::max(-1e5, std::min(1e5, sy));
                    screen[k] = SDL_Vertex{{float(sx), float(sy)}, colour, {0, 0}};
                }
                for (int k = 1; k + 1 < n; ++k) {
                    faceVertices.push_back(screen[0]);
                    faceVertices.push_back(screen[k]);
                    faceVertices.push_back(screen[k + 1]);
                    p.count += 3;
                }
            }
            if (p.count > 0) painted.push_back(p);
        }
    }
    std::sort(painted.begin(), painted.end(),
              [](const Painted& a, const Painted& b) { return a.depth > b.depth; });
    std::vector<SDL_Vertex> sorted;
    for (const Painted& p : painted)
        sorted.insert(sorted.end(), faceVertices.begin() + p.first,
                      faceVertices.begin() + p.first + p.count);
    if (sorted.empty()) return true;
    bool seeThrough = false;
    for (const SDL_Vertex& v : sorted) seeThrough = seeThrough || v.color.a != 255;
    SDL_Renderer* r = sdlkit::C().renderer;
    SDL_SetRenderDrawBlendMode(r, seeThrough ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    return SDL_RenderGeometry(r, nullptr, sorted.data(), int(sorted.size()), nullptr, 0) == 0;
}

// Which faces the near plane cuts when the camera at `eye` looking at `target` sees `model`
// placed at (mx, my, mz), worked out as Draw does (and so as the kit does, pixel for pixel):
// faces culled, corners into camera space, faces wholly behind the plane dropped. A face whose
// corners all lie well to one side of the plane is passed over by the sphere round it.
class NearPlaneCuts {
   public:
    // A cut face: its place among the faces Draw paints, and its corners in front of the plane
    // (bit k for corner k). Where a face is cut, and how many corners each cut gives, follows
    // from that alone.
    struct Cut {
        int face, corners, inFront;
    };

    NearPlaneCuts(const Model& model, float mx, float my, float mz) {
        for (const ModelObject& obj : model.objects) {
            if (!obj.visible) continue;
            for (const ModelFace& f : obj.faces) {
                if (f.count < 3 || f.count > 4) continue;
                Face face{};
                face.count = f.count;
                for (int k = 0; k < f.count; ++k) {
                    const float* p = obj.vertices.data() + size_t(f.v[k]) * 3;
                    face.world[k] = {p[0] + double(mx), p[1] + double(my), p[2] + double(mz)};
                    face.centre = {face.centre.x + face.world[k].x / f.count,
                                   face.centre.y + face.world[k].y / f.count,
                                   face.centre.z + face.world[k].z / f.count};
                }
                face.normal = Unit(
                    Cross(Sub(face.world[2], face.world[0]), Sub(face.world[1], face.world[0])));
                for (int k = 0; k < f.count; ++k) {
                    const Vec d = Sub(face.world[k], face.centre);
                    face.reach = std::max(face.reach, std::sqrt(Dot(d, d)));
                }
                // Far more than the rounding of any corner's depth.
                face.reach += 1e-3;
                faces_.push_back(face);
                centreX_.push_back(face.centre.x);
                centreY_.push_back(face.centre.y);
                centreZ_.push_back(face.centre.z);
                reach_.push_back(face.reach);
            }
        }
    }

    const std::vector<Cut>& See(const float (&eyeF)[3], const float (&targetF)[3]) {
        const Vec eye{eyeF[0], eyeF[1], eyeF[2]};
        const Vec forward = Unit(Sub({targetF[0], targetF[1], targetF[2]}, eye));
        cuts_.clear();
        // The spheres first, from plain arrays: most faces go no further.
        near_.resize(faces_.size());
        for (size_t i = 0; i < faces_.size(); ++i) {
            const double middle = (centreX_[i] - eye.x) * forward.x +
                                  (centreY_[i] - eye.y) * forward.y +
                                  (centreZ_[i] - eye.z) * forward.z;
            near_[i] = std::fabs(middle - kNear) <= reach_[i];
        }
        for (size_t i = 0; i < faces_.size(); ++i) {
            if (!near_[i]) continue;
            const Face& f = faces_[i];
            if (Dot(f.normal, Sub(eye, f.world[0])) <= 0) continue;
            double farthest = 0, nearest = kFar;
            int inFront = 0;
            for (int k = 0; k < f.count; ++k) {
                const double z = Dot(Sub(f.world[k], eye), forward);
                farthest = std::max(farthest, z);
                nearest = std::min(nearest, z);
                inFront |= (z >= kNear) << k;
            }
            if (farthest < kNear || nearest > kFar) continue;
            if (inFront != (1 << f.count) - 1) cuts_.push_back({int(i), f.count, inFront});
        }
        return cuts_;
    }

   private:
    struct Face {
        int count;
        Vec world[4], normal, centre;
        double reach;  // of the sphere round its corners, with room for rounding
    };
    std::vector<Face> faces_;
    std::vector<double> centreX_, centreY_, centreZ_, reach_;
    std::vector<unsigned char> near_;
    std::vector<Cut> cuts_;
};

// A quad whose corners lie in front of and behind the near plane by turns: cut whole, rather
// than as two triangles, it gains two corners.
bool Alternates(const NearPlaneCuts::Cut& c) {
    return c.corners == 4 && (c.inFront == 0b0101 || c.inFront == 0b1010);
}

}  // namespace reference

// The title menu moves the three shared phases by 0.5, 0.45 and 0.42 degrees a frame, and each
// starts again at 0 after a full turn: after 720, 800 and 858 frames. Its camera is back where it
// started after their least common multiple.
constexpr long kTitleCameraPath = 1029600;
constexpr long kTurnA = 720, kTurnB = 800, kTurnC = 858;
// The stage select moves phase A alone: one turn of it is the select's whole orbit.
constexpr long kSelectCameraPath = kTurnA;
// Where the menu places the model.
constexpr double kModelX = 512, kModelY = 0, kModelZ = 600;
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

// Walks the menu's camera frame after frame as the frame loop does, and draws the model through
// the kit on the frames that show it a cut it has not yet been shown: a face cut with corners in
// front of the near plane that no earlier frame cut it with, or more faces cut at once than any
// earlier frame. What a cut does with a face (how many corners it gives, where they are
// written) follows from which of its corners lie in front, so these frames take the kit through
// every cut the whole path asks of it; on the others the path is walked with nothing drawn.
// Every drawn frame checks that the kit cut the faces the walk expected. SDL keeps what is
// drawn until the frame is presented, and the camera the background set last frame is the one
// this frame draws from.
struct CameraWalk {
    int model;
    std::unique_ptr<reference::NearPlaneCuts> cuts;
    std::vector<unsigned> shown;  // per face, bit m: it was cut with corners m in front
    size_t mostCutAtOnce = 0;
    long drawn = 0, cutting = 0, alternating = 0, miscounted = 0;
    void Frame(int mode, bool always) {
        const float eye[3] = {front.cameraX, front.cameraY, front.cameraZ};
        const float target[3] = {float(kModelX), float(kModelY), float(kModelZ)};
        const std::vector<reference::NearPlaneCuts::Cut>& cut = cuts->See(eye, target);
        bool draw = always || cut.size() > mostCutAtOnce;
        mostCutAtOnce = std::max(mostCutAtOnce, cut.size());
        for (const reference::NearPlaneCuts::Cut& c : cut) {
            if (size_t(c.face) >= shown.size()) shown.resize(size_t(c.face) + 1);
            draw = draw || !(shown[size_t(c.face)] >> c.inFront & 1);
            shown[size_t(c.face)] |= 1u << c.inFront;
            alternating += reference::Alternates(c);
        }
        cutting += !cut.empty();
        drawn += draw;
        BackgroundModel = draw ? model : 0;
        ClearScreen();
        DrawMenuBackground(mode);
        if (draw) miscounted += sdlkit::FacesCutByLastModelDraw() != int(cut.size());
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
        ASSERT_NO_FATAL_FAILURE(UseWindow(4, 3));
        phases = WalkPhases();
        ASSERT_TRUE(ComesRoundAfter(phases.a, kTurnA));
        ASSERT_TRUE(ComesRoundAfter(phases.b, kTurnB));
        ASSERT_TRUE(ComesRoundAfter(phases.c, kTurnC));
        const char* const path = MILTVAN_GAME_DIR "/image/3D/back01.mqo";
        walk.model = LoadModel(path);
        ASSERT_GT(walk.model, 0) << "the build generates image/3D/back01.mqo";
        std::vector<unsigned char> bytes;
        Model parsed;
        ASSERT_TRUE(ReadAssetFile(path, &bytes) && ParseModel(bytes, &parsed));
        walk.cuts = std::make_unique<reference::NearPlaneCuts>(parsed, float(kModelX),
                                                               float(kModelY), float(kModelZ));
    }
    PhaseTable phases;
    CameraWalk walk{};
};
class SdlModelSweep : public SdlModelWalk, public ::testing::WithParamInterface<int> {};

// The whole path of the title's camera, a stretch per test, drawn through the kit on every frame
// that shows it a cut it has not yet made: under AddressSanitizer a cut that writes past its
// buffer stops the test.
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
    EXPECT_GT(walk.drawn, 0);
    EXPECT_EQ(walk.miscounted, 0) << "drawn frames where the kit cut other faces than expected";
    RecordProperty("FramesDrawn", int(walk.drawn));
    RecordProperty("FramesWhereTheNearPlaneCuts", int(walk.cutting));
    RecordProperty("FacesCutWithCornersAlternating", int(walk.alternating));
}
INSTANTIATE_TEST_SUITE_P(Stretch, SdlModelSweep, ::testing::Range(0, kStretches));

// The walk's account of the cuts is the kit's: the title's first three turns of its slowest
// phase, every frame drawn through the kit and checked (the stage select's orbit below is checked
// the same way).
TEST_F(SdlModelWalk, EveryFrameDrawnCutsTheFacesTheWalkExpects) {
    walk.SetCameraOfFrameBefore(0, phases, 0, kTitleCameraPath);
    for (long n = 0; n < 3 * kTurnC; ++n) walk.Frame(0, true);
    EXPECT_EQ(walk.drawn, 3 * kTurnC);
    EXPECT_GT(walk.cutting, 0);
    EXPECT_EQ(walk.miscounted, 0) << "frames where the kit cut other faces than expected";
}

// Faces bent across the near plane where the title's camera passes, whatever the menu's own
// model shows it: every 97 frames of the path's first 9,700 a quad stands 15 units ahead of the
// camera, square to its view, with its corners 7 and 23 units ahead by turns. The walk meets
// each as the frame loop does and draws it through the kit, so a cut that cannot hold what such
// a face gives fails here as it would on the title screen.
TEST_F(SdlModelWalk, TitleCameraPathCutsTheBentFacesItMeets) {
    constexpr long kFrames = 9700, kEvery = 97;
    std::vector<reference::Vec> eyes;
    walk.SetCameraOfFrameBefore(0, phases, 0, kTitleCameraPath);
    BackgroundModel = 0;
    for (long n = 0; n < kFrames; ++n) {
        eyes.push_back({front.cameraX, front.cameraY, front.cameraZ});
        ClearScreen();
        DrawMenuBackground(0);
        PresentFrame();
    }
    using reference::Vec;
    auto along = [](Vec a, Vec d, double k) {
        return Vec{a.x + d.x * k, a.y + d.y * k, a.z + d.z * k};
    };
    std::string vertices, faces;
    int quads = 0;
    for (long n = 0; n < kFrames; n += kEvery, ++quads) {
        const Vec eye = eyes[size_t(n)];
        const Vec forward = reference::Unit(reference::Sub({kModelX, kModelY, kModelZ}, eye));
        const Vec right = reference::Unit(reference::Cross(forward, {0, 1, 0}));
        const Vec up = reference::Cross(right, forward);
        const Vec centre = along(eye, forward, 15);
        Vec corner[4];
        for (int k = 0; k < 4; ++k) {
            const double across = k < 2 ? -10 : 10, upward = k == 1 || k == 2 ? 10 : -10;
            corner[k] =
                along(along(along(centre, right, across), up, upward), forward, k % 2 ? 8 : -8);
        }
        // Front faces run clockwise as the camera sees them.
        const Vec normal = reference::Cross(reference::Sub(corner[2], corner[0]),
                                            reference::Sub(corner[1], corner[0]));
        if (reference::Dot(normal, reference::Sub(eye, corner[0])) <= 0)
            std::swap(corner[1], corner[3]);
        for (const Vec& c : corner) {
            char line[96];
            std::snprintf(line, sizeof line, "\t\t%.4f %.4f %.4f\n", c.x - kModelX, c.y - kModelY,
                          c.z - kModelZ);
            vertices += line;
        }
        char line[64];
        std::snprintf(line, sizeof line, "\t\t4 V(%d %d %d %d)\n", 4 * quads, 4 * quads + 1,
                      4 * quads + 2, 4 * quads + 3);
        faces += line;
    }
    const std::string text =
        "Metasequoia Document\nFormat Text Ver 1.0\nObject \"bent\" {\n"
        "\tvisible 15\n\tvertex " +
        std::to_string(4 * quads) + " {\n" + vertices + "\t}\n\tface " + std::to_string(quads) +
        " {\n" + faces + "\t}\n}\nEof\n";
    char path[] = "/tmp/miltvan-bent-path-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);
    walk.model = LoadModel(path);
    std::vector<unsigned char> bytes;
    Model parsed;
    const bool read = ReadAssetFile(path, &bytes) && ParseModel(bytes, &parsed);
    std::remove(path);
    ASSERT_GT(walk.model, 0);
    ASSERT_TRUE(read);
    ASSERT_EQ(parsed.objects.size(), 1u);
    ASSERT_EQ(parsed.objects[0].faces.size(), size_t(quads));
    walk.cuts = std::make_unique<reference::NearPlaneCuts>(parsed, float(kModelX), float(kModelY),
                                                           float(kModelZ));

    walk.SetCameraOfFrameBefore(0, phases, 0, kTitleCameraPath);
    for (long n = 0; n < kFrames; ++n) walk.Frame(0, false);
    EXPECT_GE(walk.alternating, quads) << "faces met bent across the near plane";
    EXPECT_GT(walk.drawn, 0);
    EXPECT_EQ(walk.miscounted, 0) << "drawn frames where the kit cut other faces than expected";
}

// The stage select's whole orbit, every frame drawn.
TEST_F(SdlModelWalk, SelectCameraPathDrawsTheGeneratedModel) {
    walk.SetCameraOfFrameBefore(1, phases, 0, kSelectCameraPath);
    for (long n = 0; n < kSelectCameraPath; ++n) walk.Frame(1, true);
    EXPECT_EQ(front.camPhaseA, 0.0f) << "the orbit has come round to the start";
    EXPECT_EQ(walk.drawn, kSelectCameraPath);
    EXPECT_EQ(walk.miscounted, 0) << "frames where the kit cut other faces than expected";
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
    ASSERT_NO_FATAL_FAILURE(UseWindow(128, 96));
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

// A cube with a see-through side and a side with no material, and a loose triangle beside it:
// every colour path and the blended drawing.
const char kMixedModel[] =
    "Metasequoia Document\n"
    "Format Text Ver 1.0\n"
    "Material 2 {\n"
    "\t\"red\" col(1.000 0.200 0.100 1.000)\n"
    "\t\"glass\" col(0.200 0.400 1.000 0.500)\n"
    "}\n"
    "Object \"cube\" {\n"
    "\tvisible 15\n"
    "\tvertex 8 {\n"
    "\t\t-100 100 100\n\t\t100 100 100\n\t\t-100 -100 100\n\t\t100 -100 100\n"
    "\t\t-100 100 -100\n\t\t100 100 -100\n\t\t-100 -100 -100\n\t\t100 -100 -100\n"
    "\t}\n"
    "\tface 6 {\n"
    "\t\t4 V(0 2 3 1) M(0)\n\t\t4 V(1 3 7 5) M(1)\n\t\t4 V(5 7 6 4)\n"
    "\t\t4 V(4 6 2 0) M(0)\n\t\t4 V(4 0 1 5) M(-1)\n\t\t4 V(2 6 7 3) M(0)\n"
    "\t}\n"
    "}\n"
    "Object \"fin\" {\n"
    "\tvisible 15\n"
    "\tvertex 3 {\n\t\t150 0 0\n\t\t300 50 40\n\t\t260 -80 -30\n\t}\n"
    "\tface 1 {\n\t\t3 V(0 1 2) M(0)\n\t}\n"
    "}\n"
    "Eof\n";

std::vector<Uint32> ReadScreen() {
    SDL_Renderer* r = sdlkit::C().renderer;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(r, &w, &h) != 0) return {};
    std::vector<Uint32> pixels(size_t(w) * size_t(h));
    if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) != 0)
        return {};
    return pixels;
}

// Cameras all round each model, far off, grazing it and inside it (where the near plane cuts
// faces), looking at it, past it and straight down on it: the kit's drawing and the reference
// give the same pixels on the full-size screen.
TEST_F(SdlModelTest, DrawsTheSamePixelsAsTheReferenceFromEveryCamera) {
    ASSERT_NO_FATAL_FAILURE(UseWindow(1024, 768));
    struct Case {
        const char* name;
        std::string path;
        float x, y, z;
    };
    char bentPath[] = "/tmp/miltvan-bent-XXXXXX", mixedPath[] = "/tmp/miltvan-mixed-XXXXXX";
    for (auto [path, text, size] : {std::tuple{bentPath, kBentQuad, sizeof kBentQuad - 1},
                                    std::tuple{mixedPath, kMixedModel, sizeof kMixedModel - 1}}) {
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, text, size), ssize_t(size));
        close(fd);
    }
    const Case cases[] = {
        {"menu model", MILTVAN_GAME_DIR "/image/3D/back01.mqo", float(kModelX), float(kModelY),
         float(kModelZ)},
        {"mixed model", mixedPath, -40, 25, 300},
        {"bent quad", bentPath, 0, 0, 0},
    };
    long cuts = 0, cameras = 0, painted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> bytes;
        Model parsed;
        ASSERT_TRUE(ReadAssetFile(c.path.c_str(), &bytes) && ParseModel(bytes, &parsed));
        const int model = LoadModel(c.path.c_str());
        ASSERT_GT(model, 0);
        ASSERT_EQ(SetModelVector(model, c.x, c.y, c.z), 0);
        const double radius = ModelRadius(c.path.c_str());
        ASSERT_GT(radius, 0);
        const float centre[3] = {c.x, c.y, c.z};
        std::vector<std::pair<std::array<float, 3>, std::array<float, 3>>> views;
        for (double reach : {0.0, 0.4, 0.9, 1.05, 3.0})
            for (int turn = 0; turn < 6; ++turn)
                for (double rise : {-0.6, 0.45}) {
                    const double a = turn * M_PI / 3 + 0.3, d = reach * radius + 12;
                    const std::array<float, 3> eye{float(c.x + d * std::cos(a)),
                                                   float(c.y + d * rise),
                                                   float(c.z + d * std::sin(a))};
                    std::array<float, 3> target{centre[0], centre[1], centre[2]};
                    // Now and then past the model, so that its faces run off the screen.
                    if (turn % 3 == 1) target[0] += float(radius * 0.7);
                    views.push_back({eye, target});
                }
        // Straight down and straight up, where the camera's right comes from no cross product.
        views.push_back(
            {{centre[0], float(c.y + radius * 3), centre[2]}, {centre[0], c.y, centre[2]}});
        views.push_back({{centre[0], float(c.y - radius * 0.5), centre[2]},
                         {centre[0], float(c.y + radius), centre[2]}});
        for (const auto& [eye, target] : views) {
            SCOPED_TRACE(testing::Message()
                         << "camera at " << eye[0] << ", " << eye[1] << ", " << eye[2]
                         << " looking at " << target[0] << ", " << target[1] << ", " << target[2]);
            ASSERT_EQ(SetCamera(eye[0], eye[1], eye[2], target[0], target[1], target[2]), 0);
            ASSERT_EQ(ClearScreen(), 0);
            ASSERT_EQ(DrawModel(model), 0);
            const std::vector<Uint32> kit = ReadScreen();
            ASSERT_EQ(ClearScreen(), 0);
            const float eyeF[3] = {eye[0], eye[1], eye[2]};
            const float targetF[3] = {target[0], target[1], target[2]};
            ASSERT_TRUE(reference::Draw(parsed, c.x, c.y, c.z, eyeF, targetF, &cuts));
            const std::vector<Uint32> expected = ReadScreen();
            ASSERT_FALSE(expected.empty());
            long differ = 0;
            for (size_t i = 0; i < kit.size() && i < expected.size(); ++i)
                differ += kit[i] != expected[i];
            EXPECT_EQ(kit.size(), expected.size());
            EXPECT_EQ(differ, 0) << "pixels that differ";
            painted += std::count_if(expected.begin(), expected.end(),
                                     [](Uint32 p) { return (p & 0xFFFFFF) != 0; }) > 0;
            ++cameras;
        }
    }
    std::remove(bentPath);
    std::remove(mixedPath);
    // The table is no proof unless the model is seen and cut by the near plane.
    EXPECT_GT(cuts, 100) << "triangles cut at the near plane";
    EXPECT_GT(painted, cameras / 2) << "cameras that see the model";
}

}  // namespace
