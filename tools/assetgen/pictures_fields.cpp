// The four play fields behind the blocks, one per stage backdrop: a starfield, a nebula, a deep
// sea and a red storm. Each is 800 x 1536 and drifts up and down like the stage file's field, so
// they stay dark and soft: bullets and blocks must read at a glance over every part of them.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cmath>

#include "pictures.h"

namespace {

constexpr int kW = 800, kH = 1536;

double Clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
double Smooth(double e0, double e1, double v) {
    double t = Clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Adds a soft round light: colour x strength x a gaussian of radius r.
void Bloom(Image& img, double cx, double cy, double r, Rgba c, double strength) {
    int x0 = std::max(0, int(cx - 3 * r)), x1 = std::min(img.w - 1, int(cx + 3 * r) + 1);
    int y0 = std::max(0, int(cy - 3 * r)), y1 = std::min(img.h - 1, int(cy + 3 * r) + 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            double d2 =
                ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy)) / (r * r);
            double k = strength * std::exp(-d2);
            if (k < 0.002) continue;
            Rgba& p = img.at(x, y);
            p.r = float(std::min(1.0, p.r + c.r * k));
            p.g = float(std::min(1.0, p.g + c.g * k));
            p.b = float(std::min(1.0, p.b + c.b * k));
        }
}

// A star: a small bright core with a halo; the brightest get four faint rays.
void Star(Image& img, double x, double y, double size, Rgba c) {
    Bloom(img, x, y, 0.6 + size * 0.5, c, 0.55 + size * 0.25);
    if (size > 1.6) {
        Bloom(img, x, y, size * 2.2, c, 0.12);
        for (int k = 0; k < 4; ++k) {
            double a = k * M_PI / 2;
            for (int s = 2; s < int(size * 5); ++s)
                Bloom(img, x + std::cos(a) * s, y + std::sin(a) * s, 0.7, c,
                      0.18 * (1 - s / (size * 5)));
        }
    }
}

void Stars(Image& img, int count, uint32_t seed, double sizeScale, const Rgba* tints, int tintCount,
           double brightness) {
    for (int i = 0; i < count; ++i) {
        double x = Hash2(i, 1, seed) * kW, y = Hash2(i, 2, seed) * kH;
        double s = std::pow(Hash2(i, 3, seed), 3.0) * 2.6 * sizeScale;
        Rgba t = tints[int(Hash2(i, 4, seed) * tintCount) % tintCount];
        double b = brightness * (0.35 + 0.65 * Hash2(i, 5, seed));
        Star(img, x, y, s, Rgba{float(t.r * b), float(t.g * b), float(t.b * b), 1});
    }
}

// Area 0: a clear night of stars, deep blue, with a faint band of the galaxy across it.
Image Starfield() {
    Image img(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            double t = y / double(kH - 1);
            Rgba c = Mix(C8(5, 8, 24), C8(8, 14, 36), 0.5 + 0.5 * std::sin(t * M_PI * 2 + 0.6));
            // the galaxy's band runs diagonally and wanders a little
            double along = (x - 0.42 * y) / 260.0 + 0.6 * (Fbm(x / 300.0, y / 300.0, 21, 3) - 0.5);
            double band = std::exp(-along * along * 1.6);
            double dust = Fbm(x / 120.0, y / 120.0, 23, 5);
            c = Mix(c, C8(40, 58, 104), band * Smooth(0.3, 0.8, dust) * 0.65);
            c = Mix(c, C8(10, 10, 26),
                    band * Smooth(0.55, 0.75, Fbm(x / 45.0, y / 45.0, 29, 3)) * 0.5);
            img.at(x, y) = c;
        }
    const Rgba tints[] = {C8(255, 255, 255), C8(190, 220, 255), C8(160, 200, 255),
                          C8(255, 236, 200)};
    Stars(img, 2200, 101, 0.8, tints, 4, 0.75);
    Stars(img, 60, 103, 1.3, tints, 4, 0.8);
    return img;
}

// Area 1: a nebula of violet and teal clouds with a few stars being born in it.
Image Nebula() {
    Image img(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            double u = x / 260.0, v = y / 260.0;
            // domain warp: the clouds curl instead of looking like plain noise
            double wx = Fbm(u + 3.1, v, 41, 4), wy = Fbm(u, v + 7.7, 43, 4);
            double n = Fbm(u + 1.8 * wx, v + 1.8 * wy, 45, 5);
            double m = Fbm(u * 1.7 + 4 * wy, v * 1.7 + 2, 47, 4);
            Rgba c = Mix(C8(10, 6, 24), C8(16, 8, 30), Clamp01(y / double(kH)));
            c = Mix(c, C8(92, 34, 110), Smooth(0.42, 0.78, n) * 0.55);
            c = Mix(c, C8(26, 78, 112), Smooth(0.5, 0.82, m) * 0.45);
            c = Mix(c, C8(150, 70, 150), Smooth(0.68, 0.9, n * 0.6 + m * 0.4) * 0.3);
            // dark dust lanes
            double lane = Fbm(u * 2.4, v * 2.4 + 11, 49, 4);
            c = Mix(c, C8(6, 3, 12), Smooth(0.55, 0.72, lane) * 0.6);
            img.at(x, y) = c;
        }
    const Rgba tints[] = {C8(255, 230, 255), C8(200, 230, 255), C8(255, 255, 255)};
    Stars(img, 900, 201, 0.8, tints, 3, 0.6);
    for (int i = 0; i < 7; ++i) {  // young stars glowing inside the clouds
        double x = 80 + Hash2(i, 1, 207) * 640, y = 100 + Hash2(i, 2, 207) * 1336;
        Bloom(img, x, y, 40, C8(170, 80, 170), 0.18);
        Star(img, x, y, 2.2, C8(255, 220, 255));
    }
    return img;
}

// Width of a rock wall at row y: long stretches of wall with outcrops, and a ragged edge.
double RockWidth(int y, uint32_t seed) {
    double mass = Smooth(0.35, 0.75, Fbm(y / 300.0, 0.5, seed, 3));
    double ragged = Fbm(y / 35.0, 2.5, seed + 1, 4) - 0.5;
    return 14 + 120 * mass + 30 * ragged;
}

// Area 2: the deep sea: a dark teal that shimmers where light still reaches, rock walls at both
// sides, rising bubbles and drifting specks.
Image DeepSea() {
    Image img(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            double t = y / double(kH - 1);
            Rgba c = Mix(C8(4, 26, 34), C8(2, 10, 18), 0.5 + 0.5 * std::cos(t * M_PI * 2));
            double murk = Fbm(x / 200.0, y / 200.0, 61, 4);
            c = Mix(c, C8(8, 44, 52), Smooth(0.45, 0.8, murk) * 0.5);
            // caustics: the thin bright ridges of warped noise
            double u = x / 70.0, v = y / 90.0;
            double w = Fbm(u * 0.5, v * 0.5, 63, 3);
            double r1 = 1 - std::fabs(2 * Fbm(u + 2 * w, v, 65, 3) - 1);
            double r2 = 1 - std::fabs(2 * Fbm(u, v + 2 * w, 67, 3) - 1);
            double caustic = std::pow(std::max(0.0, r1 * r2), 9.0);
            c = Mix(c, C8(70, 170, 170), caustic * 0.35);
            // light shafts slanting down from the surface
            double shaft =
                0.5 + 0.5 * std::sin((x + 0.35 * y) / 55.0 + 2 * Fbm(x / 300.0, 0, 69, 2));
            c = Mix(c, C8(30, 90, 100), std::pow(shaft, 6.0) * 0.16);
            // rock walls: outcrops of changing width with a ragged edge, lit faintly at the rim
            double left = RockWidth(y, 71), right = kW - RockWidth(y, 73);
            double depth = std::max(left - x, x - right);  // > 0 inside the rock
            double inRock = Smooth(-3, 3, depth);
            if (inRock > 0) {
                double grain = Fbm(x / 14.0, y / 22.0, 75, 4);
                Rgba rock = Mix(C8(2, 8, 11), C8(12, 26, 30), grain * Smooth(40, 0, depth));
                rock = Mix(rock, C8(36, 92, 96), std::exp(-std::pow(depth / 3.0, 2)) * 0.35);
                c = Mix(c, rock, inRock);
            }
            img.at(x, y) = c;
        }
    for (int i = 0; i < 260; ++i) {  // bubbles: faint rings with a glint
        double x = 100 + Hash2(i, 1, 81) * 600, y = Hash2(i, 2, 81) * kH;
        double r = 1.5 + std::pow(Hash2(i, 3, 81), 2.0) * 6;
        double a = 0.12 + 0.18 * Hash2(i, 4, 81);
        Ring(img, x, y, r, 1.0, Solid(C8(140, 220, 230, int(255 * a))));
        FillCircle(img, x - r * 0.35, y - r * 0.35, r * 0.22,
                   Solid(C8(220, 255, 255, int(255 * a * 1.5))));
    }
    for (int i = 0; i < 700; ++i) {  // drifting specks
        double x = Hash2(i, 1, 83) * kW, y = Hash2(i, 2, 83) * kH;
        Bloom(img, x, y, 0.8, C8(120, 200, 190), 0.25 + 0.3 * Hash2(i, 3, 83));
    }
    return img;
}

// Area 3: a red storm around a burning core: swirling bands, glowing veins, embers.
Image RedStorm() {
    Image img(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            double u = x / 230.0, v = y / 230.0;
            double w = Fbm(u, v, 91, 4);
            // bands that swirl: a sine across the field bent by the noise
            double band = 0.5 + 0.5 * std::sin(u * 2.2 + v * 1.3 + 6 * w);
            double cloud = Fbm(u * 1.5 + 3 * w, v * 1.5, 93, 5);
            Rgba c = Mix(C8(16, 3, 7), C8(28, 6, 10),
                         Clamp01(0.5 + 0.5 * std::sin(y / double(kH) * M_PI * 2)));
            c = Mix(c, C8(84, 16, 18), Smooth(0.35, 0.85, cloud) * (0.35 + 0.4 * band));
            c = Mix(c, C8(130, 46, 20), Smooth(0.65, 0.92, cloud * band) * 0.35);
            // glowing veins: thin ridges of another noise
            double ridge = 1 - std::fabs(2 * Fbm(x / 90.0 + 2 * w, y / 90.0, 95, 4) - 1);
            c = Mix(c, C8(200, 80, 30), std::pow(ridge, 22.0) * 0.22 * Smooth(0.4, 0.7, cloud));
            c = Mix(c, C8(8, 2, 4), Smooth(0.6, 0.8, Fbm(u * 3, v * 3 + 9, 97, 3)) * 0.45);
            img.at(x, y) = c;
        }
    for (int i = 0; i < 500; ++i) {  // embers
        double x = Hash2(i, 1, 99) * kW, y = Hash2(i, 2, 99) * kH;
        double s = Hash2(i, 3, 99);
        Rgba e = Mix(C8(255, 120, 40), C8(255, 210, 120), Hash2(i, 4, 99));
        Bloom(img, x, y, 0.7 + s * 1.2, e, 0.25 + 0.45 * s);
        if (s > 0.9) Bloom(img, x, y, 6, C8(200, 60, 20), 0.12);
    }
    return img;
}

}  // namespace

Image FieldPicture(int n) {
    switch (n) {
        case 0:
            return Starfield();
        case 1:
            return Nebula();
        case 2:
            return DeepSea();
        default:
            return RedStorm();
    }
}
