// Pictures of the play scene: blocks, bullets, ball, paddles, digits, the status panel, the
// results and the effects.
// SPDX-License-Identifier: MIT
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

#include "base/asset_files.h"
#include "bullets/bullet_tables.h"
#include "pictures.h"
#include "stage/stage_record.h"

namespace {

void MakeDirs(const std::string& path) {
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

// Pure white and black with the given alpha, in the 0..1 channel range used throughout; most
// callers pass them to Mix to lighten or darken another colour.
Rgba White(double a) { return Rgba{1, 1, 1, float(a)}; }
Rgba Black(double a) { return Rgba{0, 0, 0, float(a)}; }

// Colour of bullet picture n (1..10 sharp, 11..20 glowing).
Rgba BulletColour(int n) {
    // Row 0 is a filler so that the bullet number indexes the table directly. Rows 1..10 belong to
    // the sharp bullets and 11..20 to the glowing ones, the same split BulletPicture makes.
    static const int rgb[21][3] = {
        {0, 0, 0},      {255, 70, 70},   {255, 150, 50},  {255, 226, 60},  {96, 230, 96},
        {70, 220, 255}, {90, 130, 255},  {176, 96, 255},  {255, 96, 200},  {236, 240, 255},
        {60, 240, 190}, {255, 80, 80},   {255, 160, 60},  {255, 236, 90},  {110, 255, 120},
        {80, 230, 255}, {100, 140, 255}, {190, 110, 255}, {255, 110, 220}, {255, 240, 200},
        {130, 200, 255}};
    // Out-of-range numbers are clamped rather than read past the table: 0 and below read row 0,
    // anything above 20 reads row 20.
    n = std::clamp(n, 0, 20);
    return C8(rgb[n][0], rgb[n][1], rgb[n][2]);
}

// The bullet blocks are drawn by group: each range of codes that fires runs of its own, in the
// order of the game's pattern table. The group's number picks its hue and its mark.
struct PatternGroup {
    // first and last bound the inclusive range of block types the group covers, taken from the
    // group's first run. imageBase is subtracted from a block type to get the number of the bullet
    // picture that block fires.
    int first, last, imageBase;
    // Set when any run of the group aims; PatternBlock then adds the white triangle to the group's
    // blocks.
    bool aimed;
};

// A run is aimed when its bullets go for the paddle: fired at it, or turning to it on their own.
bool RunAims(const PatternRun& run) {
    // Any aim other than kFixed targets the paddle outright.
    if (run.aim != PatternAim::kFixed) return true;
    // A fixed run can still aim through its bullets. Arm j fires kind run.kind + run.kindArm * j,
    // so kind 3 with kindArm 2 over three arms checks kinds 3, 5 and 7.
    for (int j = 0; j < run.arms; ++j) {
        int kind = run.kind + run.kindArm * j;
        // Kinds outside 1..kBulletKinds are skipped instead of indexing kBulletKindTable out of
        // range.
        if (kind < 1 || kind > kBulletKinds) continue;
        BulletMotion motion = kBulletKindTable[kind].motion;
        if (motion == BulletMotion::kHoming || motion == BulletMotion::kBrake) return true;
    }
    return false;
}

// Walks kPatternRuns in table order and opens a new group whenever a run's first type differs from
// the last group's first. Consecutive runs that share a first type therefore merge into one group,
// and the group's aimed flag is the OR over those runs. A group's number is its position in this
// vector, and both kMarks and the hue in PatternBlock are keyed on that number.
std::vector<PatternGroup> MakeGroups() {
    std::vector<PatternGroup> groups;
    for (const PatternRun& run : kPatternRuns) {
        if (groups.empty() || groups.back().first != run.first)
            groups.push_back({run.first, run.last, run.imageBase, false});
        groups.back().aimed = groups.back().aimed || RunAims(run);
    }
    return groups;
}

// Built once during static initialisation; GroupOf, DrawMark and PatternBlock all index it by
// group number.
const std::vector<PatternGroup> kGroups = MakeGroups();

// Linear search that returns the first group whose inclusive range holds type. It returns -1 when
// none does, which DrawBlock reads as "not a bullet block".
int GroupOf(int type) {
    for (size_t g = 0; g < kGroups.size(); ++g)
        if (type >= kGroups[g].first && type <= kGroups[g].last) return int(g);
    return -1;
}

// Approximates a circular arc from a0 to a1, in degrees, with straight segments of about 12
// degrees each and never fewer than 4. A 70 degree sweep gives 5 segments and a 9 degree dash
// gives 4. A negative sweep runs the arc the other way.
void Arc(Image& img, double cx, double cy, double r, double a0, double a1, double w,
         const Paint& p) {
    int n = std::max(4, int(std::fabs(a1 - a0) / 12));
    for (int i = 0; i < n; ++i) {
        double t0 = (a0 + (a1 - a0) * i / n) * M_PI / 180,
               t1 = (a0 + (a1 - a0) * (i + 1) / n) * M_PI / 180;
        Line(img, cx + std::cos(t0) * r, cy + std::sin(t0) * r, cx + std::cos(t1) * r,
             cy + std::sin(t1) * r, w, p);
    }
}

void Dot(Image& img, double x, double y, double r, Rgba c) { FillCircle(img, x, y, r, Solid(c)); }

// The white marks of the pattern groups, centred at (cx, cy) within about 9 pixels. A mark
// drawn for several groups tells them apart by the group number g.
void MarkShot(Image& img, double cx, double cy, int) {
    // One dot of radius 3.2 at the centre.
    Rgba wc = White(1);
    Dot(img, cx, cy, 3.2, wc);
}

// Three spokes fan downward from a hub 6 pixels above the centre, at 52, 90 and 128 degrees; with
// y growing downward, 90 points straight down. The radii of 7 across and 11 down stretch the fan
// vertically, and each spoke ends in a dot.
void MarkThreeWay(Image& img, double cx, double cy, int) {
    Rgba wc = White(1);
    for (int k = -1; k <= 1; ++k) {
        double a = (90 + 38 * k) * M_PI / 180;
        Line(img, cx, cy - 6, cx + std::cos(a) * 7, cy - 6 + std::sin(a) * 11, 1.2,
             Solid(White(0.55)));
        Dot(img, cx + std::cos(a) * 7, cy - 6 + std::sin(a) * 11, 2.2, wc);
    }
    Dot(img, cx, cy - 6, 1.8, wc);
}

void MarkStream(Image& img, double cx, double cy, int) {
    Rgba wc = White(1);
    // Three dots stacked downward 5.5 pixels apart, growing from radius 1.4 to 2.6.
    for (int k = 0; k < 3; ++k) Dot(img, cx, cy - 6 + k * 5.5, 1.4 + k * 0.6, wc);
}

void MarkDotCross(Image& img, double cx, double cy, int g) {
    Rgba wc = White(1);
    // Groups 3 and 4 share this mark. Group 4 turns the four dots 45 degrees into an X so the two
    // groups read apart.
    double rot = g == 4 ? 45 : 0;
    for (int k = 0; k < 4; ++k) {
        double a = (rot + 90 * k) * M_PI / 180;
        Dot(img, cx + std::cos(a) * 6.5, cy + std::sin(a) * 6.5, 2.1, wc);
    }
    Dot(img, cx, cy, 1.4, wc);
}

void MarkLineCross(Image& img, double cx, double cy, int g) {
    Paint w = Solid(White(1));
    // Groups 5 and 6 share these four rays, which run from radius 2 to 9; group 6 turns them 45
    // degrees.
    double rot = g == 6 ? 45 : 0;
    for (int k = 0; k < 4; ++k) {
        double a = (rot + 90 * k) * M_PI / 180;
        Line(img, cx + std::cos(a) * 2, cy + std::sin(a) * 2, cx + std::cos(a) * 9,
             cy + std::sin(a) * 9, 2.2, w);
    }
}

void MarkArms(Image& img, double cx, double cy, int g) {
    Paint w = Solid(White(1));
    Rgba wc = White(1);
    for (int k = 0; k < 3; ++k) {
        // Groups 7 to 10 share three 70 degree arcs spaced 120 degrees apart. Group 8 starts them
        // 180 degrees round, group 10 sweeps them backwards, and the dot at each arc's end shows
        // which way it sweeps.
        double base = k * 120 + (g == 8 ? 90 : -90);
        double sweep = g == 10 ? -70 : 70;
        Arc(img, cx, cy, 7, base, base + sweep, 2.0, w);
        double a = (base + sweep) * M_PI / 180;
        Dot(img, cx + std::cos(a) * 7, cy + std::sin(a) * 7, 1.8, wc);
    }
}

void MarkWeave(Image& img, double cx, double cy, int g) {
    Paint w = Solid(White(1));
    Rgba wc = White(1);
    for (int i = 0; i < 8; ++i) {
        // Eight 2-pixel-tall segments run from cy - 8 to cy + 8, with x swinging by 4 * sin(i *
        // 0.9), to make a wavy vertical line. Group 21 adds two offset dots to tell it from group
        // 11.
        double y0 = cy - 8 + i * 2, y1 = y0 + 2;
        Line(img, cx + 4 * std::sin(i * 0.9), y0, cx + 4 * std::sin((i + 1) * 0.9), y1, 2.0, w);
    }
    if (g == 21) {
        Dot(img, cx - 6, cy - 4, 1.5, wc);
        Dot(img, cx + 6, cy + 3, 1.5, wc);
    }
}

void MarkSpiral(Image& img, double cx, double cy, int) {
    Paint w = Solid(White(1));
    // Fourteen segments of 40 degrees each, about one and a half turns, with the radius growing
    // 0.6 per segment from 1 to 9.4.
    for (int i = 0; i < 14; ++i) {
        double a0 = i * 40 * M_PI / 180, a1 = (i + 1) * 40 * M_PI / 180;
        double r0 = 1 + i * 0.6, r1 = 1 + (i + 1) * 0.6;
        Line(img, cx + std::cos(a0) * r0, cy + std::sin(a0) * r0, cx + std::cos(a1) * r1,
             cy + std::sin(a1) * r1, 1.8, w);
    }
}

void MarkDotRing(Image& img, double cx, double cy, int) {
    Paint w = Solid(White(1));
    Rgba wc = White(1);
    // A ring of radius 7 with six dots placed on it every 60 degrees.
    Ring(img, cx, cy, 7, 1.6, w);
    for (int k = 0; k < 6; ++k) {
        double a = k * 60 * M_PI / 180;
        Dot(img, cx + std::cos(a) * 7, cy + std::sin(a) * 7, 1.7, wc);
    }
}

void MarkRings(Image& img, double cx, double cy, int g) {
    Paint w = Solid(White(1));
    Rgba wc = White(1);
    Ring(img, cx, cy, 8, 1.4, w);
    Ring(img, cx, cy, 4, 1.4, w);
    // Groups 14 and 15 both get two rings; group 15 also puts eight dots on the outer one.
    if (g == 15)
        for (int k = 0; k < 8; ++k) {
            double a = k * 45 * M_PI / 180;
            Dot(img, cx + std::cos(a) * 8, cy + std::sin(a) * 8, 1.5, wc);
        }
}

void MarkThreeRings(Image& img, double cx, double cy, int) {
    Paint w = Solid(White(1));
    // Three concentric rings 3 pixels apart, the outermost at radius 9.
    Ring(img, cx, cy, 9, 1.2, w);
    Ring(img, cx, cy, 6, 1.2, w);
    Ring(img, cx, cy, 3, 1.2, w);
}

void MarkSight(Image& img, double cx, double cy, int) {
    Paint w = Solid(White(1));
    // A ring with four ticks from 3 to 9 pixels out, which leaves the very centre empty.
    Ring(img, cx, cy, 6.5, 1.6, w);
    Line(img, cx - 9, cy, cx - 3, cy, 1.6, w);
    Line(img, cx + 3, cy, cx + 9, cy, 1.6, w);
    Line(img, cx, cy - 9, cx, cy - 3, 1.6, w);
    Line(img, cx, cy + 3, cx, cy + 9, 1.6, w);
}

void MarkBrake(Image& img, double cx, double cy, int) {
    Paint w = Solid(White(1));
    // A V with its point 6 pixels below the centre, plus a short tick flaring outward above each
    // arm.
    Line(img, cx, cy + 6, cx - 8, cy - 6, 2, w);
    Line(img, cx, cy + 6, cx + 8, cy - 6, 2, w);
    Line(img, cx - 10, cy - 7, cx - 5, cy - 9, 2, w);
    Line(img, cx + 5, cy - 9, cx + 10, cy - 7, 2, w);
}

void MarkScatter(Image& img, double cx, double cy, int) {
    Rgba wc = White(1);
    // Seven dots fan over 60..126 degrees. Radius 3 + fmod(i * 3.7, 6) gives an uneven spread: i =
    // 0 gives 3, 1 gives 6.7, 2 gives 4.4 and 3 gives 8.1. The (-1, -4) shift pulls the cluster
    // back toward the centre.
    for (int i = 0; i < 7; ++i) {
        double a = (60 + i * 11) * M_PI / 180;
        double r = 3 + std::fmod(i * 3.7, 6.0);
        Dot(img, cx + std::cos(a) * r - 1, cy + std::sin(a) * r - 4, 1.5, wc);
    }
}

void MarkBurstRing(Image& img, double cx, double cy, int) {
    Paint w = Solid(White(1));
    // A ring of radius 6 with four short rays on the diagonals, running from 7 to 10.
    Ring(img, cx, cy, 6, 1.6, w);
    for (int k = 0; k < 4; ++k) {
        double a = (k * 90 + 45) * M_PI / 180;
        Line(img, cx + std::cos(a) * 7, cy + std::sin(a) * 7, cx + std::cos(a) * 10,
             cy + std::sin(a) * 10, 1.6, w);
    }
}

void MarkFountain(Image& img, double cx, double cy, int) {
    Paint w = Solid(White(1));
    Rgba wc = White(1);
    // Two arcs centred 5 pixels to either side, 7 below the centre, curve out from a vertical line
    // that ends in a dot at the top.
    Arc(img, cx + 5, cy + 7, 9, 185, 265, 1.8, w);
    Arc(img, cx - 5, cy + 7, 9, 275, 355, 1.8, w);
    Line(img, cx, cy + 7, cx, cy - 3, 1.8, w);
    Dot(img, cx, cy - 5, 2.2, wc);
}

void MarkEightWay(Image& img, double cx, double cy, int g) {
    Paint w = Solid(White(1));
    Rgba wc = White(1);
    // Eight directions 45 degrees apart. Group 23 draws a straight ray along each; group 24 draws
    // a short arc centred 4 pixels out along each.
    for (int k = 0; k < 8; ++k) {
        double a = k * 45 * M_PI / 180;
        if (g == 23)
            Line(img, cx + std::cos(a) * 3, cy + std::sin(a) * 3, cx + std::cos(a) * 9.5,
                 cy + std::sin(a) * 9.5, 1.7, w);
        else
            Arc(img, cx + std::cos(a) * 4, cy + std::sin(a) * 4, 5, k * 45 - 60, k * 45 + 10, 1.5,
                w);
    }
    Dot(img, cx, cy, 2.2, wc);
}

using MarkFunction = void (*)(Image& img, double cx, double cy, int g);

// Indexed by the group number.
const MarkFunction kMarks[] = {
    MarkShot,      MarkThreeWay,   MarkStream,   MarkDotCross, MarkDotCross,
    MarkLineCross, MarkLineCross,  MarkArms,     MarkArms,     MarkArms,
    MarkArms,      MarkWeave,      MarkSpiral,   MarkDotRing,  MarkRings,
    MarkRings,     MarkThreeRings, MarkSight,    MarkBrake,    MarkScatter,
    MarkBurstRing, MarkWeave,      MarkFountain, MarkEightWay, MarkEightWay};

// The table holds groups 0..24. A larger group gets its block without a mark instead of reading
// past kMarks. g is passed through so shared marks can vary by group.
void DrawMark(Image& img, double cx, double cy, int g) {
    if (g >= 0 && g < int(std::size(kMarks))) kMarks[g](img, cx, cy, g);
}

// The common 32 by 32 block body, with (ox, oy) as the cell's top-left corner. It draws a vertical
// gradient inset 1 pixel, a rim stroked half a pixel further in with radius r - 0.5 so its corners
// follow the fill, and a faint white highlight line near the top edge.
void Bevel(Image& img, int ox, int oy, Rgba top, Rgba bottom, Rgba rim, double r = 5) {
    FillRoundRect(img, ox + 1, oy + 1, ox + 31, oy + 31, r,
                  Linear(0, oy + 1, top, 0, oy + 31, bottom));
    StrokeRoundRect(img, ox + 1.5, oy + 1.5, ox + 30.5, oy + 30.5, r - 0.5, 1.2, Solid(rim));
    Line(img, ox + 6, oy + 3.6, ox + 26, oy + 3.6, 1.3, Solid(White(0.5)));
}

void Metal(Image& img, int ox, int oy, int variant, bool dark) {
    // variant picks one of ten tints, so it must be 0..9. DrawBlock passes t for types 0..9 and t
    // - 80 for types 80..89.
    static const int tints[10][3] = {
        {190, 198, 214}, {176, 186, 206}, {200, 200, 206}, {168, 180, 196}, {186, 196, 210},
        {196, 172, 140}, {150, 156, 170}, {210, 190, 120}, {160, 196, 210}, {184, 176, 200}};
    Rgba t = C8(tints[variant][0], tints[variant][1], tints[variant][2]);
    // Dark variants pull the tint 55% of the way toward a deep violet before any shading is
    // derived from it.
    if (dark) t = Mix(t, C8(60, 50, 90), 0.55);
    Bevel(img, ox, oy, Mix(t, White(1), 0.35), Mix(t, Black(1), 0.55), Mix(t, Black(1), 0.75), 3);
    Rgba line = Mix(t, Black(1), 0.45);
    Paint lp = Solid(WithAlpha(line, 0.8));
    // variant % 5 picks the engraving, so variants 2 and 7 share the three horizontal grooves and
    // differ only in tint.
    switch (variant % 5) {
        case 0:
            StrokeRoundRect(img, ox + 7, oy + 7, ox + 25, oy + 25, 2, 1.2, lp);
            break;
        case 1:
            Line(img, ox + 8, oy + 8, ox + 24, oy + 24, 1.4, lp);
            Line(img, ox + 24, oy + 8, ox + 8, oy + 24, 1.4, lp);
            break;
        case 2:
            for (int k = 0; k < 3; ++k)
                Line(img, ox + 8, oy + 11 + k * 5, ox + 24, oy + 11 + k * 5, 1.3, lp);
            break;
        case 3:
            for (int k = 0; k < 3; ++k)
                Line(img, ox + 11 + k * 5, oy + 8, ox + 11 + k * 5, oy + 24, 1.3, lp);
            break;
        case 4:
            FillPolygon(img, RegularPoints(ox + 16, oy + 16, 6, 4, 0),
                        Solid(Mix(t, White(1), 0.5)));
            StrokePolygon(img, RegularPoints(ox + 16, oy + 16, 6, 4, 0), 1.0, lp);
            break;
    }
    // k % 2 picks left or right and k / 2 picks top or bottom: k = 0 puts a rivet at (5.5, 5.5), k
    // = 3 at (26.5, 26.5). Each rivet is a dark dot with a small white highlight up and to the
    // left.
    for (int k = 0; k < 4; ++k) {
        double rx = ox + (k % 2 ? 26.5 : 5.5), ry = oy + (k / 2 ? 26.5 : 5.5);
        Dot(img, rx, ry, 1.7, Mix(t, Black(1), 0.6));
        Dot(img, rx - 0.5, ry - 0.5, 0.8, White(0.8));
    }
    // The violet inner outline is the only mark that sets dark metal apart beyond its tint.
    if (dark)
        StrokeRoundRect(img, ox + 3, oy + 3, ox + 29, oy + 29, 2, 0.8,
                        Solid(C8(150, 120, 255, 150)));
}

// Special blocks: a bright gem-cut body with a white rim, then the icon.
void Special(Image& img, int ox, int oy, Rgba body) {
    // The near-white rim and the larger corner radius of 6 separate these blocks from metal (3)
    // and plain (4) bodies. The inner stroke, a darker shade of the body, gives the cut edge.
    Bevel(img, ox, oy, Mix(body, White(1), 0.35), Mix(body, Black(1), 0.35), White(0.95), 6);
    StrokeRoundRect(img, ox + 3.5, oy + 3.5, ox + 28.5, oy + 28.5, 4, 0.8,
                    Solid(WithAlpha(Mix(body, Black(1), 0.5), 0.6)));
}

// Signed distance in units of s: the union (min) of two circles of radius 0.55 centred at (±0.5,
// -0.25) and a triangle down to (0, 1.1). Multiplying by s turns it back into pixels. The fill box
// reaches 1.3 s to each side and below the centre and 1.2 s above it, enough to hold the shape.
void Heart(Image& img, double cx, double cy, double s, const Paint& p) {
    FillSdf(
        img, int(cx - s * 1.3), int(cy - s * 1.2), int(cx + s * 1.3) + 1, int(cy + s * 1.3) + 1,
        [=](double x, double y) {
            double u = (x - cx) / s, v = (y - cy) / s;
            double d1 = std::hypot(u + 0.5, v + 0.25) - 0.55;
            double d2 = std::hypot(u - 0.5, v + 0.25) - 0.55;
            std::vector<double> tri = {-1.02, 0.0, 1.02, 0.0, 0.0, 1.1};
            double d3 = SdPolygon(u, v, tri);
            return std::min({d1, d2, d3}) * s;
        },
        p);
}

// Outlined Latin text with outline width 1.4 and extra bold 0.2, drawn with alignment 1; used for
// the small numbers and signs on special blocks.
void SmallText(Image& img, const std::string& t, double x, double y, int size, Rgba fill,
               Rgba outline) {
    TextStyle s = Outlined(size, fill, outline, 1.4, Face::Latin);
    s.bold = 0.2;
    DrawText(img, t, x, y, s, 1);
}

// The seven points trace a right-pointing arrow in local coordinates, with its tip at (10, 0), a
// 16-wide head and a 7-wide shaft. rot turns each point by angleDeg about (cx, cy): 0 points right
// and, with y downward, 270 points up. The glow comes from a full-size scratch copy of the shape;
// the fill is a lighter tint of c and the outline a darker one.
void Arrow(Image& img, double cx, double cy, double angleDeg, Rgba c) {
    double a = angleDeg * M_PI / 180;
    auto rot = [&](double x, double y, std::vector<double>& out) {
        out.push_back(cx + x * std::cos(a) - y * std::sin(a));
        out.push_back(cy + x * std::sin(a) + y * std::cos(a));
    };
    std::vector<double> p;
    rot(10, 0, p);
    rot(1, -8, p);
    rot(1, -3.5, p);
    rot(-9, -3.5, p);
    rot(-9, 3.5, p);
    rot(1, 3.5, p);
    rot(1, 8, p);
    Image glow(img.w, img.h);
    FillPolygon(glow, p, Solid(c));
    Glow(img, glow, 4, c, 0.9, false);
    FillPolygon(img, p, Solid(Mix(c, White(1), 0.55)));
    StrokePolygon(img, p, 1.0, Solid(Mix(c, Black(1), 0.4)));
}

}  // namespace

namespace {
// Starts true and is only ever set false, by a failing SavePicture. PicturesSaved can therefore
// report whether every save in the run succeeded, while the saves after a failure still go ahead.
bool picturesSaved = true;
}  // namespace

// Finds the asset row for the table and slot, rejects any row that is neither a picture nor a cell
// sheet, and checks the image against the row's size. A sheet must be width * across by height *
// down, so 32-pixel cells laid 10 across and 20 down need 320 by 640. Each failure prints to
// stderr, clears the flag and returns without writing.
void SavePicture(const std::string& imageDir, AssetTableId table, int slot, const Image& img,
                 bool english) {
    const AssetFile* f = FindAssetFile(table, slot, english);
    if (!f || (f->kind != AssetKind::Picture && f->kind != AssetKind::Cells)) {
        std::fprintf(stderr, "assetgen: no picture row for table %d slot %d\n", int(table), slot);
        picturesSaved = false;
        return;
    }
    std::string rel = f->path;
    // Table paths may use backslashes; turning them into '/' lets MakeDirs split the path and
    // makes it usable on POSIX.
    std::replace(rel.begin(), rel.end(), '\\', '/');
    const std::string path = imageDir + "/" + rel;
    if (img.w != f->width * f->across || img.h != f->height * f->down) {
        std::fprintf(stderr, "assetgen: %s is %d x %d, the asset table says %d x %d\n",
                     path.c_str(), img.w, img.h, f->width * f->across, f->height * f->down);
        picturesSaved = false;
        return;
    }
    // The parent directories must exist before WritePng can open the file.
    MakeDirs(path);
    if (!WritePng(path, img)) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
        picturesSaved = false;
    }
}

bool PicturesSaved() { return picturesSaved; }

// Latin text gets no extra bolding and every other face gets 0.7.
TextStyle Style(int size, Rgba fill, Face face) {
    TextStyle s;
    s.face = face;
    s.size = size;
    s.fill = Solid(fill);
    s.bold = face == Face::Latin ? 0.0 : 0.7;
    return s;
}

// Builds on Style and only adds the outline width and colour.
TextStyle Outlined(int size, Rgba fill, Rgba outline, double width, Face face) {
    TextStyle s = Style(size, fill, face);
    s.outline = width;
    s.outlineColour = outline;
    return s;
}

// The English line is 9/20 of the Japanese size but never under 8: jpSize 20 gives 9, while jpSize
// 15 gives 6, which is raised to 8. It sits below by 0.62 of the Japanese size plus half its own
// size, and is skipped when en is empty.
void Label(Image& img, const std::string& jp, const std::string& en, double x, double y, int jpSize,
           Rgba jpColour, Rgba enColour, int align) {
    DrawText(img, jp, x, y, Style(jpSize, jpColour), align);
    if (!en.empty()) {
        TextStyle e = Style(std::max(8, jpSize * 9 / 20), enColour, Face::Latin);
        DrawText(img, en, x, y + jpSize * 0.62 + e.size * 0.5, e, align);
    }
}

namespace {

// A bullet block: the hue and mark of its group, the aimed mark and the colour of its bullets.
void PatternBlock(Image& img, int ox, int oy, int t, int g) {
    // The hue advances 137.5 degrees per group, so groups next to each other in the table land far
    // apart on the wheel. Group 3 gets 412.5 mod 360 = 52.5 degrees.
    double hue = std::fmod(g * 137.5, 360.0);
    Rgba rim = Hsv(hue, 0.62, 1.0);
    // A dark gradient body with a darker radial well inside it and a bright rim of the group's
    // hue, so the white mark stands out.
    FillRoundRect(img, ox + 1, oy + 1, ox + 31, oy + 31, 6,
                  Linear(0, oy, Hsv(hue, 0.75, 0.55), 0, oy + 32, Hsv(hue, 0.85, 0.22)));
    FillRoundRect(img, ox + 5, oy + 5, ox + 27, oy + 27, 4,
                  Radial(ox + 16, oy + 15, 14, Hsv(hue, 0.6, 0.42), Hsv(hue, 0.8, 0.14)));
    StrokeRoundRect(img, ox + 2, oy + 2, ox + 30, oy + 30, 5, 2.0, Solid(rim));
    Line(img, ox + 7, oy + 2.5, ox + 25, oy + 2.5, 1.0, Solid(White(0.7)));
    DrawMark(img, ox + 16, oy + 15.5, g);
    // Groups that aim get a small white triangle on the bottom edge, pointing down.
    if (kGroups[g].aimed)
        FillPolygon(img, {ox + 12.5, oy + 27.0, ox + 19.5, oy + 27.0, ox + 16.0, oy + 30.5},
                    Solid(White(0.95)));
    // t - imageBase is the number of the bullet this block fires. The dot in the lower-right
    // corner shows that bullet's colour on a dark backing; BulletColour clamps any number outside
    // 0..20.
    int image = t - kGroups[g].imageBase;
    Rgba bc = BulletColour(image);
    Dot(img, ox + 26, oy + 26, 3.2, C8(10, 10, 20));
    Dot(img, ox + 26, oy + 26, 2.4, bc);
}

// The blocks with a picture of their own; false for any other type.
bool SpecialBlock(Image& img, int ox, int oy, int t) {
    // Each case draws one block type, except 16..19, which share a body. Returning true tells
    // DrawBlock the cell is done; returning false sends it on to the gem and plain ranges.
    switch (t) {
        case 10:
            Metal(img, ox, oy, 2, false);
            FillCircle(img, ox + 16, oy + 16, 9,
                       Radial(ox + 16, oy + 16, 9, C8(255, 220, 240), C8(230, 60, 140)));
            Ring(img, ox + 16, oy + 16, 11.5, 1.4, Solid(C8(255, 120, 190, 220)));
            Ring(img, ox + 16, oy + 16, 5, 1.2, Solid(White(0.8)));
            return true;
        case 11:
            Special(img, ox, oy, C8(150, 220, 245));
            Line(img, ox + 8, oy + 24, ox + 16, oy + 8, 1.0, Solid(White(0.7)));
            Line(img, ox + 16, oy + 8, ox + 24, oy + 24, 1.0, Solid(White(0.5)));
            Line(img, ox + 8, oy + 24, ox + 24, oy + 24, 1.0, Solid(White(0.6)));
            return true;
        case 12: {
            FillRoundRect(img, ox + 1, oy + 1, ox + 31, oy + 31, 3, Solid(C8(24, 14, 18)));
            for (int k = -4; k < 8; ++k)  // hazard border
                FillSdf(
                    img, ox, oy, ox + 32, oy + 32,
                    [=](double x, double y) {
                        double inner = -SdRoundRect(x, y, ox + 4, oy + 4, ox + 28, oy + 28, 2);
                        double outer = SdRoundRect(x, y, ox + 1, oy + 1, ox + 31, oy + 31, 3);
                        // A pixel is filled only where all three distances are negative: inside
                        // the outer rounded rect, outside the inner one (negated), and inside a
                        // stripe. band is negative where the fmod lies strictly between 0 and 4,
                        // which gives diagonal stripes 4 pixels wide every 8. The +64 keeps fmod's
                        // argument positive for every k, since fmod keeps the sign of a negative
                        // argument.
                        double band =
                            std::fabs(std::fmod((x - ox) + (y - oy) - k * 8 + 64, 8.0) - 2) - 2;
                        return std::max({inner, outer, band});
                    },
                    Solid(C8(255, 200, 40)));
            FillPolygon(img, StarPoints(ox + 16, oy + 16, 10.5, 4.5, 8, 0),
                        Radial(ox + 16, oy + 16, 10, C8(255, 240, 220), C8(255, 40, 40)));
            Dot(img, ox + 16, oy + 16, 2.4, C8(40, 0, 0));
            return true;
        }
        case 13:
            Special(img, ox, oy, C8(255, 196, 60));
            FillPolygon(img, StarPoints(ox + 16, oy + 16.5, 11, 4.6, 5, 0), Solid(White(1)));
            StrokePolygon(img, StarPoints(ox + 16, oy + 16.5, 11, 4.6, 5, 0), 1.2,
                          Solid(C8(200, 110, 0)));
            return true;
        case 14:
            Special(img, ox, oy, C8(70, 200, 110));
            FillCircle(img, ox + 12, oy + 17, 6,
                       Radial(ox + 10, oy + 15, 7, White(1), C8(170, 200, 230)));
            SmallText(img, "+1", ox + 23, oy + 11, 11, White(1), C8(10, 80, 30));
            return true;
        case 15:
            Special(img, ox, oy, C8(40, 180, 170));
            for (int k = 0; k < 3; ++k)
                FillCircle(img, ox + 8 + k * 5.5, oy + 21 - (k % 2) * 3, 3.4,
                           Radial(ox + 7 + k * 5.5, oy + 20, 4, White(1), C8(170, 200, 230)));
            SmallText(img, "+10", ox + 19, oy + 9.5, 10, White(1), C8(0, 70, 70));
            return true;
        case 16:
        case 17:
        case 18:
        case 19: {
            Metal(img, ox, oy, 6, false);
            FillRoundRect(img, ox + 4, oy + 4, ox + 28, oy + 28, 3, Solid(C8(20, 40, 70, 230)));
            // Arrow directions for types 16..19: 270 points up on screen, 90 down, 180 left and 0
            // right.
            static const double angle[4] = {270, 90, 180, 0};
            Arrow(img, ox + 16, oy + 16, angle[t - 16], C8(80, 220, 255));
            return true;
        }
        case 140:
            Special(img, ox, oy, C8(120, 70, 170));
            Heart(img, ox + 16, oy + 15, 9, Solid(C8(60, 20, 80)));
            Heart(img, ox + 16, oy + 15, 7, Solid(C8(255, 150, 200)));
            SmallText(img, "1", ox + 16, oy + 14, 11, White(1), C8(60, 20, 80));
            return true;
        case 141:
            Special(img, ox, oy, C8(255, 110, 160));
            Heart(img, ox + 15, oy + 15, 8.5, Solid(White(1)));
            SmallText(img, "+", ox + 25, oy + 8, 12, White(1), C8(150, 20, 70));
            return true;
        case 142:
            Special(img, ox, oy, C8(240, 80, 50));
            FillPolygon(img,
                        {ox + 18.0, oy + 4.0, ox + 9.0, oy + 18.0, ox + 15.0, oy + 18.0, ox + 13.0,
                         oy + 28.0, ox + 23.0, oy + 13.0, ox + 17.0, oy + 13.0},
                        Solid(C8(255, 240, 120)));
            StrokePolygon(img,
                          {ox + 18.0, oy + 4.0, ox + 9.0, oy + 18.0, ox + 15.0, oy + 18.0,
                           ox + 13.0, oy + 28.0, ox + 23.0, oy + 13.0, ox + 17.0, oy + 13.0},
                          1.0, Solid(C8(120, 20, 0)));
            return true;
    }
    return false;
}

void GemBlock(Image& img, int ox, int oy, int t) {
    // Types 143..149 step the hue by 51 degrees, giving 0, 51 and so on up to 306: seven hues
    // spread round the wheel. The gem is a hexagon of radius 8 turned 30 degrees.
    Rgba body = Hsv((t - 143) * 51.0, 0.45, 0.95);
    Special(img, ox, oy, body);
    auto gem = RegularPoints(ox + 16, oy + 16, 8, 6, 30);
    FillPolygon(img, gem, Linear(0, oy + 8, White(1), 0, oy + 24, Mix(body, White(1), 0.3)));
    StrokePolygon(img, gem, 1.0, Solid(Mix(body, Black(1), 0.5)));
}

void PlainBlock(Image& img, int ox, int oy, int t) {
    // Types 150..199 form five rows of ten. The row (t - 150) / 10 picks saturation, value and
    // decoration, and the column t % 10 picks hue col * 36 + 8. Type 173 is row 2, column 3, hue
    // 116, saturation 0.7 and value 0.7. Rows 1, 3 and 4 get extra marks; rows 0 and 2 stay plain.
    int row = (t - 150) / 10, col = t % 10;
    double hue = col * 36.0 + 8;
    static const double sat[5] = {0.62, 0.35, 0.7, 0.55, 0.5},
                        val[5] = {0.95, 1.0, 0.7, 0.88, 0.92};
    Rgba c = Hsv(hue, sat[row], val[row]);
    Bevel(img, ox, oy, Mix(c, White(1), 0.3), Mix(c, Black(1), 0.3), Mix(c, Black(1), 0.55), 4);
    Paint deco = Solid(WithAlpha(Mix(c, White(1), 0.6), 0.8));
    if (row == 3)
        for (int k = 0; k < 3; ++k)
            Line(img, ox + 6 + k * 8, oy + 26, ox + 12 + k * 8, oy + 8, 1.4, deco);
    if (row == 4)
        for (int k = 0; k < 4; ++k)
            Dot(img, ox + 10 + (k % 2) * 12, oy + 10 + (k / 2) * 12, 2, Mix(c, White(1), 0.6));
    if (row == 1) Dot(img, ox + 16, oy + 16, 3, Mix(c, White(1), 0.7));
}

}  // namespace

// The order of the checks decides the picture. The metal ranges come first, then any type inside a
// pattern group's range, which wins over a case SpecialBlock also has, then gems and plain blocks.
// A type in none of them gets a plain grey square, so no cell of the sheet is left empty.
void DrawBlock(Image& img, int ox, int oy, int t) {
    if (t >= 0 && t <= 9) return Metal(img, ox, oy, t, false);
    if (t >= 80 && t <= 89) return Metal(img, ox, oy, t - 80, true);
    int g = GroupOf(t);
    if (g >= 0) return PatternBlock(img, ox, oy, t, g);
    if (SpecialBlock(img, ox, oy, t)) return;
    if (t >= 143 && t <= 149) return GemBlock(img, ox, oy, t);
    if (t >= 150 && t <= 199) return PlainBlock(img, ox, oy, t);
    FillRoundRect(img, ox + 2, oy + 2, ox + 30, oy + 30, 4, Solid(C8(90, 90, 90)));
}

// Always draws at 32 by 32 and, for a scale other than 1, passes the cell to Blit with that scale
// onto a 32 * scale canvas. Scale 2 gives 64 by 64 from the same drawing rather than a redraw at
// the larger size.
Image BlockPicture(int type, int scale) {
    Image cell(32, 32);
    DrawBlock(cell, 0, 0, type);
    if (scale == 1) return cell;
    Image big(32 * scale, 32 * scale);
    Blit(big, cell, 0, 0, scale);
    return big;
}

namespace {

// The outline of sharp bullet n: a star of `tips` tips, or with no inner radius a regular
// polygon of `tips` corners, about (12, cy) in the 24 x 24 picture.
struct SharpShape {
    // n is the bullet number, cy the centre's y, outer and inner the star radii (inner 0 for a
    // polygon), tips the point or corner count, and rotDeg the turn in degrees.
    int n;
    double cy, outer, inner;
    int tips;
    double rotDeg;
};
// Bullets 7 and 10 have no row: SharpOutline gives 7 its own outline and 10 falls back to
// kSharpDefault, a pentagon of radius 10. Bullet 4, a three-cornered polygon, is centred one pixel
// lower at y 13.
const SharpShape kSharpShapes[] = {
    {1, 12, 11, 4, 4, 0}, {2, 12, 10.5, 0, 4, 0}, {3, 12, 11, 5, 5, 0}, {4, 13, 10.5, 0, 3, 0},
    {5, 12, 11, 6, 6, 0}, {6, 12, 10, 0, 6, 0},   {8, 12, 11, 7, 8, 0}, {9, 12, 11, 3, 4, 45},
};
const SharpShape kSharpDefault = {0, 12, 10, 0, 5, 0};

std::vector<double> SharpOutline(int n) {
    // Bullet 7 is listed point by point: four long arms reaching 1 and 23 and four inner corners
    // at 9 and 15, a four-armed star spanning almost the whole picture.
    if (n == 7) return {12, 1, 15, 9, 23, 12, 15, 15, 12, 23, 9, 15, 1, 12, 9, 9};
    const SharpShape* shape = &kSharpDefault;
    // A number with no row keeps the default shape.
    for (const SharpShape& row : kSharpShapes)
        if (row.n == n) shape = &row;
    // An inner radius of zero means a regular polygon instead of a star.
    if (shape->inner > 0)
        return StarPoints(12, shape->cy, shape->outer, shape->inner, shape->tips, shape->rotDeg);
    return RegularPoints(12, shape->cy, shape->outer, shape->tips, shape->rotDeg);
}

}  // namespace

Image BulletPicture(int n) {
    // Numbers 11 and above are 32 by 32 soft orbs made only of gradient; lower numbers are 24 by
    // 24 sharp shapes with a glow.
    if (n >= 11) {
        Image img(32, 32);
        Rgba c = BulletColour(n);
        FillSdf(
            img, 0, 0, 32, 32, [](double x, double y) { return SdCircle(x, y, 16, 16, 15.5); },
            [c](double x, double y) {
                // d runs from 0 at the centre to 1 at the edge. Alpha is min(1, 1.25 (1 - d)^1.1):
                // full in the middle, about 0.58 at d = 0.5, 0 at the edge. The colour goes from
                // white to c and is pure c from d of about 0.56 outward.
                double d = std::hypot(x - 16, y - 16) / 15.5;
                double a = std::min(1.0, 1.25 * std::pow(std::max(0.0, 1 - d), 1.1));
                Rgba k = Mix(White(1), c, std::min(1.0, d * 1.8));
                return WithAlpha(k, a);
            });
        return img;
    }
    Image img(24, 24);
    Rgba c = BulletColour(n);
    Rgba core = Mix(c, White(1), 0.75);
    Rgba edge = Mix(c, Black(1), 0.55);
    const std::vector<double> shape = SharpOutline(n);
    // The glow is made from a separate copy of the shape so that it spreads behind the body drawn
    // next.
    Image glow(24, 24);
    FillPolygon(glow, shape, Solid(c));
    Glow(img, glow, 3, c, 0.8, false);
    // A radial fill from a pale core to c, a darker outline and a white centre dot give the sharp
    // bullet its lit look.
    FillPolygon(img, shape, Radial(12, 12, 10, core, c));
    StrokePolygon(img, shape, 1.2, Solid(edge));
    FillCircle(img, 12, 12, 2.6, Solid(White(1)));
    return img;
}

// Adds 3 pixels of padding on every side, so 24 becomes 30 and 32 becomes 38. The rim is dilated
// from the opaque part of the bullet and painted underneath it.
Image RimmedBulletPicture(int n) {
    const Image bullet = BulletPicture(n);
    constexpr int kPad = 3;
    // The body is where the bullet is nearly solid; a sharp bullet's soft glow gets no rim. A
    // glowing bullet is all glow: its body is where the glow is bright, filled solid, since
    // it is laid over the field rather than added to it.
    const bool glowing = n >= 11;
    // The ramp turns alpha into body coverage. For a sharp bullet, alpha 0.35 maps to 0 and alpha
    // 0.65 or more to 1. For a glowing bullet, 0.12 maps to 0 and 0.32 or more to 1, so the body
    // reaches further out into the orb.
    const double from = glowing ? 0.12 : 0.35, over = glowing ? 0.2 : 0.3;
    Mask body(bullet.w + 2 * kPad, bullet.h + 2 * kPad);
    for (int y = 0; y < bullet.h; ++y)
        for (int x = 0; x < bullet.w; ++x)
            body.at(x + kPad, y + kPad) =
                float(std::clamp((bullet.at(x, y).a - from) / over, 0.0, 1.0));
    // The dilation radius of 2.2 stays inside the 3-pixel pad, so the rim is never cut off at the
    // picture's edge.
    const Mask rim = DilateMask(body, 2.2);
    // A dark rim sets a bullet off from the field; a dark bullet gets a bright one instead.
    const Rgba c = BulletColour(n);
    // Rec. 709 luma weights on 0..1 channels. Colour 1 (255, 70, 70) comes to about 0.43 and gets
    // the bright rim; colour 4 (96, 230, 96) comes to about 0.75 and gets the dark rim.
    const double luminance = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    const Rgba rimColour = luminance < 0.5 ? C8(250, 250, 255) : C8(12, 10, 28);
    Image img(body.w, body.h);
    // The layers go in this order: rim, then for glowing bullets a solid body, then the bullet
    // itself, so each layer covers the one below.
    PaintMask(img, rim, 0, 0, Solid(rimColour));
    if (glowing) PaintMask(img, body, 0, 0, Solid(Mix(c, White(1), 0.2)));
    Blit(img, bullet, kPad, kPad);
    return img;
}

// Ten digits in a 240 by 32 strip, each centred in its own 24-pixel cell: digit d sits at x = d *
// 24 + 12.
Image DigitStrip() {
    Image img(240, 32);
    for (int d = 0; d < 10; ++d) {
        TextStyle s = Outlined(28, pal::white, C8(16, 20, 48), 2.2, Face::Latin);
        s.fill = Linear(0, 4, C8(255, 255, 255), 0, 30, C8(150, 220, 255));
        s.shadow = 1;
        s.shadowDy = 1;
        DrawText(img, std::string(1, char('0' + d)), d * 24 + 12, 16, s, 1);
    }
    return img;
}

namespace {

// A single 24 by 32 cell in the same style as the digits, so it lines up beside them. The '.' is
// drawn lower, at y 24, so it sits near the baseline; "fps" is small and drawn at y 20.
Image Sign(const std::string& t, int size) {
    Image img(24, 32);
    TextStyle s = Outlined(size, pal::white, C8(16, 20, 48), 2.2, Face::Latin);
    s.fill = Linear(0, 4, C8(255, 255, 255), 0, 30, C8(150, 220, 255));
    DrawText(img, t, 12, t == "." ? 24 : t == "fps" ? 20 : 16, s, 1);
    return img;
}

// Status panel: theme colours per backdrop, matching the field it stands beside. Only the stage
// file's panel is named: a backdrop number may be used by stages of any area, so the others
// carry no area name that could be wrong.
struct Theme {
    // top and bottom are the ends of the vertical gradient. accent colours the edge bar, the
    // title, the labels and the box rims. An empty name draws no subtitle.
    Rgba top, bottom, accent;
    const char* name;
};
// The index is the backdrop slot. Slot 0 is drawn with no field behind it; slots 1..4 are paired
// with FieldPicture(i - 1) in MakePlayPictures.
const Theme kThemes[5] = {
    {C8(48, 46, 78), C8(22, 22, 40), C8(200, 190, 255), "STAGE FILE"},
    {C8(30, 56, 120), C8(8, 14, 44), C8(120, 200, 255), ""},  // starfield
    {C8(78, 36, 110), C8(20, 8, 40), C8(226, 150, 255), ""},  // nebula
    {C8(20, 86, 92), C8(4, 24, 30), C8(110, 230, 220), ""},   // deep sea
    {C8(120, 34, 30), C8(36, 8, 10), C8(255, 160, 100), ""},  // red storm
};

struct PanelRow {
    // y is the top of a 32-pixel digit row, digits is how many 24-pixel digits the box holds, and
    // x is the digits' left edge in screen coordinates, where the panel starts at 800.
    int y, digits, x;
    const char* jp;
    const char* en;
};
// The order of the rows is also the k that PanelIcon receives.
const PanelRow kRows[] = {
    {96, 2, 832, "残機", "LIVES"},
    {160, 4, 832, "ボール", "BALLS"},
    {224, 2, 832, "ボム", "BOMBS"},
    {288, 4, 832, "破壊数", "DESTROYED"},
    {352, 4, 832, "壊せるブロック", "BREAKABLE"},
    {416, 4, 832, "特殊ブロック", "SPECIAL BLOCKS"},
    {480, 9, 808, "スコア", "SCORE"},
};

// k is the row index: 0 draws a heart, 1 a ball, 2 a bomb, 4 two small blocks, 5 special block 13
// at half size, and every other row plain block 155 at half size.
void PanelIcon(Image& img, int k, double cx, double cy, Rgba accent) {
    switch (k) {
        case 0:
            Heart(img, cx, cy - 1, 7, Solid(C8(255, 120, 170)));
            break;
        case 1:
            FillCircle(img, cx, cy, 6, Radial(cx - 2, cy - 2, 7, White(1), C8(150, 190, 230)));
            break;
        case 2:
            FillCircle(img, cx, cy + 1, 6, Solid(C8(40, 40, 60)));
            Line(img, cx + 3, cy - 4, cx + 6, cy - 8, 1.6, Solid(C8(255, 200, 80)));
            Dot(img, cx + 6.5, cy - 8.5, 1.8, C8(255, 120, 40));
            Dot(img, cx - 2, cy - 1, 1.6, White(0.7));
            break;
        case 4:  // every breakable block counts, plain and bullet blocks alike
            // A scale of 0.4375 shrinks a 32-pixel block to 14 pixels, so the two blocks overlap
            // inside the icon space.
            Blit(img, BlockPicture(155, 1), cx - 10, cy - 9, 0.4375);
            Blit(img, BlockPicture(20, 1), cx - 4, cy - 5, 0.4375);
            break;
        default: {
            Image b = BlockPicture(k == 5 ? 13 : 155, 1);
            Blit(img, b, cx - 8, cy - 8, 0.5);
            break;
        }
    }
    (void)accent;
}

}  // namespace

namespace {

// `field`, when given, shows faintly through the panel so that it reads as the same place.
Image StatusBackdrop(const Theme& th, const Image* field) {
    // The panel is 224 by 768, standing beside the field at screen x 800 in a 1024 by 768 screen.
    Image img(224, 768);
    FillRect(img, 0, 0, 224, 768, Linear(0, 0, th.top, 0, 768, th.bottom));
    // Field pixels are read from offset (300, 400), so a field passed in must be at least 524 by
    // 1168. Blending them at 0.45 lets the field show through the gradient.
    if (field)
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 224; ++x)
                BlendOver(img.at(x, y), field->at(300 + x, 400 + y), 0.45);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 224; ++x) {
            // Noise tinted with the accent at up to 8% gives the gradient some texture.
            double n = Fbm(x / 60.0, y / 60.0, 7, 4);
            BlendOver(img.at(x, y), WithAlpha(th.accent, 0.08 * n), 1);
        }
    // the edge towards the field
    FillRect(img, 0, 0, 3, 768, Solid(WithAlpha(th.accent, 0.85)));
    FillRect(img, 3, 0, 6, 768, Solid(Black(0.35)));
    // title
    TextStyle logo = Outlined(26, pal::white, Mix(th.bottom, Black(1), 0.3), 2, Face::Latin);
    logo.fill = Linear(0, 14, White(1), 0, 38, th.accent);
    logo.glow = 6;
    logo.glowColour = WithAlpha(th.accent, 0.5);
    DrawText(img, "MILTVAN", 115, 24, logo, 1);
    if (th.name[0])
        DrawText(img, th.name, 115, 50, Style(11, WithAlpha(th.accent, 0.9), Face::Latin), 1);
    int k = 0;
    for (const PanelRow& r : kRows) {
        int y = r.y;
        // Converts screen x to panel x. A 4-digit row at 832 gives lx 32 and a box from 28 to 32 +
        // 96 + 4 = 132.
        double lx = r.x - 800;
        double slotR = (r.x - 800) + 24 * r.digits + 4;
        // The 9-digit score row at 808 would end at 8 + 216 + 4 = 228, past the 224-wide panel, so
        // its box is cut short at 222.
        if (r.digits == 9) slotR = 222;
        // label band above the digits
        PanelIcon(img, k, 16, y - 15, th.accent);
        DrawText(img, r.jp, 30, y - 15, Style(15, White(0.95)));
        TextStyle en = Style(9, WithAlpha(th.accent, 0.95), Face::Latin);
        DrawText(img, r.en, 218, y - 13, en, 2);
        FillRoundRect(img, lx - 4, y - 2, slotR, y + 34, 5, Solid(Black(0.42)));
        StrokeRoundRect(img, lx - 4, y - 2, slotR, y + 34, 5, 1, Solid(WithAlpha(th.accent, 0.55)));
        ++k;
    }
    // the clear-rule box: the rule label is drawn over it
    FillRoundRect(img, 6, 546, 220, 708, 8, Solid(Black(0.28)));
    StrokeRoundRect(img, 6, 546, 220, 708, 8, 1.2, Solid(WithAlpha(th.accent, 0.6)));
    // footer under the frame meter
    FillRect(img, 6, 730, 224, 768, Solid(Black(0.35)));
    FillRect(img, 6, 730, 224, 731, Solid(WithAlpha(th.accent, 0.4)));
    return img;
}

Image ClearLabel(int rule) {
    Image img(224, 160);
    // The rule picks the accent colour: gold for clearing everything, magenta for clearing the
    // bullet blocks, cyan for any other rule.
    Rgba accent = rule == kClearAll ? pal::gold : rule == kClearBullets ? pal::magenta : pal::cyan;
    DrawText(img, "クリア条件", 16, 14, Style(13, WithAlpha(accent, 1)));
    DrawText(img, "CLEAR RULE", 210, 15, Style(9, WithAlpha(accent, 0.9), Face::Latin), 2);
    FillRect(img, 14, 26, 210, 27, Solid(WithAlpha(accent, 0.6)));
    // "All" counts the breakable and the special blocks, "bullets" only the breakable ones (plain
    // and bullet blocks alike): the second line says what the first leaves open. By ClearRule.
    static const char* jp[3] = {"すべてのブロックを破壊", "壊せるブロックを全滅", "ノルマ数を破壊"};
    static const char* en[3] = {"BREAK EVERY BLOCK", "BREAK ALL BREAKABLE BLOCKS",
                                "BREAK THE TARGET COUNT"};
    static const char* note[3] = {"特殊ブロックも含む", "特殊ブロックは残してよい", ""};
    static const char* noteEn[3] = {"SPECIAL BLOCKS TOO", "SPECIAL BLOCKS MAY STAY", ""};
    // The play panel draws four digits into each box at x 68 of this picture: what the rule still
    // wants in the lower box, or under the target rule in the upper box above the target's.
    auto figureBox = [&](double top, const char* jpLabel, const char* enLabel) {
        DrawText(img, jpLabel, 16, top + 4, Style(13, White(0.95)));
        DrawText(img, enLabel, 16, top + 21, Style(8, WithAlpha(accent, 0.9), Face::Latin));
        FillRoundRect(img, 64, top, 168, top + 36, 5, Solid(Black(0.45)));
        StrokeRoundRect(img, 64, top, 168, top + 36, 5, 1, Solid(WithAlpha(accent, 0.7)));
    };
    // The count rule has no note and needs two boxes, so its heading starts 8 pixels higher.
    const double ruleTop = rule == kClearCount ? 36 : 44;
    // Fit sizes the outlined heading against a width of 196, which leaves margin inside the
    // 224-wide label.
    TextStyle s = Fit(jp[rule], Outlined(19, White(1), Black(0.6), 1.5), 196);
    DrawText(img, jp[rule], 112, ruleTop, s, 1);
    DrawText(img, en[rule], 112, ruleTop + 21, Style(9, WithAlpha(accent, 1), Face::Latin), 1);
    // Rules with a note draw it at y 80 and 97 and have a single LEFT box at 118. The count rule
    // instead has LEFT at 74 and TARGET at 118.
    if (note[rule][0]) {
        DrawText(img, note[rule], 112, 80, Style(13, White(0.85)), 1);
        DrawText(img, noteEn[rule], 112, 97, Style(8, WithAlpha(accent, 0.9), Face::Latin), 1);
        figureBox(118, "残り", "LEFT");
    } else {
        figureBox(74, "残り", "LEFT");
        figureBox(118, "目標", "TARGET");
    }
    return img;
}

// An 18 by 18 picture: the ball's radius of 6.5 leaves 2.5 pixels for the glow. The highlight dot
// is offset up and to the left, matching the radial gradient's centre.
Image Ball() {
    Image img(18, 18);
    Image glow(18, 18);
    FillCircle(glow, 9, 9, 6.5, Solid(pal::cyan));
    Glow(img, glow, 3, pal::cyan, 1.0, false);
    FillCircle(img, 9, 9, 6.5, Radial(7, 6.5, 8, White(1), C8(150, 190, 235)));
    Ring(img, 9, 9, 6.5, 1.0, Solid(C8(40, 70, 120)));
    FillCircle(img, 7, 6.5, 2, Solid(White(0.95)));
    return img;
}

// ready swaps the cyan light strip for gold and adds an arrowhead pointing outward at each end.
Image Paddle(bool ready) {
    Image img(100, 16);
    Rgba light = ready ? pal::gold : pal::cyan;
    FillRoundRect(img, 1, 2, 99, 14, 6, Linear(0, 2, C8(120, 140, 190), 0, 14, C8(28, 34, 70)));
    StrokeRoundRect(img, 1.5, 2.5, 98.5, 13.5, 5.5, 1, Solid(C8(10, 12, 30)));
    Image strip(100, 16);
    FillRoundRect(strip, 10, 6.5, 90, 9.5, 1.5, Solid(light));
    // The glow is built from a separate strip image, which is then blitted on top, so the light
    // line stays crisp over its own glow.
    Glow(img, strip, 3, light, 1.2, false);
    Blit(img, strip, 0, 0);
    Line(img, 8, 3.6, 92, 3.6, 1, Solid(White(0.6)));
    if (ready) {
        FillPolygon(img, {4, 8, 9, 4, 9, 12}, Solid(pal::gold));
        FillPolygon(img, {96, 8, 91, 4, 91, 12}, Solid(pal::gold));
    }
    // the paddle's weak point: bullets only hurt at the centre
    FillCircle(img, 50, 8, 4.2, Solid(C8(20, 10, 30)));
    FillCircle(img, 50, 8, 3, Radial(50, 8, 3, White(1), pal::magenta));
    return img;
}

// A plain 1024 by 768 white picture, the full screen size.
Image Veil() { return Image(1024, 768, pal::white); }

// A rounded panel inset 4 pixels, with a strong accent rim and a faint inner rim 5 pixels further
// in. It is the base for the pause box and the intro pages.
Image DarkPanel(int w, int h, Rgba accent) {
    Image img(w, h);
    FillRoundRect(img, 4, 4, w - 4, h - 4, 18,
                  Linear(0, 0, C8(30, 36, 78, 235), 0, h, C8(14, 16, 40, 240)));
    StrokeRoundRect(img, 5, 5, w - 5, h - 5, 16, 2, Solid(WithAlpha(accent, 0.9)));
    StrokeRoundRect(img, 10, 10, w - 10, h - 10, 12, 1, Solid(WithAlpha(accent, 0.3)));
    return img;
}

Image Pause() {
    Image img = DarkPanel(480, 220, pal::cyan);
    TextStyle t = Outlined(52, White(1), C8(10, 20, 50), 2);
    t.glow = 10;
    t.glowColour = WithAlpha(pal::cyan, 0.6);
    DrawText(img, "一時停止", 240, 62, t, 1);
    DrawText(img, "PAUSE", 240, 106, Style(18, pal::cyan, Face::Latin), 1);
    // A thin cyan rule separates the heading from the two key lines.
    FillRect(img, 60, 126, 420, 127, Solid(WithAlpha(pal::cyan, 0.5)));
    DrawText(img, "Space : 再開", 120, 156, Style(18, White(1)), 0);
    DrawText(img, "RESUME", 420, 157, Style(11, WithAlpha(pal::cyan, 1), Face::Latin), 2);
    DrawText(img, "Enter : ステージを出る", 120, 186, Style(18, White(1)), 0);
    DrawText(img, "QUIT", 420, 187, Style(11, WithAlpha(pal::magenta, 1), Face::Latin), 2);
    return img;
}

// The clear and game-over seals: round so the tilt at the end of their turn reads as a stamp.
Image Seal(bool clear, bool glowOnly) {
    Image img(440, 440);
    Rgba a = clear ? pal::gold : C8(255, 80, 90);
    Rgba b = clear ? C8(255, 140, 40) : C8(120, 20, 50);
    Image shape(440, 440);
    Ring(shape, 220, 220, 196, 14, Solid(a));
    Ring(shape, 220, 220, 172, 3, Solid(a));
    for (int k = 0; k < 36; ++k) {
        double an = k * 10 * M_PI / 180;
        Dot(shape, 220 + std::cos(an) * 184, 220 + std::sin(an) * 184, 2.6, a);
    }
    if (clear)
        for (int k = 0; k < 5; ++k) {
            double an = (k * 72 - 90) * M_PI / 180;
            FillPolygon(
                shape,
                StarPoints(220 + std::cos(an) * 140, 220 + std::sin(an) * 140, 14, 6, 5, k * 72),
                Solid(a));
        }
    // The glow-only version is the shape's glow, the shape at 0.9, and one large word with its own
    // glow. The recolouring below tints all of it warm.
    if (glowOnly) {
        Glow(img, shape, 18, C8(255, 240, 200), 1.4, false);
        Blit(img, shape, 0, 0, 1.0, 0.9);
        TextStyle t = Style(74, White(1), Face::Latin);
        t.glow = 16;
        t.glowColour = WithAlpha(a, 0.9);
        DrawText(img, clear ? "CLEAR" : "OVER", 220, 214, t, 1);
        // For every pixel, red and green both become max(green, 0.85) and blue is raised to at
        // least 0.6. Alpha is untouched, so the shape comes only from alpha.
        for (auto& p : img.px) p.r = p.g = std::max(p.g, 0.85f), p.b = std::max(p.b, 0.6f);
        return img;
    }
    // Otherwise a dark translucent disc, shaded from b, sits behind the rings. The two-line title
    // and the Japanese line are stacked on top of it.
    FillCircle(img, 220, 220, 190,
               Radial(220, 200, 200, WithAlpha(Mix(b, Black(1), 0.5), 0.85),
                      WithAlpha(Mix(b, Black(1), 0.8), 0.92)));
    Glow(img, shape, 8, a, 0.8, false);
    Blit(img, shape, 0, 0);
    TextStyle big = Outlined(clear ? 76 : 64, White(1), Mix(b, Black(1), 0.5), 3, Face::Latin);
    big.fill = Linear(0, 180, White(1), 0, 250, a);
    big.shadow = 4;
    DrawText(img, clear ? "STAGE" : "GAME", 220, 168, big, 1);
    DrawText(img, clear ? "CLEAR" : "OVER", 220, 246, big, 1);
    TextStyle jp = Outlined(26, White(1), Mix(b, Black(1), 0.6), 2);
    DrawText(img, clear ? "ステージクリア！" : "ゲームオーバー", 220, 312, jp, 1);
    return img;
}

Image Banner(const std::string& jp, const std::string& en, Rgba accent) {
    Image img(640, 120);
    // A parallelogram ribbon slanting across the 640 by 120 picture, with a white outline and a
    // fainter inner outline.
    std::vector<double> ribbon = {40, 14, 640, 14, 600, 106, 0, 106};
    FillPolygon(img, ribbon,
                Linear(0, 14, WithAlpha(Mix(accent, Black(1), 0.25), 0.95), 0, 106,
                       WithAlpha(Mix(accent, Black(1), 0.7), 0.95)));
    StrokePolygon(img, ribbon, 2.5, Solid(White(0.95)));
    std::vector<double> inner = {52, 22, 624, 22, 590, 98, 16, 98};
    StrokePolygon(img, inner, 1, Solid(White(0.45)));
    // Fit keeps the Japanese line within 540 pixels and the English line within 500, so long text
    // such as the second banner's still fits the ribbon.
    TextStyle t = Fit(jp, Outlined(44, White(1), Mix(accent, Black(1), 0.7), 2.5), 540);
    t.shadow = 3;
    DrawText(img, jp, 320, 50, t, 1);
    DrawText(img, en, 320, 86, Fit(en, Style(14, Mix(accent, White(1), 0.7), Face::Latin), 500), 1);
    return img;
}

Image DamageRing(int k) {
    Image img(256, 256);
    // Types 0..2 run from deep red to pale pink. Any k of 3 or more takes the last colour and the
    // star shape.
    Rgba c = k == 0   ? C8(255, 70, 90)
             : k == 1 ? C8(255, 150, 170)
             : k == 2 ? C8(255, 220, 230)
                      : C8(255, 60, 120);
    Image shape(256, 256);
    switch (k) {
        case 0:
            Ring(shape, 128, 128, 110, 10, Solid(c));
            break;
        case 1:
            // Twenty-four dashes of 9 degrees each, starting every 15 degrees, make a broken ring.
            for (int i = 0; i < 24; ++i) Arc(shape, 128, 128, 112, i * 15, i * 15 + 9, 6, Solid(c));
            break;
        case 2:
            Ring(shape, 128, 128, 116, 3, Solid(c));
            Ring(shape, 128, 128, 100, 3, Solid(c));
            break;
        default:
            FillPolygon(shape, StarPoints(128, 128, 122, 100, 16, 0), Solid(WithAlpha(c, 0.35)));
            StrokePolygon(shape, StarPoints(128, 128, 122, 100, 16, 0), 3, Solid(c));
            break;
    }
    // The shape is drawn on its own canvas, glowed, then laid on top, as in the other effects.
    Glow(img, shape, 10, c, 1.0, false);
    Blit(img, shape, 0, 0);
    return img;
}

Image PlayBackdrop() {
    Image img(800, 1536);
    for (int y = 0; y < 1536; ++y) {
        double t = y / 1535.0;
        // The base colour swings once over the full height through sin(2 pi t), and t = 0 and t =
        // 1 give the same mix. The top and bottom rows therefore share a base colour when the
        // picture is tiled vertically.
        Rgba base = Mix(C8(10, 12, 34), C8(24, 16, 52), 0.5 + 0.5 * std::sin(t * M_PI * 2));
        for (int x = 0; x < 800; ++x) {
            double n = Fbm(x / 220.0, y / 220.0, 3, 5);
            double m = Fbm(x / 90.0 + 10, y / 90.0, 11, 4);
            Rgba c = base;
            // Each noise layer only colours where it passes a threshold (0.42 for the blue layer,
            // 0.55 for the violet one) and is then steepened by the power, which leaves patches on
            // the dark base.
            c = Mix(c, C8(40, 70, 140), std::pow(std::max(0.0, n - 0.42) * 2.2, 1.5) * 0.7);
            c = Mix(c, C8(110, 40, 120), std::pow(std::max(0.0, m - 0.55) * 2.5, 2.0) * 0.5);
            img.at(x, y) = c;
        }
    }
    // a faint hexagonal lattice, drifting with the backdrop
    for (int y = 0; y < 1536; y += 64)
        for (int x = (y / 64) % 2 ? 32 : 0; x < 800; x += 64)
            StrokePolygon(img, RegularPoints(x, y, 30, 6, 30), 1, Solid(C8(120, 160, 255, 16)));
    // 900 stars whose position, size, brightness and tint all come from Hash2 of the star index,
    // each with a different second argument. The result is the same on every run.
    for (int i = 0; i < 900; ++i) {
        double x = Hash2(i, 1, 91) * 800, y = Hash2(i, 2, 91) * 1536;
        double r = 0.5 + Hash2(i, 3, 91) * Hash2(i, 4, 91) * 1.4;
        double a = 0.3 + 0.6 * Hash2(i, 5, 91);
        FillCircle(img, x, y, r, Solid(WithAlpha(Mix(White(1), pal::cyan, Hash2(i, 6, 91)), a)));
    }
    return img;
}

// ---- impact feedback ----

// A soft light: white at the centre into `c` and out to nothing.
Image SoftDot(int size, Rgba c, double core) {
    // Each pixel's distance from the centre is taken at the pixel centre and divided by the
    // radius. Alpha falls as (1 - d)^2.2, and the colour goes from white to c, reaching pure c at
    // d = core. The spark uses core 0.35.
    Image img(size, size);
    const double r = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double d = std::hypot(x + 0.5 - r, y + 0.5 - r) / r;
            if (d >= 1) continue;
            double a = std::pow(1 - d, 2.2);
            img.at(x, y) = WithAlpha(Mix(White(1), c, std::min(1.0, d / core)), a);
        }
    return img;
}

// The burst of a breaking block: a ring of light with a star of short rays, drawn additively.
Image Burst() {
    Image img(52, 52);
    Image shape(52, 52);
    // A ring of radius 17 with eight rays from 8 to 23 pixels out, placed between the axes at 22.5
    // degrees plus multiples of 45. Widths alternate between 2.0 and 1.2.
    Ring(shape, 26, 26, 17, 2.5, Solid(C8(255, 236, 190)));
    for (int k = 0; k < 8; ++k) {
        double a = (k * 45 + 22.5) * M_PI / 180;
        Line(shape, 26 + std::cos(a) * 8, 26 + std::sin(a) * 8, 26 + std::cos(a) * 23,
             26 + std::sin(a) * 23, k % 2 ? 1.2 : 2.0, Solid(C8(255, 250, 230)));
    }
    Glow(img, shape, 4, C8(255, 190, 90), 1.2, false);
    Blit(img, shape, 0, 0);
    return img;
}

// The flash of a hard block struck without breaking: its square lit from inside, drawn additively.
Image BlockFlash() {
    Image img(40, 40);
    FillSdf(
        img, 0, 0, 40, 40, [](double x, double y) { return SdRoundRect(x, y, 4, 4, 36, 36, 6); },
        [](double x, double y) {
            // The largest of the two axis distances, divided by 16, gives square shells that are 0
            // at the centre and 1 at the rect's edge. Alpha rises from 0.35 at the centre to 0.95
            // at the edge, and the colour moves from white to pale blue.
            double d = std::max(std::fabs(x - 20), std::fabs(y - 20)) / 16.0;
            return WithAlpha(Mix(White(1), C8(170, 220, 255), d), 0.35 + 0.6 * d * d);
        });
    Image rim(40, 40);
    StrokeRoundRect(rim, 4, 4, 36, 36, 6, 2, Solid(White(1)));
    Glow(img, rim, 3, C8(150, 210, 255), 1.0, false);
    Blit(img, rim, 0, 0);
    return img;
}

// A ball's trail: a soft streak pointing right, brightest at its right end where the ball is.
Image Trail() {
    Image img(40, 14);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 40; ++x) {
            double t = (x + 0.5) / 40.0;  // 0 at the tail's end, 1 at the ball
            // The half-width grows from 1.2 at the tail to 6.2 at the ball, so the streak widens
            // toward its bright end.
            double half = 1.2 + 5.0 * t;
            double d = std::fabs(y + 0.5 - 7) / half;
            if (d >= 1) continue;
            // t^1.6 fades the tail out and (1 - d)^1.5 softens the sides; the 0.9 factor keeps the
            // peak alpha below 1.
            double a = std::pow(t, 1.6) * std::pow(1 - d, 1.5) * 0.9;
            img.at(x, y) = WithAlpha(Mix(pal::cyan, White(1), t * 0.6), a);
        }
    return img;
}

// "+1" where a block breaks: every block is one point.
Image ScorePop() {
    Image img(44, 28);
    // A gold gradient fill with a dark outline and a soft gold glow, centred in a 44 by 28
    // picture.
    TextStyle s = Outlined(22, White(1), C8(90, 50, 0), 2.2, Face::Latin);
    s.fill = Linear(0, 4, C8(255, 250, 210), 0, 24, pal::gold);
    s.glow = 3;
    s.glowColour = WithAlpha(pal::gold, 0.6);
    DrawText(img, "+1", 22, 14, s, 1);
    return img;
}

// The paddle's flash: a soft band as wide as the paddle, light for a catch, red for a hit.
Image PaddleFlash(Rgba c) {
    Image img(140, 44);
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 140; ++x) {
            double u = (x + 0.5 - 70) / 70.0, v = (y + 0.5 - 22) / 22.0;
            // With u^4 in place of u^2 the band is flat-sided. On the centre line it reaches |u| =
            // 1, and at u = 0.5 it still reaches 0.97 of the half-height.
            double d = std::sqrt(u * u * u * u + v * v);  // a flattened ellipse
            if (d >= 1) continue;
            double a = std::pow(1 - d, 1.8);
            // The colour is white in the middle and pure c from d = 0.625 outward; alpha falls as
            // (1 - d)^1.8.
            img.at(x, y) = WithAlpha(Mix(White(1), c, std::min(1.0, d * 1.6)), a);
        }
    return img;
}

// page must be 0..2, since it indexes titles and en directly. Each page reuses Paddle,
// BlockPicture and BulletPicture, so the diagrams match the pictures used in play.
Image IntroPage(int page) {
    Image img = DarkPanel(720, 520, pal::cyan);
    static const char* titles[3] = {"遊び方 1 ― 動かす・打ち出す", "遊び方 2 ― 弾幕ブロック",
                                    "遊び方 3 ― ステージクリア"};
    static const char* en[3] = {"HOW TO PLAY 1 - MOVE AND LAUNCH", "HOW TO PLAY 2 - BULLET BLOCKS",
                                "HOW TO PLAY 3 - CLEARING A STAGE"};
    TextStyle head = Outlined(30, White(1), C8(10, 20, 50), 2);
    head.glow = 6;
    head.glowColour = WithAlpha(pal::cyan, 0.5);
    DrawText(img, titles[page], 40, 48, head, 0);
    DrawText(img, en[page], 42, 78, Style(12, pal::cyan, Face::Latin), 0);
    FillRect(img, 40, 92, 680, 93, Solid(WithAlpha(pal::cyan, 0.5)));
    // One instruction row: the key text at x 60 in colour kc, the explanation at x 250 in white.
    auto line = [&](int y, const std::string& key, const std::string& text, Rgba kc) {
        TextStyle k = Style(20, kc);
        DrawText(img, key, 60, y, k, 0);
        DrawText(img, text, 250, y, Style(20, White(0.95)), 0);
    };
    // Draws a key 36 pixels tall, 40 wide by default or w if given, with its label centred.
    auto keycap = [&](double x, double y, const std::string& t, double w = 40) {
        FillRoundRect(img, x, y, x + w, y + 36, 6,
                      Linear(0, y, C8(235, 240, 255), 0, y + 36, C8(170, 180, 210)));
        StrokeRoundRect(img, x, y, x + w, y + 36, 6, 1.5, Solid(C8(40, 50, 90)));
        DrawText(img, t, x + w / 2, y + 17, Style(18, C8(30, 36, 70), Face::Latin), 1);
    };
    if (page == 0) {
        line(130, "マウス / ↑↓←→", "パドルを自由に動かす", pal::cyan);
        line(170, "Shift", "押している間はゆっくり動く", pal::cyan);
        line(210, "Z / X", "左上 / 右上へボールを打ち出す", pal::gold);
        DrawText(img, "※ 打ち出せるのはパドルが画面のいちばん下にあるときだけ", 60, 246,
                 Style(15, C8(255, 220, 150)), 0);
        // diagram: a field with the paddle at the bottom and the two launch directions
        FillRoundRect(img, 200, 272, 520, 490, 8, Solid(C8(8, 10, 28, 255)));
        StrokeRoundRect(img, 200, 272, 520, 490, 8, 1.5, Solid(WithAlpha(pal::cyan, 0.6)));
        Image pad = Paddle(true);
        Blit(img, pad, 310, 466);
        Line(img, 360, 460, 300, 400, 2, Solid(pal::gold));
        Line(img, 360, 460, 420, 400, 2, Solid(pal::gold));
        FillPolygon(img, {294, 394, 308, 398, 298, 408}, Solid(pal::gold));
        FillPolygon(img, {426, 394, 412, 398, 422, 408}, Solid(pal::gold));
        keycap(240, 380, "Z");
        keycap(440, 380, "X");
        // Six plain block types, 150 to 160 in steps of 2, laid side by side above the diagram's
        // paddle.
        for (int i = 0; i < 6; ++i) Blit(img, BlockPicture(150 + i * 2, 1), 264 + i * 32, 300);
    } else if (page == 1) {
        for (int i = 0; i < 5; ++i) Blit(img, BlockPicture(20 + i * 12, 1), 60 + i * 40, 120);
        DrawText(img, "弾幕ブロックは壊すと弾を撃ってくる", 270, 136, Style(20, White(0.95)), 0);
        Blit(img, Paddle(false), 60, 190);
        DrawText(img, "当たり判定はパドル中央の光る点だけ", 200, 198, Style(20, White(0.95)), 0);
        DrawText(img, "弾に当たると残機が1つ減る", 200, 230, Style(18, C8(255, 160, 180)), 0);
        keycap(60, 280, "C");
        DrawText(img, "ボム：画面を光で満たし、しばらく弾を消す", 120, 298, Style(20, White(0.95)),
                 0);
        Blit(img, BlockPicture(12, 1), 60, 350);
        DrawText(img, "トゲのブロックにパドルで触れてもダメージ", 120, 366, Style(18, White(0.9)),
                 0);
        for (int i = 0; i < 4; ++i) Blit(img, BulletPicture(i * 3 + 1), 66 + i * 34, 412);
        DrawText(img, "弾はブロックごとに違う模様で飛んでくる", 220, 424, Style(18, White(0.9)), 0);
    } else {
        DrawText(img, "右のパネルに表示された「クリア条件」を満たすとクリア", 60, 130,
                 Style(19, White(0.95)), 0);
        int x = 60;
        // icons and names are paired by index; each block is 78 pixels from the next, with its
        // label centred under it.
        const int icons[] = {13, 14, 15, 141, 140, 142, 16, 10};
        const char* names[] = {"クリア",  "ボール+1", "ボール+10", "残機+1",
                               "残機1に", "ダメージ", "方向転換",  "跳ね返す"};
        for (int i = 0; i < 8; ++i) {
            Blit(img, BlockPicture(icons[i], 1), x + i * 78 + 14, 170);
            DrawText(img, names[i], x + i * 78 + 30, 218, Style(13, White(0.9)), 1);
        }
        Blit(img, BlockPicture(3, 1), 60, 250);
        DrawText(img, "金属ブロックは壊れない", 110, 266, Style(18, White(0.9)), 0);
        keycap(60, 310, "Space", 90);
        DrawText(img, "一時停止 ／ 一時停止中に Enter でステージを出る", 170, 328,
                 Style(18, White(0.95)), 0);
        DrawText(img, "ボールが尽きるか残機が0になるとゲームオーバー", 60, 388,
                 Style(18, C8(255, 170, 170)), 0);
        DrawText(img, "クリア後は Enter で結果へ。残りのブロックを壊すほど高得点", 60, 424,
                 Style(17, C8(255, 230, 150)), 0);
    }
    // The "next" hint and the page number "n / 3" are drawn the same way on every page.
    FillRoundRect(img, 470, 462, 690, 500, 10, Solid(WithAlpha(pal::cyan, 0.22)));
    DrawText(img, "Enter / Z : 次へ", 580, 481, Style(18, White(1)), 1);
    DrawText(img, std::to_string(page + 1) + " / 3", 40, 482,
             Style(16, WithAlpha(pal::cyan, 1), Face::Latin), 0);
    return img;
}

}  // namespace

// Draws and saves every play-scene picture into dir. Success can be checked afterwards with
// PicturesSaved.
void MakePlayPictures(const std::string& dir) {
    Image sheet(320, 640);
    // Type t goes to column t % 10 and row t / 10, so type 173 lands at (96, 544) on the 320 by
    // 640 sheet.
    for (int t = 0; t < 200; ++t) DrawBlock(sheet, (t % 10) * 32, (t / 10) * 32, t);
    SavePicture(dir, kTableBlock, 0, sheet);
    // Each bullet number 1..20 is saved twice: once plain and once with its rim.
    for (int n = 1; n <= 20; ++n) {
        SavePicture(dir, kTableBullet, n, BulletPicture(n));
        SavePicture(dir, kTableBulletRim, n, RimmedBulletPicture(n));
    }
    SavePicture(dir, kTableBall, 0, Ball());
    SavePicture(dir, kTablePaddle, 1, Paddle(true));
    SavePicture(dir, kTablePaddle, 2, Paddle(false));
    SavePicture(dir, kTableDigit, 0, DigitStrip());
    SavePicture(dir, kTableDigit, 10, Sign("-", 28));
    SavePicture(dir, kTableDigit, 11, Sign(".", 28));
    SavePicture(dir, kTableDigit, 12, Sign("fps", 11));
    SavePicture(dir, kTableBackdrop, 0, StatusBackdrop(kThemes[0], nullptr));
    // Backdrop slot i and field slot i share FieldPicture(i - 1), so each panel shows the field it
    // stands beside. Backdrop slot 0 was saved just above with no field behind it.
    for (int i = 1; i < 5; ++i) {
        const Image field = FieldPicture(i - 1);
        SavePicture(dir, kTableField, i, field);
        SavePicture(dir, kTableBackdrop, i, StatusBackdrop(kThemes[i], &field));
    }
    // One label per clear rule, saved to the slot matching the rule's value.
    for (int r = kClearAll; r <= kClearRuleLast; ++r)
        SavePicture(dir, kTableClear, r, ClearLabel(r));
    SavePicture(dir, kTableEffect, kEffectVeil, Veil());
    SavePicture(dir, kTableEffect, kEffectPause, Pause());
    SavePicture(dir, kTableEffect, kEffectClearFill, Seal(true, false));
    SavePicture(dir, kTableEffect, kEffectClearGlow, Seal(true, true));
    SavePicture(dir, kTableEffect, kEffectGameOver, Seal(false, false));
    SavePicture(dir, kTableEffect, kEffectClearBanner1,
                Banner("クリア条件達成！", "CLEAR CONDITION MET", C8(255, 170, 40)));
    SavePicture(dir, kTableEffect, kEffectClearBanner2,
                Banner("Enter で結果へ", "残りのブロックを壊すほど高得点  PRESS ENTER TO FINISH",
                       C8(70, 150, 255)));
    // The four damage rings go into consecutive effect slots starting at kEffectDamageRing.
    for (int k = 0; k < 4; ++k)
        SavePicture(dir, kTableEffect, kEffectDamageRing + k, DamageRing(k));
    for (int c = 0; c < 3; ++c)
        SavePicture(dir, kTableEffect, kEffectBombOrbit + c, DecorationPicture(c));
    SavePicture(dir, kTableEffect, kEffectStarField, PlayBackdrop());
    SavePicture(dir, kTableFeedback, kFeedbackSpark, SoftDot(12, pal::gold, 0.35));
    SavePicture(dir, kTableFeedback, kFeedbackBurst, Burst());
    SavePicture(dir, kTableFeedback, kFeedbackBlockFlash, BlockFlash());
    SavePicture(dir, kTableFeedback, kFeedbackTrail, Trail());
    SavePicture(dir, kTableFeedback, kFeedbackPop, ScorePop());
    SavePicture(dir, kTableFeedback, kFeedbackPaddleCatch, PaddleFlash(pal::cyan));
    SavePicture(dir, kTableFeedback, kFeedbackPaddleHurt, PaddleFlash(C8(255, 60, 70)));
    // The three intro pages go into consecutive effect slots starting at kEffectIntroPage.
    for (int p = 0; p < 3; ++p) SavePicture(dir, kTableEffect, kEffectIntroPage + p, IntroPage(p));
}
