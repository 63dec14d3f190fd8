// The three mages (effect images 32..34) and their play decorations (35..37): Luna, tall and calm
// with long hair and a crescent staff; Sol, sturdy in a cape with a sun held high; Stella, small in
// a witch's hat with twin tails and a star wand. Each has a face and hands of her own.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cmath>
#include <vector>

#include "pictures.h"

namespace {

Rgba White(double a) { return Rgba{1, 1, 1, float(a)}; }
Rgba Black(double a) { return Rgba{0, 0, 0, float(a)}; }

const Rgba kSkin = C8(255, 230, 216);
const Rgba kSkinShade = C8(236, 188, 176);
const Rgba kLine = C8(60, 40, 60);

int Lo(double v) { return int(std::floor(v)) - 2; }
int Hi(double v) { return int(std::ceil(v)) + 3; }

void Capsule(Image& img, double ax, double ay, double bx, double by, double r, const Paint& p) {
    FillSdf(
        img, Lo(std::min(ax, bx) - r), Lo(std::min(ay, by) - r), Hi(std::max(ax, bx) + r),
        Hi(std::max(ay, by) + r),
        [=](double x, double y) { return SdSegment(x, y, ax, ay, bx, by) - r; }, p);
}

// An ellipse turned by `deg` degrees.
double SdEllipse(double x, double y, double cx, double cy, double rx, double ry, double deg) {
    const double a = deg * M_PI / 180, c = std::cos(a), s = std::sin(a);
    const double u = ((x - cx) * c + (y - cy) * s) / rx, v = (-(x - cx) * s + (y - cy) * c) / ry;
    return (std::hypot(u, v) - 1) * std::min(rx, ry);
}

void Ellipse(Image& img, double cx, double cy, double rx, double ry, double deg, const Paint& p) {
    const double r = std::max(rx, ry);
    FillSdf(
        img, Lo(cx - r), Lo(cy - r), Hi(cx + r), Hi(cy + r),
        [=](double x, double y) { return SdEllipse(x, y, cx, cy, rx, ry, deg); }, p);
}

// A filled shape with a dark outline: the outline is the shape grown by `w`.
void Outlined(Image& img, const std::vector<double>& pts, const Paint& fill, double w = 2.2,
              Rgba line = kLine) {
    FillPolygon(img, pts, fill);
    StrokePolygon(img, pts, w, Solid(line));
}

// A hand: the palm with four fingers and a thumb, fingers pointing along `deg`. Open, the fingers
// fan out; gripping, they curl round a staff running across the palm.
void Hand(Image& img, double cx, double cy, double deg, double s, bool open, bool mirror = false) {
    const double a = deg * M_PI / 180, ux = std::cos(a), uy = std::sin(a);
    const double side = mirror ? -1 : 1;
    const double vx = -uy * side, vy = ux * side;  // across the palm, towards the thumb
    for (int pass = 0; pass < 2; ++pass) {
        const double grow = pass == 0 ? 1.6 : 0;
        const Paint p = Solid(pass == 0 ? kLine : kSkin);
        Ellipse(img, cx, cy, 0.5 * s + grow, 0.42 * s + grow, deg, p);
        for (int k = 0; k < 4; ++k) {
            const double off = (k - 1.5) * 0.2 * s;
            const double bx = cx + ux * 0.3 * s + vx * off, by = cy + uy * 0.3 * s + vy * off;
            if (open) {
                const double fa = a + (k - 1.5) * 0.16 * side;
                const double fx = std::cos(fa), fy = std::sin(fa);
                const double len = (k == 0 || k == 3 ? 0.5 : 0.62) * s;
                Capsule(img, bx, by, bx + fx * len, by + fy * len, 0.1 * s + grow, p);
            } else {  // knuckles wrapped over the staff
                Capsule(img, bx, by, bx + ux * 0.16 * s, by + uy * 0.16 * s, 0.12 * s + grow, p);
            }
        }
        const double tx = cx + vx * 0.4 * s, ty = cy + vy * 0.4 * s;
        const double tl = open ? 0.45 * s : 0.3 * s;
        Capsule(img, tx, ty, tx + (ux * 0.6 + vx * 0.8) * tl, ty + (uy * 0.6 + vy * 0.8) * tl,
                0.11 * s + grow, p);
    }
    // a soft shade where the fingers meet the palm
    Ellipse(img, cx + ux * 0.22 * s, cy + uy * 0.22 * s, 0.1 * s, 0.32 * s, deg,
            Solid(WithAlpha(kSkinShade, 0.5)));
}

enum class Look { Calm, Bright, Lively };

// The face: its oval narrowing to the chin, eyes in the mage's colour, a mouth by her mood.
void Face(Image& img, double cx, double cy, double s, Rgba eye, Look look) {
    auto oval = [=](double x, double y) {
        double u = (x - cx) / (0.46 * s), v = (y - cy) / (0.56 * s);
        if (v > 0) u *= 1 + 0.45 * v;
        return (std::hypot(u, v) - 1) * 0.46 * s;
    };
    FillSdf(
        img, Lo(cx - s), Lo(cy - s), Hi(cx + s), Hi(cy + s),
        [=](double x, double y) { return oval(x, y) - 1.8; }, Solid(kLine));
    FillSdf(img, Lo(cx - s), Lo(cy - s), Hi(cx + s), Hi(cy + s), oval,
            Radial(cx - 0.1 * s, cy - 0.2 * s, 0.8 * s, kSkin, Mix(kSkin, kSkinShade, 0.6)));
    // blush
    for (int k = -1; k <= 1; k += 2)
        Ellipse(img, cx + k * 0.27 * s, cy + 0.2 * s, 0.1 * s, 0.05 * s, 0,
                Solid(C8(255, 150, 160, 110)));
    for (int k = -1; k <= 1; k += 2) {
        const double ex = cx + k * 0.19 * s, ey = cy + 0.04 * s;
        const double rx = 0.085 * s, ry = look == Look::Lively ? 0.12 * s : 0.105 * s;
        Ellipse(img, ex, ey, rx, ry, 0, Solid(White(1)));
        Ellipse(img, ex, ey + 0.01 * s, rx * 0.82, ry * 0.9, 0,
                Linear(0, ey - ry, Mix(eye, Black(1), 0.45), 0, ey + ry, Mix(eye, White(1), 0.25)));
        Ellipse(img, ex, ey + 0.02 * s, rx * 0.38, ry * 0.45, 0, Solid(Mix(eye, Black(1), 0.7)));
        FillCircle(img, ex - 0.03 * s, ey - 0.04 * s, 0.028 * s, Solid(White(1)));
        // the upper lid: a calm mage's lies lower over the eye
        const double lid = look == Look::Calm ? ey - ry * 0.55 : ey - ry * 0.85;
        if (look == Look::Calm)
            FillRect(img, int(ex - rx - 2), int(ey - ry - 2), int(ex + rx + 3), int(lid),
                     Solid(Mix(kSkin, kSkinShade, 0.3)));
        Line(img, ex - rx * 1.15, lid + 0.01 * s, ex + rx * 1.1, lid - 0.01 * s + (k > 0 ? 0 : 0),
             2.6, Solid(kLine));
        // brows: soft arches, a little higher at their inner end, raised on a bright face
        const double by = cy - 0.17 * s - (look == Look::Bright ? 0.03 * s : 0);
        const double inner = ex - k * rx, outer = ex + k * rx, mid = ex;
        Line(img, inner, by - 0.012 * s, mid, by - 0.022 * s, 1.8, Solid(WithAlpha(kLine, 0.75)));
        Line(img, mid, by - 0.022 * s, outer, by + 0.004 * s, 1.8, Solid(WithAlpha(kLine, 0.75)));
    }
    Line(img, cx + 0.01 * s, cy + 0.2 * s, cx - 0.015 * s, cy + 0.23 * s, 1.2,
         Solid(WithAlpha(kSkinShade, 1)));
    const double my = cy + 0.33 * s;
    switch (look) {
        case Look::Calm:  // a quiet smile
            for (int k = 0; k < 6; ++k) {
                double t0 = -0.08 * s + k * 0.032 * s, t1 = t0 + 0.032 * s;
                Line(img, cx + t0, my + 0.0009 * t0 * t0 / s * 30, cx + t1,
                     my + 0.0009 * t1 * t1 / s * 30, 1.6, Solid(kLine));
            }
            break;
        case Look::Bright: {  // a wide grin
            std::vector<double> mouth = {cx - 0.13 * s, my - 0.02 * s, cx + 0.13 * s,
                                         my - 0.02 * s, cx + 0.07 * s, my + 0.07 * s,
                                         cx - 0.07 * s, my + 0.07 * s};
            Outlined(img, mouth, Solid(C8(190, 70, 80)), 1.6);
            FillRect(img, int(cx - 0.11 * s), int(my - 0.02 * s), int(cx + 0.11 * s),
                     int(my + 0.015 * s), Solid(White(1)));
            break;
        }
        case Look::Lively:  // a little open "o"
            Ellipse(img, cx, my, 0.04 * s, 0.05 * s, 0, Solid(C8(190, 70, 90)));
            break;
    }
}

// A staff or wand from (ax, ay) to (bx, by).
void Staff(Image& img, double ax, double ay, double bx, double by, double w, Rgba wood) {
    Capsule(img, ax, ay, bx, by, w / 2 + 1.6, Solid(kLine));
    Capsule(img, ax, ay, bx, by, w / 2,
            Linear(ax, ay, Mix(wood, Black(1), 0.3), bx, by, Mix(wood, White(1), 0.3)));
}

// The glow behind each mage and her sign, as in the old pictures, so that all three sit alike
// in the menus.
void Aura(Image& img, int c, double cx, double cy) {
    const Rgba col = kCharacterColour[c];
    FillCircle(img, cx, cy, 215, Radial(cx, cy, 215, WithAlpha(col, 0.5), WithAlpha(col, 0.0)));
    Image sign(img.w, img.h);
    Emblem(sign, c, cx, cy - 80, 110, Solid(Mix(col, White(1), 0.55)));
    Glow(img, sign, 14, col, 1.0, false);
    Blit(img, sign, 0, 0, 1.0, 0.55);
    for (int k = 0; k < 3; ++k)
        Ring(img, cx, cy, 170 + k * 18, 1.2,
             Solid(WithAlpha(Mix(col, White(1), 0.4), 0.45 - k * 0.12)));
}

void NamePlate(Image& img, int c) {
    const Rgba col = kCharacterColour[c], dark = Mix(col, C8(10, 10, 30), 0.78);
    TextStyle name = ::Outlined(44, White(1), dark, 3);
    name.shadow = 4;
    DrawText(img, kCharacterJp[c], 24, 40, name, 0);
    DrawText(img, kCharacterEn[c], 28, 76, Style(16, Mix(col, dark, 0.3), Face::Latin), 0);
}

// ---- Luna: tall, long silver hair, a flowing robe, both hands on a crescent staff ----

Image Luna() {
    Image img(440, 640);
    Aura(img, 0, 220, 280);
    const Rgba robe = C8(46, 66, 140), robeDark = C8(20, 28, 76), trim = C8(190, 220, 255);
    const Rgba hair = C8(222, 230, 255), hairDark = C8(150, 160, 220);
    // hair behind, falling to the waist
    Outlined(img, {170, 150, 270, 150, 300, 220, 310, 330, 322, 440, 290, 470, 262,
                   430, 220, 450, 178, 430, 150, 470, 118, 440, 130, 330, 140, 220},
             Linear(0, 150, hair, 0, 470, hairDark));
    // the robe: narrow at the shoulders, wide at the hem
    Outlined(img, {178, 250, 262, 250, 292, 330, 318, 460, 350, 600, 300, 616, 250,
                   606, 220, 616, 190, 606, 140, 616, 90,  600, 122, 460, 148, 330},
             Linear(0, 250, robe, 0, 616, robeDark));
    Line(img, 220, 262, 220, 612, 2.4, Solid(WithAlpha(trim, 0.8)));
    Outlined(img, {196, 250, 244, 250, 232, 290, 220, 300, 208, 290}, Solid(C8(230, 236, 255)),
             1.8);
    Emblem(img, 0, 220, 390, 22, Solid(trim));
    for (int k = 0; k < 7; ++k) FillCircle(img, 110 + k * 37, 596 - (k % 2) * 4, 3, Solid(trim));
    // the staff, held across the body
    Staff(img, 110, 620, 330, 98, 10, C8(220, 200, 240));
    Image moon(440, 640);
    Emblem(moon, 0, 338, 86, 34, Solid(C8(230, 240, 255)));
    Glow(img, moon, 12, C8(140, 200, 255), 1.6, false);
    Blit(img, moon, 0, 0);
    Ring(img, 338, 86, 40, 1.6, Solid(WithAlpha(C8(200, 230, 255), 0.8)));
    // wide sleeves reaching to the hands on the staff
    Outlined(img, {256, 258, 290, 286, 274, 326, 244, 340, 232, 316, 250, 292},
             Linear(0, 258, robe, 0, 340, robeDark));
    Outlined(img, {180, 262, 160, 340, 176, 420, 200, 430, 210, 360},
             Linear(0, 262, robe, 0, 430, robeDark));
    Hand(img, 236, 322, 200, 30, false, true);
    Hand(img, 190, 430, 200, 30, false, true);
    // head, hair in front, the crescent circlet
    Face(img, 220, 190, 100, C8(90, 150, 235), Look::Calm);
    Outlined(img, {164, 176, 172, 132, 206, 112, 240, 112, 270, 132, 278, 176, 262,
                   160, 248, 176, 236, 150, 220, 172, 206, 150, 192, 176, 178, 160},
             Linear(0, 112, hair, 0, 176, hairDark));
    Outlined(img, {164, 176, 178, 160, 170, 230, 158, 270, 150, 220},
             Linear(0, 160, hair, 0, 270, hairDark), 1.8);
    Outlined(img, {278, 176, 262, 160, 270, 230, 282, 270, 290, 220},
             Linear(0, 160, hair, 0, 270, hairDark), 1.8);
    Emblem(img, 0, 220, 124, 9, Solid(C8(255, 230, 140)));
    NamePlate(img, 0);
    return img;
}

// ---- Sol: sturdy, spiky hair, a cape, a sun held high in one hand, the other on her hip ----

Image Sol() {
    Image img(440, 640);
    Aura(img, 1, 220, 290);
    const Rgba cape = C8(196, 48, 40), capeDark = C8(110, 20, 24);
    const Rgba tunic = C8(255, 236, 196), tunicDark = C8(230, 180, 120);
    const Rgba hair = C8(255, 128, 52), hairDark = C8(196, 60, 26);
    // the cape behind, blowing a little to the left
    Outlined(
        img,
        {170, 250, 270, 250, 310, 330, 350, 440, 320, 500, 220, 480, 120, 500, 70, 470, 110, 330},
        Linear(0, 250, cape, 0, 500, capeDark));
    // legs and boots, set apart
    Outlined(img, {180, 440, 214, 440, 208, 560, 182, 560}, Solid(C8(110, 74, 56)));
    Outlined(img, {228, 440, 262, 440, 268, 560, 240, 560}, Solid(C8(110, 74, 56)));
    Outlined(img, {172, 548, 212, 548, 214, 600, 160, 604, 158, 588},
             Linear(0, 548, C8(120, 70, 40), 0, 604, C8(60, 30, 20)));
    Outlined(img, {238, 548, 276, 548, 290, 588, 288, 604, 236, 600},
             Linear(0, 548, C8(120, 70, 40), 0, 604, C8(60, 30, 20)));
    // the tunic and belt
    Outlined(img, {176, 252, 264, 252, 280, 330, 286, 450, 154, 450, 160, 330},
             Linear(0, 252, tunic, 0, 450, tunicDark));
    Outlined(img, {158, 392, 282, 392, 284, 412, 156, 412}, Solid(C8(120, 70, 40)), 1.6);
    Outlined(img, {208, 388, 232, 388, 232, 416, 208, 416}, Solid(C8(255, 210, 90)), 1.6);
    Emblem(img, 1, 220, 320, 24, Solid(C8(255, 150, 50)));
    Line(img, 176, 252, 220, 300, 2, Solid(C8(230, 150, 60)));
    Line(img, 264, 252, 220, 300, 2, Solid(C8(230, 150, 60)));
    // one arm raised, holding the sun up
    Outlined(img, {264, 258, 280, 262, 328, 170, 306, 158},
             Linear(0, 262, tunic, 0, 158, tunicDark));
    Image sun(440, 640);
    FillCircle(sun, 328, 92, 46, Solid(C8(255, 190, 70)));
    Glow(img, sun, 22, C8(255, 150, 40), 1.8, false);
    FillCircle(img, 328, 92, 40, Radial(316, 80, 48, C8(255, 250, 220), C8(255, 140, 40)));
    Emblem(img, 1, 328, 92, 56, Solid(WithAlpha(C8(255, 220, 120), 0.55)));
    FillCircle(img, 328, 92, 30, Radial(320, 84, 34, C8(255, 255, 240), C8(255, 170, 60)));
    Hand(img, 318, 148, 270, 32, true, true);
    // the other on the hip, elbow out
    Outlined(img, {118, 330, 140, 344, 176, 398, 156, 410},
             Linear(0, 330, tunic, 0, 410, tunicDark));
    Outlined(img, {178, 256, 154, 258, 116, 326, 142, 346, 166, 302},
             Linear(0, 256, tunic, 0, 346, tunicDark));
    Hand(img, 170, 402, 10, 30, false, true);
    // head: face, spiky hair, the headband with the sun
    Face(img, 220, 186, 100, C8(236, 140, 40), Look::Bright);
    Outlined(img, {158, 196, 150, 150, 120, 136, 160, 120, 150, 86,  190, 100, 202, 62,
                   226, 96,  256, 60,  260, 100, 300, 90,  284, 124, 320, 134, 290, 156,
                   284, 196, 270, 164, 246, 176, 232, 150, 212, 176, 194, 152, 172, 172},
             Linear(0, 60, hair, 0, 196, hairDark));
    Outlined(img, {162, 150, 278, 150, 280, 164, 160, 164}, Solid(C8(230, 60, 40)), 1.6);
    Emblem(img, 1, 220, 157, 13, Solid(C8(255, 220, 90)));
    NamePlate(img, 1);
    return img;
}

// ---- Stella: small, a wide witch's hat, twin tails, a short dress, a star wand held up ----

Image Stella() {
    Image img(440, 640);
    Aura(img, 2, 220, 320);
    const Rgba dress = C8(170, 110, 240), dressDark = C8(96, 54, 170);
    const Rgba hair = C8(255, 186, 226), hairDark = C8(214, 120, 188);
    const Rgba hat = C8(96, 56, 170), hatDark = C8(46, 24, 100);
    // twin tails behind the head: bunches that curl outwards and down, tied with ribbons
    for (int k = -1; k <= 1; k += 2) {
        // a smooth tube along a curve, thinning to its tip
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i <= 24; ++i) {
                const double t = i / 24.0;
                const double x = 220 + k * (74 + 60 * t - 46 * t * t), y = 250 + 210 * t;
                const double r = 27 - 15 * t * t;
                FillCircle(img, x, y, r + (pass == 0 ? 2.2 : 0),
                           pass == 0 ? Solid(kLine) : Linear(0, 240, hair, 0, 470, hairDark));
            }
        for (int s = 0; s < 3; ++s)  // strands
            Line(img, 220 + k * (88 + s * 8.0), 270, 220 + k * (100 + s * 4.0), 430, 1.2,
                 Solid(WithAlpha(hairDark, 0.7)));
        FillPolygon(img, StarPoints(220 + k * 70, 236, 13, 6, 4, 45), Solid(C8(255, 220, 100)));
    }
    // legs in striped stockings, and shoes
    for (int k = -1; k <= 1; k += 2) {
        const double x = 220 + k * 22;
        Outlined(img, {x - 13, 470, x + 13, 470, x + 11, 582, x - 11, 582}, Solid(White(1)));
        for (int s = 0; s < 6; ++s)
            FillRect(img, int(x - 12), 474 + s * 19, int(x + 13), 484 + s * 19, Solid(dressDark));
        Outlined(img, {x - 16, 576, x + 14 + k * 6, 576, x + 18 + k * 10, 598, x - 18, 600},
                 Solid(C8(70, 40, 110)));
    }
    // the dress: a puffed skirt with stars at its hem
    Outlined(img, {188, 300, 252, 300, 264, 370, 310, 470, 130, 470, 176, 370},
             Linear(0, 300, dress, 0, 470, dressDark));
    for (int k = 0; k < 7; ++k)
        FillPolygon(img, StarPoints(146 + k * 25, 454, 7, 3, 5, 0), Solid(C8(255, 230, 120)));
    FillRect(img, 132, 464, 308, 470, Solid(White(0.9)));
    Outlined(img, {196, 300, 244, 300, 232, 330, 208, 330}, Solid(White(1)), 1.6);
    Emblem(img, 2, 220, 350, 16, Solid(C8(255, 230, 120)));
    // a short cape on the shoulders
    Outlined(img, {186, 296, 254, 296, 290, 350, 220, 336, 150, 350},
             Linear(0, 296, hat, 0, 350, hatDark));
    // her right arm up with the wand
    Outlined(img, {250, 304, 268, 300, 320, 236, 304, 224},
             Linear(0, 300, dress, 0, 224, dressDark));
    Staff(img, 300, 250, 352, 130, 7, C8(255, 230, 160));
    Image star(440, 640);
    FillPolygon(star, StarPoints(356, 116, 34, 14, 5, 10), Solid(C8(255, 240, 150)));
    Glow(img, star, 14, C8(255, 200, 80), 1.8, false);
    Outlined(img, StarPoints(356, 116, 32, 13, 5, 10),
             Radial(350, 108, 36, C8(255, 255, 230), C8(255, 200, 70)), 2);
    for (int k = 0; k < 5; ++k) {
        double a = (k * 72 + 30) * M_PI / 180;
        FillPolygon(img, StarPoints(356 + std::cos(a) * 58, 116 + std::sin(a) * 52, 6, 2.4, 4, 0),
                    Solid(C8(255, 240, 170)));
    }
    Hand(img, 312, 232, 290, 26, false);
    // her left hand open, waving
    Outlined(img, {190, 304, 172, 300, 126, 350, 142, 364},
             Linear(0, 300, dress, 0, 364, dressDark));
    Hand(img, 124, 368, 230, 28, true, true);
    // head and the hat
    Face(img, 220, 236, 104, C8(170, 100, 240), Look::Lively);
    Outlined(img, {166, 226, 172, 190, 200, 176, 240, 176, 268, 190, 274, 226,
                   256, 206, 240, 220, 226, 198, 210, 220, 194, 200, 180, 222},
             Linear(0, 176, hair, 0, 226, hairDark));
    Ellipse(img, 220, 184, 116, 22, -4, Solid(kLine));
    Ellipse(img, 220, 184, 113, 19, -4, Linear(0, 166, hat, 0, 204, hatDark));
    Outlined(img, {160, 186, 280, 180, 250, 100, 290, 40, 230, 84, 196, 100},
             Linear(0, 40, hat, 0, 186, hatDark));
    Outlined(img, {162, 172, 278, 166, 280, 182, 160, 188}, Solid(C8(255, 200, 90)), 1.6);
    FillPolygon(img, StarPoints(222, 138, 16, 7, 5, 0), Solid(C8(255, 226, 110)));
    NamePlate(img, 2);
    return img;
}

}  // namespace

Image CharacterPicture(int c) {
    switch (c) {
        case 0:
            return Luna();
        case 1:
            return Sol();
        default:
            return Stella();
    }
}

// The play decorations: each mage's sign with a look of its own, not one template recoloured.
Image DecorationPicture(int c) {
    Image img(64, 64);
    Image shape(64, 64);
    const Rgba col = kCharacterColour[c], light = Mix(col, White(1), 0.55);
    if (c == 0) {  // a crescent with two small stars beside it
        Emblem(shape, 0, 30, 32, 19, Solid(light));
        FillPolygon(shape, StarPoints(48, 18, 6, 2.2, 4, 0), Solid(White(1)));
        FillPolygon(shape, StarPoints(50, 44, 4, 1.6, 4, 0), Solid(White(1)));
    } else if (c == 1) {  // a burning sun: a disc in a ring of flames
        for (int k = 0; k < 10; ++k) {
            const double a = k * 36 * M_PI / 180;
            FillPolygon(
                shape,
                {32 + std::cos(a - 0.22) * 13, 32 + std::sin(a - 0.22) * 13, 32 + std::cos(a) * 27,
                 32 + std::sin(a) * 27, 32 + std::cos(a + 0.22) * 13, 32 + std::sin(a + 0.22) * 13},
                Solid(light));
        }
        FillCircle(shape, 32, 32, 13, Solid(C8(255, 240, 200)));
    } else {  // a five-pointed star inside a sparkle
        FillPolygon(shape, StarPoints(32, 32, 26, 5, 4, 45), Solid(WithAlpha(light, 0.7)));
        FillPolygon(shape, StarPoints(32, 33, 18, 7.5, 5, 0), Solid(light));
    }
    Glow(img, shape, 8, col, 1.5, false);
    Blit(img, shape, 0, 0);
    FillCircle(img, 32, 32, 4.5, Solid(White(0.9)));
    return img;
}
