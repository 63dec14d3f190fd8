// The menu's 3D background, written as a text ".mqo" model: a floating ring of stone around the
// menus' camera with tall crystals standing on it and hanging under it, and faceted moons far
// beyond it.
//
// The camera drifts through a box around the point it looks at (x within 1050 and z within 1850
// of the world's origin, y from -250 to 750) and passes right by that point, so nothing may stand
// near it: everything here keeps far outside that box, where the camera can never come close
// enough for a face to fill the screen, and is seen beyond the point the camera looks at.
// SPDX-License-Identifier: MIT
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

struct V {
    double x, y, z;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(V a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V Unit(V a) { return a * (1.0 / std::sqrt(Dot(a, a))); }

// The model is placed at this world point by the menus; the geometry below is built in world
// units around the camera's orbit centre and moved by it when written.
const V kPlacement{512, 0, 600};

struct Mesh {
    std::vector<V> verts;
    struct F {
        int n, v[4], m;
    };
    std::vector<F> faces;

    int Add(V p) {
        verts.push_back(p);
        return int(verts.size()) - 1;
    }
    // Front faces run clockwise as the viewer sees them: (v2 - v0) x (v1 - v0) points out, away
    // from `inside`.
    void Face(std::vector<int> idx, int material, V inside) {
        const V &p0 = verts[size_t(idx[0])], &p1 = verts[size_t(idx[1])],
                &p2 = verts[size_t(idx[2])];
        V n = Cross(p2 - p0, p1 - p0);
        if (Dot(n, p0 - inside) < 0) std::swap(idx[1], idx[idx.size() - 1]);
        F f{int(idx.size()), {0, 0, 0, 0}, material};
        for (size_t k = 0; k < idx.size(); ++k) f.v[k] = idx[k];
        faces.push_back(f);
    }
};

// Deterministic noise for the layout, so that every build writes the same model.
double Hash(int i, int salt) {
    uint32_t h = uint32_t(i) * 374761393u + uint32_t(salt) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffffff) / double(0xffffff);
}

// A crystal: a six-sided prism with a pointed cap at both ends, standing at `base` along `axis`.
void Crystal(Mesh& m, V base, V axis, double height, double radius, double twist, int lightMat,
             int darkMat) {
    axis = Unit(axis);
    V side = Unit(Cross(axis, std::fabs(axis.y) < 0.9 ? V{0, 1, 0} : V{1, 0, 0}));
    V other = Cross(axis, side);
    const double shoulder = height * 0.22;
    const V bottomTip = base, topTip = base + axis * height;
    const V centre = base + axis * (height / 2);
    int low[6], high[6];
    for (int k = 0; k < 6; ++k) {
        double a = twist + k * M_PI / 3;
        V ring = side * (std::cos(a) * radius) + other * (std::sin(a) * radius);
        low[k] = m.Add(base + axis * shoulder + ring);
        high[k] = m.Add(base + axis * (height - shoulder * 1.4) + ring * 0.92);
    }
    const int b = m.Add(bottomTip), t = m.Add(topTip);
    for (int k = 0; k < 6; ++k) {
        int k2 = (k + 1) % 6;
        m.Face({low[k], low[k2], high[k2], high[k]}, k % 2 ? lightMat : darkMat, centre);
        m.Face({t, high[k], high[k2]}, lightMat, centre);
        m.Face({b, low[k2], low[k]}, darkMat, centre);
    }
}

// A faceted moon: an icosahedron split once, pushed out onto its sphere.
void Moon(Mesh& m, V centre, double radius, int matA, int matB) {
    const double g = (1 + std::sqrt(5.0)) / 2;
    std::vector<V> p = {{-1, g, 0},  {1, g, 0},  {-1, -g, 0}, {1, -g, 0}, {0, -1, g},  {0, 1, g},
                        {0, -1, -g}, {0, 1, -g}, {g, 0, -1},  {g, 0, 1},  {-g, 0, -1}, {-g, 0, 1}};
    const int tri[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                            {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                            {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                            {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    auto on = [&](V a) { return centre + Unit(a) * radius; };
    int face = 0;
    for (const auto& t : tri) {
        V a = p[size_t(t[0])], b = p[size_t(t[1])], c = p[size_t(t[2])];
        V ab = (a + b) * 0.5, bc = (b + c) * 0.5, ca = (c + a) * 0.5;
        const V parts[4][3] = {{a, ab, ca}, {ab, b, bc}, {ca, bc, c}, {ab, bc, ca}};
        for (const auto& q : parts) {
            int i0 = m.Add(on(q[0])), i1 = m.Add(on(q[1])), i2 = m.Add(on(q[2]));
            m.Face({i0, i1, i2}, (face++ % 3 == 0) ? matB : matA, centre);
        }
    }
}

// The ring the crystals stand on: a slab between two ellipses around the origin, its top at
// `top`, in segments of alternating stone.
void Slab(Mesh& m, double innerX, double innerZ, double outerX, double outerZ, double top,
          double thickness, int segments, int matA, int matB) {
    for (int i = 0; i < segments; ++i) {
        const double a0 = 2 * M_PI * i / segments, a1 = 2 * M_PI * (i + 1) / segments;
        auto at = [](double a, double rx, double rz, double y) {
            return V{std::cos(a) * rx, y, std::sin(a) * rz};
        };
        const double bottom = top - thickness;
        const int i0 = m.Add(at(a0, innerX, innerZ, top)), i1 = m.Add(at(a1, innerX, innerZ, top));
        const int o0 = m.Add(at(a0, outerX, outerZ, top)), o1 = m.Add(at(a1, outerX, outerZ, top));
        const int j0 = m.Add(at(a0, innerX, innerZ, bottom)),
                  j1 = m.Add(at(a1, innerX, innerZ, bottom));
        const int p0 = m.Add(at(a0, outerX, outerZ, bottom)),
                  p1 = m.Add(at(a1, outerX, outerZ, bottom));
        const double mid = (a0 + a1) / 2;
        const V inside = at(mid, (innerX + outerX) / 2, (innerZ + outerZ) / 2, top - thickness / 2);
        const int mat = i % 2 ? matA : matB;
        m.Face({i0, o0, o1, i1}, mat, inside);
        m.Face({o0, p0, p1, o1}, matB, inside);
        m.Face({i0, i1, j1, j0}, matB, inside);
        m.Face({j0, j1, p1, p0}, matB, inside);
    }
}

}  // namespace

bool WriteBackgroundModel(const std::string& path) {
    Mesh m;
    const double top = -650;
    Slab(m, 2350, 3050, 3100, 3800, top, 110, 48, 10, 11);
    // The halo: crystals on the ring, well outside the camera's box, leaning a little outwards,
    // in pairs of a light and a dark material; more hang under it, pointing down.
    const int count = 30;
    const double ringX = 2720, ringZ = 3420;
    for (int i = 0; i < count; ++i) {
        const double a = 2 * M_PI * (i + 0.35 * Hash(i, 1)) / count;
        const V at{std::cos(a) * ringX, 0, std::sin(a) * ringZ};
        const V out = Unit(V{at.x, 0, at.z});
        const double height = 700 + 600 * Hash(i, 2);
        const double radius = 120 + 90 * Hash(i, 3);
        const double lean = 0.15 + 0.35 * Hash(i, 4);
        const V axis = V{0, 1, 0} + out * lean + V{-out.z, 0, out.x} * (0.3 * (Hash(i, 5) - 0.5));
        const int pair = i % 3;
        // sunk a little into the stone, so that each stands on the ring
        Crystal(m, at + out * (160 * Hash(i, 7)) + V{0, top - 60, 0}, axis, height, radius,
                6 * Hash(i, 8), 2 * pair, 2 * pair + 1);
        // a small companion shard beside every other crystal
        if (i % 2 == 0) {
            const int next = (pair + 1) % 3;
            const V beside = at + out * 230 + V{-out.z, 0, out.x} * 230 + V{0, top - 40, 0};
            Crystal(m, beside, axis + out * 0.4, height * 0.45, radius * 0.55, 1.3 * i, 2 * next,
                    2 * next + 1);
        }
        // and a crystal hanging under the ring
        if (i % 3 != 1) {
            const double hang = 500 + 500 * Hash(i, 9);
            const V under = at + out * (120 * Hash(i, 10)) + V{0, top - 70, 0};
            Crystal(m, under, V{0, -1, 0} + out * (0.2 * Hash(i, 11)), hang, radius * 0.8,
                    2 * Hash(i, 12), 2 * ((pair + 2) % 3), 2 * ((pair + 2) % 3) + 1);
        }
    }
    // Three moons far beyond the halo, high and low, for depth; and one far overhead and one far
    // below, which is what the camera sees when it passes right over or under the point it looks
    // at, looking straight down or up.
    Moon(m, V{-5200, 1500, -4200}, 700, 6, 7);
    Moon(m, V{5600, -900, 1800}, 520, 8, 9);
    Moon(m, V{900, 2100, 6400}, 430, 4, 5);
    Moon(m, V{400, 4200, 500}, 1100, 0, 1);
    Moon(m, V{600, -4200, 700}, 1300, 2, 3);

    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fprintf(
        f,
        "Metasequoia Document\nFormat Text Ver 1.0\n\nScene {\n\tambient 0.250 0.250 0.250\n}\n");
    // light and dark of each colour: ice blue, lilac, rose; the moons' stones; the ring's stone.
    // Bright, since the light falls from above and the crystals' sides face it only at a slant.
    static const double cols[12][3] = {{0.80, 0.94, 1.00}, {0.56, 0.78, 1.00}, {0.94, 0.84, 1.00},
                                       {0.74, 0.62, 1.00}, {1.00, 0.84, 0.92}, {1.00, 0.62, 0.78},
                                       {1.00, 0.95, 0.80}, {0.96, 0.84, 0.62}, {0.82, 1.00, 0.94},
                                       {0.60, 0.90, 0.84}, {0.96, 0.96, 1.00}, {0.80, 0.82, 0.94}};
    std::fprintf(f, "Material 12 {\n");
    for (int k = 0; k < 12; ++k)
        std::fprintf(f,
                     "\t\"mat%d\" col(%.3f %.3f %.3f 1.000) dif(0.800) amb(0.600) emi(0.000) "
                     "spc(0.000) power(5.00)\n",
                     k, cols[k][0], cols[k][1], cols[k][2]);
    std::fprintf(f, "}\nObject \"halo\" {\n\tvisible 15\n\tvertex %zu {\n", m.verts.size());
    for (const V& v : m.verts) {
        const V p = v - kPlacement;
        std::fprintf(f, "\t\t%.4f %.4f %.4f\n", p.x, p.y, p.z);
    }
    std::fprintf(f, "\t}\n\tface %zu {\n", m.faces.size());
    for (const Mesh::F& fc : m.faces) {
        if (fc.n == 3)
            std::fprintf(f, "\t\t3 V(%d %d %d) M(%d)\n", fc.v[0], fc.v[1], fc.v[2], fc.m);
        else
            std::fprintf(f, "\t\t4 V(%d %d %d %d) M(%d)\n", fc.v[0], fc.v[1], fc.v[2], fc.v[3],
                         fc.m);
    }
    std::fprintf(f, "\t}\n}\nEof\n");
    return std::fclose(f) == 0;
}
