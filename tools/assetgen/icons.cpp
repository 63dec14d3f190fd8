// assetgen-icons: draws the desktop icon of the game at the usual theme sizes, the same picture
// as the window icon (a row of blocks, the ball and the paddle on a dusk-blue tile), laid out on
// whole pixels at the small sizes and with more detail at the large ones.
// Usage: assetgen-icons OUT_DIR   (writes OUT_DIR/NxN.png for every size)
// SPDX-License-Identifier: MIT
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/raster/raster.h"

namespace {

const int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The window icon's colours: the tile's gradient, the four blocks, the ball and the paddle.
const Rgba kTileTop = C8(24, 28, 78);
const Rgba kTileBottom = C8(84, 56, 166);
const Rgba kBlocks[4] = {C8(230, 80, 90), C8(240, 190, 60), C8(90, 200, 120), C8(90, 150, 240)};
const Rgba kPaddle = C8(250, 150, 60);
const Rgba kBullet = C8(255, 96, 168);

Rgba Shade(Rgba c, double k) {  // k < 0 darkens towards black, k > 0 lightens towards white
    return k < 0 ? Mix(c, C8(0, 0, 0, int(c.a * 255)), -k)
                 : Mix(c, C8(255, 255, 255, int(c.a * 255)), k);
}

// One block: flat at the smallest sizes, bevelled from 32 pixels, glossy from 64.
void Block(Image& img, int x0, int y0, int x1, int y1, Rgba c, int size) {
    const double w = x1 - x0;
    if (size < 32) {
        FillRect(img, x0, y0, x1, y1, Solid(c));
        if (size >= 24) FillRect(img, x0, y0, x1, y0 + 1, Solid(Shade(c, 0.35)));
        return;
    }
    const double r = std::max(1.0, w * 0.14);
    FillRoundRect(img, x0, y0, x1, y1, r, Linear(0, y0, Shade(c, 0.12), 0, y1, Shade(c, -0.28)));
    const double bevel = std::max(1.0, std::round(w * 0.14));
    if (size >= 48) {
        FillRoundRect(img, x0 + bevel, y0 + bevel, x1 - bevel, y1 - bevel, std::max(0.5, r - bevel),
                      Linear(0, y0, Shade(c, 0.05), 0, y1, Shade(c, -0.12)));
        // the light catches the upper edge
        Line(img, x0 + r, y0 + 0.5 * bevel, x1 - r, y0 + 0.5 * bevel, std::max(1.0, bevel * 0.6),
             Solid(WithAlpha(Shade(c, 0.6), 0.9)));
    } else {
        FillRect(img, x0 + 1, y0, x1 - 1, y0 + 1, Solid(Shade(c, 0.45)));
        FillRect(img, x0 + 1, y1 - 1, x1 - 1, y1, Solid(Shade(c, -0.4)));
    }
    if (size >= 64) {  // a soft gloss over the upper half
        FillRoundRect(img, x0 + bevel, y0 + bevel, x1 - bevel, (y0 + y1) / 2.0,
                      std::max(0.5, r - bevel), Solid(WithAlpha(C8(255, 255, 255), 0.16)));
    }
}

// A round bullet with a bright core and a glow.
void Bullet(Image& img, double cx, double cy, double r) {
    Image glow(img.w, img.h);
    FillCircle(glow, cx, cy, r, Solid(kBullet));
    if (r < 2) {  // a few pixels: a plain bright dot reads better than a ringed one
        Glow(img, glow, 1, kBullet, 0.5, true);
        FillCircle(img, cx, cy, r, Radial(cx, cy, r * 1.4, C8(255, 220, 236), kBullet));
        return;
    }
    Glow(img, glow, int(r * 1.6), kBullet, 0.9, true);
    FillCircle(img, cx, cy, r, Radial(cx, cy, r, C8(255, 240, 248), kBullet));
    Ring(img, cx, cy, r, std::max(0.8, r * 0.22), Solid(C8(150, 30, 90, 200)));
}

// The tile of one icon size: inside the padding its shadow needs, measured in pixels of the
// 32-pixel window icon (u).
struct IconFrame {
    int size, pad;
    double f, u, t0, t1, radius;
    explicit IconFrame(int s)
        // Room for the shadow at the sizes where a tile edge shows.
        : size(s), pad(s >= 48 ? int(std::lround(s / 32.0)) : 0) {
        f = size - 2 * pad;
        u = f / 32.0;
        t0 = pad;
        t1 = size - pad;
        radius = std::max(2.0, f * 0.16);
    }
    double Tile(double x, double y) const { return SdRoundRect(x, y, t0, t0, t1, t1, radius); }
};

void DrawTile(Image& img, const IconFrame& fr) {
    const int size = fr.size;
    auto tile = [=](double x, double y) { return fr.Tile(x, y); };
    if (fr.pad > 0) {  // a soft shadow under the tile, a little lower than it
        Image shape(size, size);
        const double drop = fr.pad * 0.5;
        FillSdf(
            shape, 0, 0, size, size, [=](double x, double y) { return tile(x, y - drop); },
            Solid(C8(0, 0, 0)));
        Glow(img, shape, fr.pad * 2, C8(0, 0, 0), 0.55, false);
    }
    FillSdf(img, 0, 0, size, size, tile, Linear(0, fr.t0, kTileTop, 0, fr.t1, kTileBottom));
    if (size < 48) return;
    const double u = fr.u;
    // a faint light from above the paddle, where the ball flies
    FillSdf(img, 0, 0, size, size, tile,
            Radial(size / 2.0, fr.t0 + 18 * u, 14 * u, C8(110, 200, 255, 60), C8(110, 200, 255, 0)),
            true);
    // a thin rim: light along the top, an edge all round
    FillSdf(
        img, 0, 0, size, size,
        [=](double x, double y) { return std::fabs(tile(x, y) + 0.5 * u) - 0.5 * u; },
        Linear(0, fr.t0, C8(255, 255, 255, 70), 0, fr.t0 + fr.f * 0.5, C8(255, 255, 255, 0)));
    FillSdf(
        img, 0, 0, size, size,
        [=](double x, double y) { return std::fabs(tile(x, y) + 0.5) - 0.5; },
        Solid(C8(10, 10, 34, 170)));
}

// The row of blocks, on whole pixels: three at 16 pixels, where four would touch the corners.
// Above 32 pixels a spread of bullets is fired down from the right-hand block, where they read
// as bullets.
void DrawBlocks(Image& img, const IconFrame& fr) {
    const double u = fr.u;
    const int n = fr.size < 24 ? 3 : 4;
    const int margin = std::max(2, int(std::lround(3 * u)));
    const int gap = std::max(1, int(std::lround(u)));
    const int bw = (int(fr.f) - 2 * margin - (n - 1) * gap) / n;
    const int row = n * bw + (n - 1) * gap;
    const int left = fr.pad + (int(fr.f) - row) / 2;
    const int top = fr.pad + std::max(2, int(std::lround(4 * u)));
    for (int i = 0; i < n; ++i) {
        int x0 = left + i * (bw + gap);
        Block(img, x0, top, x0 + bw, top + bw, kBlocks[i], fr.size);
    }
    if (fr.size < 48) return;
    const double bx = left + 3 * (bw + gap) + bw / 2.0, by = top + bw;
    const double shots[][2] = {{5, 74}, {5, 106}, {9, 68}, {9, 90}, {9, 112}};  // reach, angle
    for (const auto& s : shots) {
        const double a = s[1] * 3.1415927 / 180;
        Bullet(img, bx + s[0] * u * std::cos(a), by + s[0] * u * std::sin(a), 0.95 * u);
    }
}

// The paddle: on whole pixels, centred, as wide as in the window icon.
struct IconPaddle {
    int x0, x1, y0, y1, h;
    explicit IconPaddle(const IconFrame& fr) {
        int w = int(std::lround(14 * fr.u));
        if ((fr.size - w) % 2) ++w;
        x0 = (fr.size - w) / 2;
        x1 = x0 + w;
        h = std::max(2, int(std::lround(3 * fr.u)));
        y0 = std::min(fr.pad + int(std::lround(25 * fr.u)), fr.size - fr.pad - h - 1);
        y1 = y0 + h;
    }
};

// The ball, above the paddle's centre.
void DrawBall(Image& img, const IconFrame& fr, const IconPaddle& paddle) {
    const int size = fr.size;
    const double u = fr.u;
    const double ballX = size / 2.0, ballY = fr.t0 + 18 * u;
    const double ballR = size < 24 ? 1.2 : size < 32 ? 1.8 : 1.75 * u;
    if (size >= 32) {
        // its path up from the paddle, fading
        Line(img, ballX - 5 * u, paddle.y0 - 0.5 * u, ballX, ballY, std::max(1.0, 1.2 * u),
             Linear(ballX - 5 * u, paddle.y0, C8(150, 220, 255, 0), ballX, ballY,
                    C8(150, 220, 255, 140)));
        Image glow(size, size);
        FillCircle(glow, ballX, ballY, ballR, Solid(C8(86, 214, 255)));
        Glow(img, glow, std::max(2, int(ballR * 1.4)), C8(86, 214, 255), 0.8, true);
    }
    if (size < 48) {
        FillCircle(img, ballX, ballY, ballR, Solid(C8(255, 255, 255)));
        return;
    }
    FillCircle(img, ballX, ballY, ballR,
               Radial(ballX - 0.35 * ballR, ballY - 0.4 * ballR, ballR * 1.3, C8(255, 255, 255),
                      C8(170, 205, 240)));
    if (size >= 64) Ring(img, ballX, ballY, ballR, 0.12 * ballR, Solid(C8(40, 70, 120, 200)));
    FillCircle(img, ballX - 0.35 * ballR, ballY - 0.4 * ballR, 0.3 * ballR,
               Solid(C8(255, 255, 255)));
}

void DrawPaddle(Image& img, int size, const IconPaddle& p) {
    if (size < 32) {
        FillRect(img, p.x0, p.y0, p.x1, p.y1, Solid(kPaddle));
        if (size >= 24) FillRect(img, p.x0, p.y0, p.x1, p.y0 + 1, Solid(Shade(kPaddle, 0.35)));
        return;
    }
    const double r = p.h / 2.0;
    FillRoundRect(img, p.x0, p.y0, p.x1, p.y1, r,
                  Linear(0, p.y0, Shade(kPaddle, 0.25), 0, p.y1, Shade(kPaddle, -0.3)));
    Line(img, p.x0 + r, p.y0 + std::max(0.5, p.h * 0.2), p.x1 - r, p.y0 + std::max(0.5, p.h * 0.2),
         std::max(0.8, p.h * 0.2), Solid(WithAlpha(Shade(kPaddle, 0.7), 0.9)));
    if (size >= 64)  // the paddle's weak point, as in play
        FillCircle(img, (p.x0 + p.x1) / 2.0, (p.y0 + p.y1) / 2.0, p.h * 0.22,
                   Solid(C8(255, 240, 250)));
}

Image DrawIcon(int size) {
    Image img(size, size);
    const IconFrame frame(size);
    DrawTile(img, frame);
    DrawBlocks(img, frame);
    const IconPaddle paddle(frame);
    DrawBall(img, frame, paddle);
    DrawPaddle(img, size, paddle);
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: assetgen-icons OUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    mkdir(dir.c_str(), 0755);
    for (int size : kSizes) {
        const std::string path =
            dir + "/" + std::to_string(size) + "x" + std::to_string(size) + ".png";
        if (!WritePng(path, DrawIcon(size))) {
            std::fprintf(stderr, "assetgen-icons: %s cannot be written\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
