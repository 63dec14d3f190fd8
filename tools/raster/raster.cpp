// Raster toolkit of the asset generator.
// SPDX-License-Identifier: MIT
#include "tools/raster/raster.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/assets.h"

// Each component is divided by 255, so C8(255, 128, 0) gives r = 1, g ≈ 0.502, b = 0 and alpha 1
// from the header's default.
Rgba C8(int r, int g, int b, int a) { return Rgba{r / 255.f, g / 255.f, b / 255.f, a / 255.f}; }

Rgba Mix(const Rgba& x, const Rgba& y, double t) {
    // Clamping t makes gradients hold their end colours past either end; alpha is interpolated
    // like the colour channels, so t = 0.25 from opaque black to transparent white gives 0.25 in
    // every channel and alpha 0.75.
    t = std::clamp(t, 0.0, 1.0);
    return Rgba{float(x.r + (y.r - x.r) * t), float(x.g + (y.g - x.g) * t),
                float(x.b + (y.b - x.b) * t), float(x.a + (y.a - x.a) * t)};
}

// Only alpha is replaced; r, g and b are not scaled, which matches the straight-alpha Image
// format.
Rgba WithAlpha(Rgba c, double a) {
    c.a = float(a);
    return c;
}

Rgba Hsv(double h, double s, double v, double a) {
    // The double fmod wraps negative hues too: -30 becomes 330, then 5.5 after dividing by 60, so
    // sector i is 5 and f is 0.5.
    h = std::fmod(std::fmod(h, 360.0) + 360.0, 360.0) / 60.0;
    int i = int(h);
    double f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r, g, b;
    // Each 60-degree sector picks which channel takes v, p, q or t; default serves sector 5.
    switch (i) {
        case 0:
            r = v;
            g = t;
            b = p;
            break;
        case 1:
            r = q;
            g = v;
            b = p;
            break;
        case 2:
            r = p;
            g = v;
            b = t;
            break;
        case 3:
            r = p;
            g = q;
            b = v;
            break;
        case 4:
            r = t;
            g = p;
            b = v;
            break;
        default:
            r = v;
            g = p;
            b = q;
            break;
    }
    return Rgba{float(r), float(g), float(b), float(a)};
}

// Pixels are row-major with width * height entries, matching the y * w + x index used by at().
Image::Image(int width, int height, Rgba fill)
    : w(width), h(height), px(size_t(width) * height, fill) {}

Paint Solid(Rgba c) {
    // The position is ignored, so every sample returns c.
    return [c](double, double) { return c; };
}

Paint Linear(double x0, double y0, Rgba a, double x1, double y1, Rgba b) {
    double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    // When both points coincide dx and dy are 0, so the dot product is 0 everywhere and every
    // point gets colour a instead of dividing by zero.
    if (len2 <= 0) len2 = 1;
    // t is the projection of (x, y) onto the gradient axis: 0 at (x0, y0) and 1 at (x1, y1),
    // clamped by Mix beyond them.
    return [=](double x, double y) { return Mix(a, b, ((x - x0) * dx + (y - y0) * dy) / len2); };
}

Paint Radial(double cx, double cy, double r, Rgba inner, Rgba outer) {
    // t is the distance from the centre divided by r, so inner holds at the centre and outer from
    // radius r outward.
    return [=](double x, double y) { return Mix(inner, outer, std::hypot(x - cx, y - cy) / r); };
}

void BlendOver(Rgba& d, const Rgba& s, double k) {
    // The coverage k scales the source alpha, so an uncovered pixel or a transparent source leaves
    // d untouched.
    double sa = s.a * k;
    if (sa <= 0) return;
    double da = d.a;
    // Colours are combined premultiplied and divided by the new alpha to return to straight alpha.
    // Example: opaque red under white at alpha 0.5 gives oa = 1, r = 1 and g = b = 0.5, a pink.
    double oa = sa + da * (1 - sa);
    if (oa <= 0) {
        d = Rgba{0, 0, 0, 0};
        return;
    }
    d.r = float((s.r * sa + d.r * da * (1 - sa)) / oa);
    d.g = float((s.g * sa + d.g * da * (1 - sa)) / oa);
    d.b = float((s.b * sa + d.b * da * (1 - sa)) / oa);
    d.a = float(oa);
}

void BlendAdd(Rgba& d, const Rgba& s, double k) {
    // Colours are summed premultiplied and alpha is capped at 1, so mid-grey (0.5, 0.5, 0.5, 1)
    // plus white at k = 0.5 gives na = 1 and r = g = b = min(1, 1.0) = 1.
    double sa = s.a * k;
    if (sa <= 0) return;
    // Adding light onto a transparent pixel makes it as opaque as the light is strong.
    double da = d.a;
    double na = std::min(1.0, da + sa);
    if (na <= 0) return;
    double r = d.r * da + s.r * sa, g = d.g * da + s.g * sa, b = d.b * da + s.b * sa;
    d.r = float(std::min(1.0, r / na));
    d.g = float(std::min(1.0, g / na));
    d.b = float(std::min(1.0, b / na));
    d.a = float(na);
}

void FillSdf(Image& img, int x0, int y0, int x1, int y1, const Sdf& sdf, const Paint& paint,
             bool additive) {
    // The box is clipped to the image first, so callers may pass boxes that run off any edge.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, img.w);
    y1 = std::min(y1, img.h);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            double px = x + 0.5, py = y + 0.5;
            // Coverage is 0.5 minus the distance at the pixel centre. Distance -0.5 or less gives
            // full coverage, 0 on the edge gives 0.5, and +0.5 or more skips the pixel, so the
            // paint is sampled only where something is drawn.
            double k = std::clamp(0.5 - sdf(px, py), 0.0, 1.0);
            if (k <= 0) continue;
            Rgba c = paint(px, py);
            if (additive)
                BlendAdd(img.at(x, y), c, k);
            else
                BlendOver(img.at(x, y), c, k);
        }
}

void FillSdfMask(Mask& m, int x0, int y0, int x1, int y1, const Sdf& sdf) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, m.w);
    y1 = std::min(y1, m.h);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            double k = std::clamp(0.5 - sdf(x + 0.5, y + 0.5), 0.0, 1.0);
            // Taking the maximum makes overlapping shapes a union rather than a sum, so drawing
            // the same shape twice leaves the mask unchanged.
            m.at(x, y) = std::max(m.at(x, y), float(k));
        }
}

double SdCircle(double x, double y, double cx, double cy, double r) {
    return std::hypot(x - cx, y - cy) - r;
}

double SdRoundRect(double x, double y, double x0, double y0, double x1, double y1, double r) {
    // The box is shrunk by r to an inner box, and the distance to that box minus r rounds the
    // corners. Example: box 0..10 with r = 2 at (5, 5) gives qx = qy = -3, so the result is -3 - 2
    // = -5, five pixels inside the edge.
    double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    double hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
    double qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0) - r;
}

double SdSegment(double x, double y, double ax, double ay, double bx, double by) {
    double pax = x - ax, pay = y - ay, bax = bx - ax, bay = by - ay;
    double l2 = bax * bax + bay * bay;
    // Clamping t to [0, 1] makes the ends round. A zero-length segment measures the distance to a.
    // The result is never negative.
    double t = l2 > 0 ? std::clamp((pax * bax + pay * bay) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(pax - bax * t, pay - bay * t);
}

double SdPolygon(double x, double y, const std::vector<double>& v) {
    size_t n = v.size() / 2;
    double d = 1e18;
    bool inside = false;
    // j trails i, so the first pass pairs the last vertex with the first and closes the polygon. d
    // is the distance to the nearest edge. The sign comes from an even-odd crossing test on a ray
    // running right from the point. The division is evaluated only for edges that straddle y,
    // where yi differs from yj.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        double xi = v[2 * i], yi = v[2 * i + 1], xj = v[2 * j], yj = v[2 * j + 1];
        d = std::min(d, SdSegment(x, y, xj, yj, xi, yi));
        if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi)) inside = !inside;
    }
    return inside ? -d : d;
}

std::vector<double> StarPoints(double cx, double cy, double outer, double inner, int tips,
                               double rotDeg) {
    std::vector<double> p;
    // 2 * tips vertices alternate outer and inner radii 180/tips degrees apart, and the -90 offset
    // puts the first outer tip above the centre. Five tips give ten points 36 degrees apart.
    for (int i = 0; i < tips * 2; ++i) {
        double a = (rotDeg - 90 + i * 180.0 / tips) * M_PI / 180;
        double r = (i % 2) ? inner : outer;
        p.push_back(cx + std::cos(a) * r);
        p.push_back(cy + std::sin(a) * r);
    }
    return p;
}

std::vector<double> RegularPoints(double cx, double cy, double r, int n, double rotDeg) {
    std::vector<double> p;
    for (int i = 0; i < n; ++i) {
        // The output is flat x, y pairs with n vertices 360/n degrees apart, the first above the
        // centre when rotDeg is 0.
        double a = (rotDeg - 90 + i * 360.0 / n) * M_PI / 180;
        p.push_back(cx + std::cos(a) * r);
        p.push_back(cy + std::sin(a) * r);
    }
    return p;
}

// The +1 on the far edges accounts for FillSdf's exclusive end. Example: xs from 3.2 to 7.6 with
// pad 2 give x0 = 1 and x1 = ceil(9.6) + 1 = 11.
static void Bounds(const std::vector<double>& pts, double pad, int* x0, int* y0, int* x1, int* y1) {
    double a = 1e18, b = 1e18, c = -1e18, d = -1e18;
    for (size_t i = 0; i + 1 < pts.size(); i += 2) {
        a = std::min(a, pts[i]);
        c = std::max(c, pts[i]);
        b = std::min(b, pts[i + 1]);
        d = std::max(d, pts[i + 1]);
    }
    *x0 = int(std::floor(a - pad));
    *y0 = int(std::floor(b - pad));
    *x1 = int(std::ceil(c + pad)) + 1;
    *y1 = int(std::ceil(d + pad)) + 1;
}

void FillCircle(Image& img, double cx, double cy, double r, const Paint& p, bool add) {
    // The box reaches 2 pixels past the radius on the low side and 3 on the high side, so the
    // anti-aliased fringe survives int() truncation.
    FillSdf(
        img, int(cx - r - 2), int(cy - r - 2), int(cx + r + 3), int(cy + r + 3),
        [=](double x, double y) { return SdCircle(x, y, cx, cy, r); }, p, add);
}

void Ring(Image& img, double cx, double cy, double r, double width, const Paint& p, bool add) {
    // |distance to circle| minus width/2 is a band of the given width centred on radius r; padding
    // by a full width covers its outer edge at r + width/2.
    double o = r + width;
    FillSdf(
        img, int(cx - o - 2), int(cy - o - 2), int(cx + o + 3), int(cy + o + 3),
        [=](double x, double y) { return std::fabs(SdCircle(x, y, cx, cy, r)) - width / 2; }, p,
        add);
}

void FillRoundRect(Image& img, double x0, double y0, double x1, double y1, double r,
                   const Paint& p) {
    // No additive flag is passed, so this always composites source-over.
    FillSdf(
        img, int(x0) - 2, int(y0) - 2, int(x1) + 3, int(y1) + 3,
        [=](double x, double y) { return SdRoundRect(x, y, x0, y0, x1, y1, r); }, p);
}

void StrokeRoundRect(Image& img, double x0, double y0, double x1, double y1, double r, double width,
                     const Paint& p) {
    // The stroke is a band of the given width centred on the rectangle's outline, half inside and
    // half outside.
    FillSdf(
        img, int(x0 - width) - 2, int(y0 - width) - 2, int(x1 + width) + 3, int(y1 + width) + 3,
        [=](double x, double y) {
            return std::fabs(SdRoundRect(x, y, x0, y0, x1, y1, r)) - width / 2;
        },
        p);
}

// The edges are hard: whole pixels at coverage 1, source-over, with the paint sampled at pixel
// centres.
void FillRect(Image& img, int x0, int y0, int x1, int y1, const Paint& p) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, img.w);
    y1 = std::min(y1, img.h);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) BlendOver(img.at(x, y), p(x + 0.5, y + 0.5), 1.0);
}

void Line(Image& img, double ax, double ay, double bx, double by, double width, const Paint& p,
          bool add) {
    // Subtracting half the width from the segment distance gives a capsule with round caps.
    double w = width / 2;
    FillSdf(
        img, int(std::min(ax, bx) - w - 2), int(std::min(ay, by) - w - 2),
        int(std::max(ax, bx) + w + 3), int(std::max(ay, by) + w + 3),
        [=](double x, double y) { return SdSegment(x, y, ax, ay, bx, by) - w; }, p, add);
}

void FillPolygon(Image& img, const std::vector<double>& pts, const Paint& p, bool add) {
    int x0, y0, x1, y1;
    // The lambda refers to pts only while FillSdf runs.
    Bounds(pts, 2, &x0, &y0, &x1, &y1);
    FillSdf(
        img, x0, y0, x1, y1, [&](double x, double y) { return SdPolygon(x, y, pts); }, p, add);
}

void StrokePolygon(Image& img, const std::vector<double>& pts, double width, const Paint& p) {
    int x0, y0, x1, y1;
    // The stroke follows every edge, including the closing one from the last point back to the
    // first.
    Bounds(pts, width + 2, &x0, &y0, &x1, &y1);
    FillSdf(
        img, x0, y0, x1, y1,
        [&](double x, double y) { return std::fabs(SdPolygon(x, y, pts)) - width / 2; }, p);
}

// A moving average of 2r + 1 samples along each row or column, kept as a running sum so the cost
// per line does not grow with r. Samples outside count as 0, so values fade near the borders. With
// r = 1, out[i] = (line[i-1] + line[i] + line[i+1]) / 3.
static void BoxPass(std::vector<float>& v, int w, int h, int r, bool horizontal) {
    std::vector<float> out(v.size());
    int n = horizontal ? w : h, lines = horizontal ? h : w;
    std::vector<double> line(n);
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < n; ++i)
            line[i] = horizontal ? v[size_t(l) * w + i] : v[size_t(i) * w + l];
        double sum = 0;
        for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < n) ? line[i] : 0;
        for (int i = 0; i < n; ++i) {
            float val = float(sum / (2 * r + 1));
            if (horizontal)
                out[size_t(l) * w + i] = val;
            else
                out[size_t(i) * w + l] = val;
            // After writing position i the window slides: line[i+r+1] enters and line[i-r] leaves.
            int add = i + r + 1, sub = i - r;
            sum += (add < n ? line[add] : 0) - (sub >= 0 ? line[sub] : 0);
        }
    }
    v.swap(out);
}

Mask BlurMask(const Mask& m, int radius) {
    Mask out = m;
    if (radius <= 0) return out;
    // A radius of 0 or less returns an unchanged copy. Otherwise each box is about radius wide:
    // radius 5 gives r = 2 and 5-sample boxes, applied three times in each direction.
    int r = std::max(1, radius / 2);
    for (int k = 0; k < 3; ++k) {
        BoxPass(out.v, out.w, out.h, r, true);
        BoxPass(out.v, out.w, out.h, r, false);
    }
    return out;
}

Mask DilateMask(const Mask& m, double radius) {
    Mask out(m.w, m.h);
    int r = int(std::ceil(radius));
    std::vector<std::pair<int, int>> offs;
    std::vector<float> weight;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            double d = std::hypot(dx, dy);
            // Offsets within radius + 0.5 form a disc whose weight falls from 1 to 0 across its
            // outer pixel. With radius 2, offset (2, 1) at distance ≈ 2.236 weighs ≈ 0.264, and
            // (2, 2) is excluded.
            if (d <= radius + 0.5) {
                offs.push_back({dx, dy});
                weight.push_back(float(std::clamp(radius + 0.5 - d, 0.0, 1.0)));
            }
        }
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            float best = 0;
            // The scan stops once best reaches 1; get() returns 0 off the mask, so borders add
            // nothing.
            for (size_t i = 0; i < offs.size() && best < 1; ++i)
                best = std::max(best, m.get(x + offs[i].first, y + offs[i].second) * weight[i]);
            out.at(x, y) = best;
        }
    return out;
}

Mask AlphaOf(const Image& img) {
    Mask m(img.w, img.h);
    // This relies on Mask and Image sharing the same row-major layout and size.
    for (size_t i = 0; i < img.px.size(); ++i) m.v[i] = img.px[i].a;
    return m;
}

void PaintMask(Image& img, const Mask& m, int ox, int oy, const Paint& p, bool additive,
               double strength) {
    for (int y = 0; y < m.h; ++y) {
        int ty = y + oy;
        if (ty < 0 || ty >= img.h) continue;
        for (int x = 0; x < m.w; ++x) {
            int tx = x + ox;
            if (tx < 0 || tx >= img.w) continue;
            // Strength scales the coverage, then it is capped at 1, so strength 2 lifts 0.4 to 0.8
            // but saturates anything from 0.5 upward.
            double k = m.at(x, y) * strength;
            if (k <= 0) continue;
            Rgba c = p(tx + 0.5, ty + 0.5);
            if (additive)
                BlendAdd(img.at(tx, ty), c, std::min(k, 1.0));
            else
                BlendOver(img.at(tx, ty), c, std::min(k, 1.0));
        }
    }
}

// Both images are aligned at (0, 0) and the glow is painted straight onto dst, so for the glow to
// sit beneath a shape it must be drawn before that shape.
void Glow(Image& dst, const Image& src, int radius, Rgba colour, double strength, bool additive) {
    Mask m = BlurMask(AlphaOf(src), radius);
    PaintMask(dst, m, 0, 0, Solid(colour), additive, strength);
}

static Rgba Sample(const Image& s, double x, double y) {
    // Pixel centres sit at +0.5, so removing 0.5 aligns the four bilinear taps. Example: x = 1.0
    // becomes 0.5, taking half of column 0 and half of column 1.
    x -= 0.5;
    y -= 0.5;
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    double fx = x - x0, fy = y - y0;
    Rgba acc{0, 0, 0, 0};
    double wsum = 0;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            int xx = x0 + i, yy = y0 + j;
            double w = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
            // Taps outside the source add nothing, so edges fade to transparent.
            if (xx < 0 || yy < 0 || xx >= s.w || yy >= s.h) {
                wsum += w;
                continue;
            }
            const Rgba& c = s.at(xx, yy);
            // Colours are weighted by their alpha, so transparent neighbours do not tint the
            // result; they are divided back out below.
            acc.r += float(c.r * c.a * w);
            acc.g += float(c.g * c.a * w);
            acc.b += float(c.b * c.a * w);
            acc.a += float(c.a * w);
            wsum += w;
        }
    // Below this alpha the colour stays premultiplied rather than dividing by almost nothing.
    if (acc.a > 1e-6) {
        acc.r /= acc.a;
        acc.g /= acc.a;
        acc.b /= acc.a;
    }
    return acc;
}

void Blit(Image& dst, const Image& src, double ox, double oy, double scale, double opacity,
          bool additive) {
    int x0 = int(std::floor(ox)), y0 = int(std::floor(oy));
    // The span covers the scaled source: ox = 2.5, scale 2 and width 3 give columns 2 up to 9.
    int x1 = int(std::ceil(ox + src.w * scale)), y1 = int(std::ceil(oy + src.h * scale));
    for (int y = std::max(0, y0); y < std::min(dst.h, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(dst.w, x1); ++x) {
            Rgba c;
            // With scale 1 and integer offsets, pixels are copied directly without filtering;
            // otherwise each destination centre is mapped back through (x + 0.5 - ox) / scale.
            // Opacity acts as the coverage.
            if (scale == 1.0 && ox == x0 && oy == y0)
                c = src.at(x - x0, y - y0);
            else
                c = Sample(src, (x + 0.5 - ox) / scale, (y + 0.5 - oy) / scale);
            if (additive)
                BlendAdd(dst.at(x, y), c, opacity);
            else
                BlendOver(dst.at(x, y), c, opacity);
        }
}

Image Crop(const Image& src, int x, int y, int w, int h) {
    Image out(w, h);
    // Areas of the window outside src stay at the transparent default fill; x and y may be
    // negative.
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (x + i >= 0 && y + j >= 0 && x + i < src.w && y + j < src.h)
                out.at(i, j) = src.at(x + i, y + j);
    return out;
}

double Hash2(int x, int y, uint32_t seed) {
    // Unsigned arithmetic wraps, so any inputs are defined, and the same inputs always give the
    // same value. The low 24 bits are scaled to 0..1 inclusive.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffffff) / double(0xffffff);
}

double ValueNoise(double x, double y, uint32_t seed) {
    int xi = int(std::floor(x)), yi = int(std::floor(y));
    double fx = x - xi, fy = y - yi;
    // The smoothstep 3f² - 2f³ eases the fractions, so the noise is continuous with flat slopes at
    // lattice points; f = 0.5 stays 0.5.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    double a = Hash2(xi, yi, seed), b = Hash2(xi + 1, yi, seed);
    double c = Hash2(xi, yi + 1, seed), d = Hash2(xi + 1, yi + 1, seed);
    // This is the lerp between the lerps of the upper and lower corner pairs; at integer points it
    // equals Hash2.
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

double Fbm(double x, double y, uint32_t seed, int octaves) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        // Each octave uses its own seed, doubles its frequency by 2.03 and halves its amplitude.
        // Dividing by norm keeps the result within 0..1: three octaves give norm 0.875.
        sum += amp * ValueNoise(x, y, seed + i * 17);
        norm += amp;
        x *= 2.03;
        y *= 2.03;
        amp *= 0.5;
    }
    return sum / norm;
}

bool EncodePng(const Image& img, std::vector<unsigned char>* out) {
    out->clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A libpng error long-jumps back here, both structs are freed and false is returned; *out may
    // then hold part of a stream.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(
        png, out,
        [](png_structp p, png_bytep data, png_size_t size) {
            auto* bytes = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + size);
        },
        nullptr);
    // Compression and filters are fixed rather than left to libpng's defaults.
    png_set_compression_level(png, 6);
    png_set_filter(png, 0, PNG_FILTER_SUB | PNG_FILTER_UP);
    png_set_IHDR(png, info, img.w, img.h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(size_t(img.w) * 4);
    // Each value is clamped and rounded: 0.5 gives lround(127.5) = 128.
    auto q = [](float v) { return (unsigned char)std::lround(std::clamp(v, 0.f, 1.f) * 255.f); };
    for (int y = 0; y < img.h; ++y) {
        for (int x = 0; x < img.w; ++x) {
            const Rgba& c = img.at(x, y);
            unsigned char* o = &row[size_t(x) * 4];
            o[3] = q(c.a);
            // Fully transparent pixels are written as colour zero, so hidden colour values do not
            // reach the file.
            if (o[3] == 0) {
                o[0] = o[1] = o[2] = 0;
                continue;
            }
            o[0] = q(c.r);
            o[1] = q(c.g);
            o[2] = q(c.b);
            // This applies to any pixel whose rounded alpha is nonzero, not only opaque ones.
            if (o[0] == kColourKey.red && o[1] == kColourKey.green && o[2] == kColourKey.blue)
                o[2] = (unsigned char)(kColourKey.blue + 1);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WritePng(const std::string& path, const Image& img) {
    std::vector<unsigned char> bytes;
    // Encoding happens in memory first, so no file is created when encoding fails.
    if (!EncodePng(img, &bytes)) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is checked because buffered write errors can surface only when the file is closed.
    return std::fclose(f) == 0 && written;
}
