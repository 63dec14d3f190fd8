// The menus' 3D background along the camera's whole path: the model never comes near the camera
// and never fills the screen, yet is always in sight.
//
// The camera path is the game's own (DrawMenuBackground on the fake kit, read back from the
// camera it sets); the faces are projected with the SDL kit's camera: 60 degrees of vertical
// field over 1024 x 768, near plane 10, back faces culled.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <fstream>
#include <vector>

#include "base/assets.h"
#include "front/front_state.h"
#include "front/scenes.h"
#include "kit/fake/fake_kit.h"
#include "kit/model.h"
#include "tests/support.h"
#include "tests/vec3.h"

namespace {

using testvec::Cross;
using testvec::Dot;
using testvec::Sub;
using testvec::Unit;
using testvec::Vec;

const Vec kModelAt{512, 0, 600};  // where both menus place the model, and look

// One face in world units.
struct Face {
    int count = 0;
    Vec corner[4];
    Vec centre{};
    double radius = 0;  // of the sphere around its corners
};

std::vector<Face> LoadFaces() {
    std::ifstream in(MILTVAN_GAME_DIR "/image/3D/back01.mqo", std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    Model model;
    std::vector<Face> faces;
    if (!ParseModel(bytes, &model)) return faces;
    for (const ModelObject& o : model.objects) {
        if (!o.visible) continue;
        for (const ModelFace& f : o.faces) {
            Face face;
            face.count = f.count;
            for (int k = 0; k < f.count; ++k) {
                const float* p = o.vertices.data() + size_t(f.v[k]) * 3;
                face.corner[k] = {p[0] + kModelAt.x, p[1] + kModelAt.y, p[2] + kModelAt.z};
                face.centre = {face.centre.x + face.corner[k].x / f.count,
                               face.centre.y + face.corner[k].y / f.count,
                               face.centre.z + face.corner[k].z / f.count};
            }
            for (int k = 0; k < f.count; ++k) {
                const Vec d = Sub(face.corner[k], face.centre);
                face.radius = std::max(face.radius, std::sqrt(Dot(d, d)));
            }
            faces.push_back(face);
        }
    }
    return faces;
}

// The screen is sampled every 8 pixels.
constexpr int kSamplesX = 128, kSamplesY = 96;
using Samples = std::bitset<kSamplesX * kSamplesY>;

// Marks the samples that the faces seen from `eye` cover, as the kit draws them.
void Cover(const std::vector<Face>& faces, Vec eye, Samples* covered) {
    const Vec forward = Unit(Sub(kModelAt, eye));
    Vec right = Unit(Cross(forward, {0, 1, 0}));
    if (Dot(right, right) == 0) right = {1, 0, 0};
    const Vec up = Cross(right, forward);
    const double focal = 384.0 / std::tan(30.0 * M_PI / 180.0);
    for (const Face& f : faces) {
        const Vec normal = Cross(Sub(f.corner[2], f.corner[0]), Sub(f.corner[1], f.corner[0]));
        if (Dot(normal, Sub(eye, f.corner[0])) <= 0) continue;  // a back face
        Vec cam[4];
        for (int k = 0; k < f.count; ++k) {
            const Vec d = Sub(f.corner[k], eye);
            cam[k] = {Dot(d, right), Dot(d, up), Dot(d, forward)};
        }
        double sx[5], sy[5];
        int n = 0;
        for (int k = 0; k < f.count; ++k) {  // clipped at the near plane, as the kit does
            const Vec a = cam[k], b = cam[(k + 1) % f.count];
            if (a.z >= 10) {
                sx[n] = 512 + a.x / a.z * focal;
                sy[n++] = 384 - a.y / a.z * focal;
            }
            if ((a.z >= 10) != (b.z >= 10)) {
                const double t = (10 - a.z) / (b.z - a.z);
                sx[n] = 512 + (a.x + (b.x - a.x) * t) / 10 * focal;
                sy[n++] = 384 - (a.y + (b.y - a.y) * t) / 10 * focal;
            }
        }
        if (n < 3) continue;
        double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9, area = 0;
        for (int k = 0; k < n; ++k) {
            x0 = std::min(x0, sx[k]), x1 = std::max(x1, sx[k]);
            y0 = std::min(y0, sy[k]), y1 = std::max(y1, sy[k]);
            area += sx[k] * sy[(k + 1) % n] - sx[(k + 1) % n] * sy[k];
        }
        const int c0 = std::max(0, int(std::ceil(x0 / 8 - 0.5)));
        const int c1 = std::min(kSamplesX - 1, int(std::floor(x1 / 8 - 0.5)));
        const int r0 = std::max(0, int(std::ceil(y0 / 8 - 0.5)));
        const int r1 = std::min(kSamplesY - 1, int(std::floor(y1 / 8 - 0.5)));
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                const double px = c * 8 + 4, py = r * 8 + 4;
                bool inside = true;
                for (int k = 0; k < n && inside; ++k) {
                    const double ex = sx[(k + 1) % n] - sx[k], ey = sy[(k + 1) % n] - sy[k];
                    const double side = ex * (py - sy[k]) - ey * (px - sx[k]);
                    inside = area > 0 ? side >= 0 : side <= 0;
                }
                if (inside) covered->set(size_t(r * kSamplesX + c));
            }
    }
}

double Coverage(const std::vector<Face>& faces, Vec eye) {
    Samples covered;
    Cover(faces, eye, &covered);
    return double(covered.count()) / (kSamplesX * kSamplesY);
}

// Distance from a face's sphere to the nearest point of a box.
double Clearance(const Face& f, Vec lo, Vec hi) {
    const double dx = std::max({lo.x - f.centre.x, 0.0, f.centre.x - hi.x});
    const double dy = std::max({lo.y - f.centre.y, 0.0, f.centre.y - hi.y});
    const double dz = std::max({lo.z - f.centre.z, 0.0, f.centre.z - hi.z});
    return std::sqrt(dx * dx + dy * dy + dz * dz) - f.radius;
}

Vec CameraNow() { return {fake::K().camera[0], fake::K().camera[1], fake::K().camera[2]}; }

// The title path for one whole turn of its x and z phases, which move only there and together:
// 800 frames for x and 858 for z (each restarts at exactly 0), 343,200 frames in all.
constexpr int kTitleCycle = 343200;

class MenuCameraTest : public ::testing::Test {
   protected:
    std::vector<Face> faces;
    void SetUp() override {
        ResetGame();
        fake::K().pretendAssets = true;
        LoadAssets();
        faces = LoadFaces();
        ASSERT_GT(faces.size(), 200u) << "the generated model is missing or unreadable";
    }
    // Runs one menu frame and returns the camera it leaves set for the next frame's model.
    Vec Frame(int mode) {
        fake::K().draws.clear();
        DrawMenuBackground(mode);
        return CameraNow();
    }
};

// Every camera position either menu can ever reach lies in one box: each coordinate follows one
// phase only, and the stage select moves the title's height phase to any of its values. Every
// face keeps well clear of that whole box, whatever the player does between the menus.
TEST_F(MenuCameraTest, NoFaceComesNearAnyPositionTheCameraCanReach) {
    Vec lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    auto grow = [&](Vec p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    };
    for (int f = 0; f < kTitleCycle; ++f) grow(Frame(0));
    for (int f = 0; f < 720; ++f) grow(Frame(1));
    // The box is what the formulas promise: the camera reaches it corner to corner.
    EXPECT_NEAR(hi.x, 1050, 1) << lo.x;
    EXPECT_NEAR(lo.y, -250, 1) << hi.y;
    EXPECT_NEAR(hi.z, 1850, 1) << lo.z;
    double nearest = 1e9;
    for (const Face& f : faces) nearest = std::min(nearest, Clearance(f, lo, hi));
    EXPECT_GT(nearest, 400) << "a face comes within " << nearest << " units of the camera";
}

// What the camera sees, frame by frame: the title's first three minutes from the program start,
// the stage select's whole orbit, and the frames of the title's whole cycle that pass nearest to
// the model, each at the lowest, middle and highest camera the stage select can leave it at.
TEST_F(MenuCameraTest, TheModelNeverFillsTheScreenAndIsAlwaysInSight) {
    std::vector<Vec> eyes;
    for (int f = 0; f < 7200; ++f) eyes.push_back(Frame(0));
    ResetGame();
    fake::K().pretendAssets = true;
    LoadAssets();
    for (int f = 0; f < 720; ++f) eyes.push_back(Frame(1));

    // The nearest passes of the whole cycle: by the distance of the camera's column (any height
    // from -250 to 750) to the nearest face.
    ResetGame();
    fake::K().pretendAssets = true;
    LoadAssets();
    std::vector<std::pair<double, Vec>> passes;
    for (int f = 0; f < kTitleCycle; ++f) {
        const Vec eye = Frame(0);
        if (f % 8 != 0) continue;  // neighbouring frames are a few units apart
        double nearest = 1e9;
        for (const Face& face : faces)
            nearest = std::min(nearest, Clearance(face, {eye.x, -250, eye.z}, {eye.x, 750, eye.z}));
        passes.push_back({nearest, eye});
    }
    std::partial_sort(passes.begin(), passes.begin() + 200, passes.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int k = 0; k < 200; ++k)
        for (double y : {-250.0, 250.0, 750.0})
            eyes.push_back({passes[size_t(k)].second.x, y, passes[size_t(k)].second.z});

    double most = 0;
    int unseen = 0;
    for (size_t k = 0; k < eyes.size(); ++k) {
        const double c = Coverage(faces, eyes[k]);
        most = std::max(most, c);
        if (c < 0.01) ++unseen;
        ASSERT_LT(c, 0.4) << "frame " << k << " covers " << c * 100 << " % of the screen from ("
                          << eyes[k].x << ", " << eyes[k].y << ", " << eyes[k].z << ")";
    }
    EXPECT_LE(unseen, int(eyes.size() / 100)) << "the model is out of sight too often";
    RecordProperty("most_covered_percent", int(most * 100));
}

}  // namespace
