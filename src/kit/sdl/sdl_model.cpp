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
// SPDX-License-Identifier: MIT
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

struct Vec {
    double x, y, z;
};

// A face as the camera does not change it: its corners among the model's placed vertices, its
// normal and its lit colour.
struct PlacedFace {
    int count;
    int v[4];
    Vec normal;
    SDL_Color colour;
};

struct LoadedModel {
    bool live = false;
    Model model;
    double x = 0, y = 0, z = 0;
    // The visible objects' vertices and faces where the model was last drawn; made again only
    // when it has been moved since.
    bool placed = false;
    std::vector<Vec> world;
    std::vector<PlacedFace> faces;
};

std::vector<LoadedModel> models;  // handle h lives at models[h - 1]; never reused

struct Camera {
    double eye[3] = {0, 0, 1000};
    double target[3] = {0, 0, 0};
} camera;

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
std::vector<Vec> camVertices;            // the placed vertices in camera space
std::vector<SDL_FPoint> screenVertices;  // and on screen, where they lie beyond the near plane
std::vector<SDL_Vertex> faceVertices;
std::vector<Painted> painted;
std::vector<SDL_Vertex> sorted;
int facesCut = 0;  // by the last DrawModel

const Vec kTowardsLight = Unit({0.35, 0.85, 0.40});

// World positions, normals and colours at the model's place: the same arithmetic, in the same
// order, as if every face worked them out afresh each frame.
void Place(LoadedModel& m) {
    m.world.clear();
    m.faces.clear();
    for (const ModelObject& obj : m.model.objects) {
        if (!obj.visible) continue;
        const int base = int(m.world.size());
        for (size_t i = 0; i + 2 < obj.vertices.size(); i += 3) {
            const float* p = obj.vertices.data() + i;
            m.world.push_back({p[0] + m.x, p[1] + m.y, p[2] + m.z});
        }
        for (const ModelFace& f : obj.faces) {
            if (f.count < 3 || f.count > 4) continue;  // the reader makes nothing else
            PlacedFace g{};
            g.count = f.count;
            for (int k = 0; k < f.count; ++k) g.v[k] = base + f.v[k];
            const Vec* w = m.world.data();
            // Front faces run clockwise as seen by the viewer; their normal points at the eye.
            g.normal = Unit(Cross(Sub(w[g.v[2]], w[g.v[0]]), Sub(w[g.v[1]], w[g.v[0]])));
            ModelMaterial mat;
            mat.r = mat.g = mat.b = 0.8f;
            if (f.material >= 0 && size_t(f.material) < m.model.materials.size())
                mat = m.model.materials[size_t(f.material)];
            const double shade = kAmbient + kDiffuse * std::max(0.0, Dot(g.normal, kTowardsLight));
            auto channel = [shade](float c) {
                double v = c * shade * 255.0 + 0.5;
                return Uint8(v > 255 ? 255 : v);
            };
            g.colour = SDL_Color{channel(mat.r), channel(mat.g), channel(mat.b),
                                 Uint8(mat.a * 255.0f + 0.5f)};
            m.faces.push_back(g);
        }
    }
    m.placed = true;
}

SDL_FPoint Project(const Vec& c, double focal) {
    double sx = kScreenW / 2.0 + c.x / c.z * focal;
    double sy = kScreenH / 2.0 - c.y / c.z * focal;
    sx = std::max(-1e5, std::min(1e5, sx));
    sy = std::max(-1e5, std::min(1e5, sy));
    return {float(sx), float(sy)};
}

LoadedModel* ModelOf(int handle) {
    if (handle <= 0 || size_t(handle) > models.size()) return nullptr;
    LoadedModel& m = models[size_t(handle) - 1];
    return m.live ? &m : nullptr;
}

}  // namespace

void FreeAllModels() {
    models.clear();
    camVertices.clear();
    screenVertices.clear();
    faceVertices.clear();
    painted.clear();
    sorted.clear();
}

int FacesCutByLastModelDraw() { return facesCut; }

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
    if (m->x != double(x) || m->y != double(y) || m->z != double(z)) m->placed = false;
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
    if (C().drawNothing) return 0;
    facesCut = 0;
    LoadedModel* m = ModelOf(model);
    SDL_Renderer* r = DrawRenderer();
    if (!m || !r) return -1;

    const Vec eye{camera.eye[0], camera.eye[1], camera.eye[2]};
    const Vec forward = Unit(Sub({camera.target[0], camera.target[1], camera.target[2]}, eye));
    Vec right = Unit(Cross(forward, {0, 1, 0}));
    if (Dot(right, right) == 0) right = {1, 0, 0};  // looking straight up or down
    const Vec up = Cross(right, forward);
    const double focal = (kScreenH / 2.0) / std::tan(kFovY / 2.0);
    if (!m->placed) Place(*m);

    // Every vertex into camera space (x right, y up, z along the view) once, however many faces
    // share it.
    const size_t vertexCount = m->world.size();
    camVertices.resize(vertexCount);
    screenVertices.resize(vertexCount);
    for (size_t i = 0; i < vertexCount; ++i) {
        const Vec d = Sub(m->world[i], eye);
        const Vec c{Dot(d, right), Dot(d, up), Dot(d, forward)};
        camVertices[i] = c;
        if (c.z >= kNear) screenVertices[i] = Project(c, focal);
    }

    faceVertices.clear();
    painted.clear();
    bool seeThrough = false;
    for (const PlacedFace& f : m->faces) {
        if (Dot(f.normal, Sub(eye, m->world[size_t(f.v[0])])) <= 0) continue;
        Vec cam[4];
        double farthest = 0, nearest = kFar, depthSum = 0;
        bool whole = true;  // no corner behind the near plane
        for (int k = 0; k < f.count; ++k) {
            cam[k] = camVertices[size_t(f.v[k])];
            farthest = std::max(farthest, cam[k].z);
            nearest = std::min(nearest, cam[k].z);
            depthSum += cam[k].z;
            whole = whole && cam[k].z >= kNear;
        }
        if (farthest < kNear || nearest > kFar) continue;

        Painted p{depthSum / f.count, int(faceVertices.size()), 0};
        if (whole) {
            // Nothing to cut: the triangles' corners are the vertices as projected above.
            for (int t = 0; t + 2 < f.count; ++t)
                for (int k : {0, t + 1, t + 2})
                    faceVertices.push_back(
                        SDL_Vertex{screenVertices[size_t(f.v[k])], f.colour, {0, 0}});
            p.count = 3 * (f.count - 2);
        } else {
            // A quad need not be flat, so its corners may lie in front of and behind the near
            // plane by turns: it is cut as two triangles, each of which stays convex when cut.
            ++facesCut;
            for (int t = 0; t + 2 < f.count; ++t) {
                const Vec triangle[3] = {cam[0], cam[t + 1], cam[t + 2]};
                Vec poly[kMaxCutCorners];
                const int n = CutAtNearPlane(triangle, poly);
                SDL_Vertex screen[kMaxCutCorners];
                for (int k = 0; k < n; ++k)
                    screen[k] = SDL_Vertex{Project(poly[k], focal), f.colour, {0, 0}};
                for (int k = 1; k + 1 < n; ++k) {
                    faceVertices.push_back(screen[0]);
                    faceVertices.push_back(screen[k]);
                    faceVertices.push_back(screen[k + 1]);
                    p.count += 3;
                }
            }
        }
        if (p.count > 0) {
            painted.push_back(p);
            seeThrough = seeThrough || f.colour.a != 255;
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
    SDL_SetRenderDrawBlendMode(r, seeThrough ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    NoteRendererDrawing();
    return SDL_RenderGeometry(r, nullptr, sorted.data(), int(sorted.size()), nullptr, 0) == 0 ? 0
                                                                                              : -1;
}
