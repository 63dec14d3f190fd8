// The menu's 3D background: a faceted torus-knot ribbon (about 900 units across, so that it
// fills a good part of the screen from the menu camera's distance) around a small crystal,
// written as a text ".mqo" model.
#include <cmath>
#include <cstdio>
#include <utility>
#include <string>
#include <vector>

bool WriteBackgroundModel(const std::string& path) {
    struct V { double x, y, z; };
    std::vector<V> verts;
    struct F { int n, v[4], m; };
    std::vector<F> faces;
    std::vector<V> centres;  // per knot segment, to turn every facet outwards

    // Torus knot (2, 3): the curve, then a hexagonal tube around it.
    const int segments = 96, sides = 6;
    const double R = 270, r = 125, tube = 55;
    auto curve = [&](double t) {
        double p = 2, q = 3;
        double rr = R + r * std::cos(q * t);
        return V{rr * std::cos(p * t), r * std::sin(q * t) * 1.6, rr * std::sin(p * t)};
    };
    for (int i = 0; i < segments; ++i) {
        double t = 2 * M_PI * i / segments;
        V c = curve(t), n = curve(t + 0.001);
        V d{n.x - c.x, n.y - c.y, n.z - c.z};
        double dl = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        d = {d.x / dl, d.y / dl, d.z / dl};
        // a frame: the direction to the knot's axis, made square to the tangent
        V a{-c.x, 0, -c.z};
        double ad = a.x * d.x + a.y * d.y + a.z * d.z;
        a = {a.x - ad * d.x, a.y - ad * d.y, a.z - ad * d.z};
        double al = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
        a = {a.x / al, a.y / al, a.z / al};
        V b{d.y * a.z - d.z * a.y, d.z * a.x - d.x * a.z, d.x * a.y - d.y * a.x};
        centres.push_back(c);
        for (int s = 0; s < sides; ++s) {
            double ang = 2 * M_PI * s / sides + t * 1.5;  // a slow twist of the facets
            double ca = std::cos(ang) * tube, sa = std::sin(ang) * tube * 0.7;
            verts.push_back({c.x + a.x * ca + b.x * sa, c.y + a.y * ca + b.y * sa, c.z + a.z * ca + b.z * sa});
        }
    }
    // Front faces run clockwise as the viewer sees them: (v2 - v0) x (v1 - v0) points out.
    auto outwards = [&](F f, V inside) {
        const V &p0 = verts[f.v[0]], &p1 = verts[f.v[1]], &p2 = verts[f.v[2]];
        V e1{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z}, e2{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
        V n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        V o{p0.x - inside.x, p0.y - inside.y, p0.z - inside.z};
        if (n.x * o.x + n.y * o.y + n.z * o.z < 0) {
            if (f.n == 4) std::swap(f.v[1], f.v[3]);
            else std::swap(f.v[1], f.v[2]);
        }
        faces.push_back(f);
    };
    for (int i = 0; i < segments; ++i) {
        int j = (i + 1) % segments;
        int m = (i / 6) % 4;
        V mid{(centres[i].x + centres[j].x) / 2, (centres[i].y + centres[j].y) / 2, (centres[i].z + centres[j].z) / 2};
        for (int s = 0; s < sides; ++s) {
            int s2 = (s + 1) % sides;
            outwards({4, {i * sides + s, i * sides + s2, j * sides + s2, j * sides + s}, m}, mid);
        }
    }
    // The crystal in the middle: a stretched octahedron split into facets.
    int base = int(verts.size());
    verts.push_back({0, 190, 0});
    verts.push_back({0, -190, 0});
    for (int k = 0; k < 8; ++k) {
        double ang = 2 * M_PI * k / 8;
        verts.push_back({std::cos(ang) * 85, 0, std::sin(ang) * 85});
    }
    for (int k = 0; k < 8; ++k) {
        int a = base + 2 + k, b = base + 2 + (k + 1) % 8;
        outwards({3, {base, b, a, 0}, 4}, V{0, 0, 0});
        outwards({3, {base + 1, a, b, 0}, 5}, V{0, 0, 0});
    }

    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fprintf(f, "Metasequoia Document\nFormat Text Ver 1.0\n\nScene {\n\tambient 0.250 0.250 0.250\n}\n");
    static const double cols[6][3] = {{0.47, 0.78, 1.00}, {0.70, 0.56, 1.00}, {1.00, 0.55, 0.78},
                                      {0.55, 0.92, 0.80}, {1.00, 0.86, 0.45}, {0.95, 0.72, 0.35}};
    std::fprintf(f, "Material 6 {\n");
    for (int m = 0; m < 6; ++m)
        std::fprintf(f, "\t\"mat%d\" col(%.3f %.3f %.3f 1.000) dif(0.800) amb(0.600) emi(0.000) spc(0.000) power(5.00)\n",
                     m, cols[m][0], cols[m][1], cols[m][2]);
    std::fprintf(f, "}\nObject \"knot\" {\n\tvisible 15\n\tvertex %zu {\n", verts.size());
    for (const V& v : verts) std::fprintf(f, "\t\t%.4f %.4f %.4f\n", v.x, v.y, v.z);
    std::fprintf(f, "\t}\n\tface %zu {\n", faces.size());
    for (const F& fc : faces) {
        if (fc.n == 3)
            std::fprintf(f, "\t\t3 V(%d %d %d) M(%d)\n", fc.v[0], fc.v[1], fc.v[2], fc.m);
        else
            std::fprintf(f, "\t\t4 V(%d %d %d %d) M(%d)\n", fc.v[0], fc.v[1], fc.v[2], fc.v[3], fc.m);
    }
    std::fprintf(f, "\t}\n}\nEof\n");
    return std::fclose(f) == 0;
}
