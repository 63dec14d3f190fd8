// SDL backend: the 3D model, flat shaded, back faces culled, painted far to near.
//
// The kit's camera (world units as the menu uses them: the model sits at (512, 0, 600) and the
// camera circles it one to two thousand units away):
//   - 60 degree vertical field of view over the 1024 x 768 screen (square pixels);
//   - near plane 10, far plane 20000; faces are cut into triangles and clipped at the near
//     plane, and faces wholly beyond the far plane are dropped;
//   - world y is up; the camera looks from its position to its target with no roll;
//   - one directional light, shining from above, front and right of the world's origin
//     (towards the light: (0.35, 0.85, 0.40) normalised), with ambient 0.35 and diffuse 0.65;
//   - a face's colour is its material's colour times that light; faces without a material are
//     light grey. Material alpha below 1 draws the face blended.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/kit.h"
#include "kit/model.h"
#include "kit/sdl/sdl_canvas.h"
#include "kit/sdl/sdl_kit.h"

namespace sdlkit {
namespace {

constexpr double kFovY = 60.0 * M_PI / 180.0;
constexpr double kNear = 10.0;
constexpr double kFar = 20000.0;
constexpr double kAmbient = 0.35;
constexpr double kDiffuse = 0.65;

struct LoadedModel {
    bool live = false;
    Model model;
    double x = 0, y = 0, z = 0;
};

std::vector<LoadedModel> models;  // handle h lives at models[h - 1]; never reused

struct Camera {
    double eye[3] = {0, 0, 1000};
    double target[3] = {0, 0, 0};
} camera;

struct Vec {
    double x, y, z;
};
Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Unit(Vec a) {
    double l = std::sqrt(Dot(a, a));
    return l > 1e-12 ? Vec{a.x / l, a.y / l, a.z / l} : Vec{0, 0, 0};
}

// A triangle cut at the near plane: every edge keeps its first corner when that lies in front
// and adds the point where it crosses, so three corners give at most six (in fact four, as only
// two edges of a triangle can cross one plane).
constexpr int kMaxCutCorners = 2 * 3;
int CutAtNearPlane(const Vec (&triangle)[3], Vec (&out)[kMaxCutCorners]) {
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

// One face ready to paint: its corners on screen and its depth for the painter's order.
struct Painted {
    double depth;
    int first, count;  // triangles in the scratch vertex list
};

// Scratch buffers reused every frame, so drawing allocates nothing once they have grown.
std::vector<SDL_Vertex> faceVertices;
std::vector<Painted> painted;
std::vector<SDL_Vertex> sorted;

LoadedModel* ModelOf(int handle) {
    if (handle <= 0 || size_t(handle) > models.size()) return nullptr;
    LoadedModel& m = models[size_t(handle) - 1];
    return m.live ? &m : nullptr;
}

}  // namespace

void FreeAllModels() {
    models.clear();
    faceVertices.clear();
    painted.clear();
    sorted.clear();
}

}  // namespace sdlkit

using sdlkit::Vec;

int LoadModel(const char* path) {
    std::vector<unsigned char> bytes;
    if (!path || !ReadAssetFile(path, &bytes)) return -1;
    sdlkit::LoadedModel m;
    if (!ParseModel(bytes, &m.model)) return -1;
    m.live = true;
    sdlkit::models.push_back(std::move(m));
    return int(sdlkit::models.size());
}

int SetModelVector(int model, float x, float y, float z) {
    sdlkit::LoadedModel* m = sdlkit::ModelOf(model);
    if (!m) return -1;
    m->x = x;
    m->y = y;
    m->z = z;
    return 0;
}

int SetCamera(float px, float py, float pz, float tx, float ty, float tz) {
    sdlkit::camera = sdlkit::Camera{{px, py, pz}, {tx, ty, tz}};
    return 0;
}

int DrawModel(int model) {
    using namespace sdlkit;
    LoadedModel* m = ModelOf(model);
    SDL_Renderer* r = DrawRenderer();
    if (!m || !r) return -1;

    const Vec eye{camera.eye[0], camera.eye[1], camera.eye[2]};
    const Vec forward = Unit(Sub({camera.target[0], camera.target[1], camera.target[2]}, eye));
    Vec right = Unit(Cross(forward, {0, 1, 0}));
    if (Dot(right, right) == 0) right = {1, 0, 0};  // looking straight up or down
    const Vec up = Cross(right, forward);
    const Vec light = Unit({0.35, 0.85, 0.40});
    const double focal = (kScreenH / 2.0) / std::tan(kFovY / 2.0);

    faceVertices.clear();
    painted.clear();
    for (const ModelObject& obj : m->model.objects) {
        if (!obj.visible) continue;
        const float* v = obj.vertices.data();
        for (const ModelFace& f : obj.faces) {
            if (f.count < 3 || f.count > 4) continue;  // the reader makes nothing else
            // Corners in camera space (x right, y up, z along the view).
            Vec cam[4];
            Vec world[4];
            for (int k = 0; k < f.count; ++k) {
                const float* p = v + size_t(f.v[k]) * 3;
                world[k] = {p[0] + m->x, p[1] + m->y, p[2] + m->z};
                Vec d = Sub(world[k], eye);
                cam[k] = {Dot(d, right), Dot(d, up), Dot(d, forward)};
            }
            // Front faces run clockwise as seen by the viewer; their normal points at the eye.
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
            if (f.material >= 0 && size_t(f.material) < m->model.materials.size())
                mat = m->model.materials[size_t(f.material)];
            const double shade = kAmbient + kDiffuse * std::max(0.0, Dot(normal, light));
            auto channel = [shade](float c) {
                double v = c * shade * 255.0 + 0.5;
                return Uint8(v > 255 ? 255 : v);
            };
            const SDL_Color colour{channel(mat.r), channel(mat.g), channel(mat.b),
                                   Uint8(mat.a * 255.0f + 0.5f)};
            // A quad need not be flat, so its corners may lie in front of and behind the near
            // plane by turns: it is cut as two triangles, each of which stays convex when cut.
            Painted p{depthSum / f.count, int(faceVertices.size()), 0};
            for (int t = 0; t + 2 < f.count; ++t) {
                const Vec triangle[3] = {cam[0], cam[t + 1], cam[t + 2]};
                Vec poly[kMaxCutCorners];
                const int n = CutAtNearPlane(triangle, poly);
                SDL_Vertex screen[kMaxCutCorners];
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
    sorted.clear();
    for (const Painted& p : painted)
        sorted.insert(sorted.end(), faceVertices.begin() + p.first,
                      faceVertices.begin() + p.first + p.count);
    if (sorted.empty()) return 0;
    // Solid models are filled straight into the frame; only see-through materials blend.
    bool seeThrough = false;
    for (const SDL_Vertex& v : sorted) seeThrough = seeThrough || v.color.a != 255;
    SDL_SetRenderDrawBlendMode(r, seeThrough ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    NoteRendererDrawing();
    return SDL_RenderGeometry(r, nullptr, sorted.data(), int(sorted.size()), nullptr, 0) == 0 ? 0
                                                                                              : -1;
}
