// Small raster toolkit of the asset generator and of miltvan-tool's stage pictures: float RGBA
// canvases, anti-aliased shapes, blur, compositing and a deterministic PNG encoder.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

// Colour from 0..255 components.
Rgba C8(int r, int g, int b, int a = 255);
Rgba Mix(const Rgba& x, const Rgba& y, double t);
Rgba WithAlpha(Rgba c, double a);
// Hue 0..360, saturation and value 0..1.
Rgba Hsv(double h, double s, double v, double a = 1);

// Straight (not premultiplied) alpha, components 0..1.
struct Image {
    int w = 0, h = 0;
    std::vector<Rgba> px;
    Image() = default;
    Image(int width, int height, Rgba fill = Rgba{0, 0, 0, 0});
    Rgba& at(int x, int y) { return px[size_t(y) * w + x]; }
    const Rgba& at(int x, int y) const { return px[size_t(y) * w + x]; }
};

// Single-channel coverage mask.
struct Mask {
    int w = 0, h = 0;
    std::vector<float> v;
    Mask() = default;
    Mask(int width, int height) : w(width), h(height), v(size_t(width) * height, 0.f) {}
    float& at(int x, int y) { return v[size_t(y) * w + x]; }
    float at(int x, int y) const { return v[size_t(y) * w + x]; }
    float get(int x, int y) const {
        return (x < 0 || y < 0 || x >= w || y >= h) ? 0.f : v[size_t(y) * w + x];
    }
};

using Paint = std::function<Rgba(double x, double y)>;
Paint Solid(Rgba c);
// Linear gradient from point (x0, y0) with colour a to (x1, y1) with colour b.
Paint Linear(double x0, double y0, Rgba a, double x1, double y1, Rgba b);
Paint Radial(double cx, double cy, double r, Rgba inner, Rgba outer);

// Source-over one colour at coverage k onto a pixel.
void BlendOver(Rgba& dst, const Rgba& src, double k);
void BlendAdd(Rgba& dst, const Rgba& src, double k);

// A signed distance (negative inside) of a shape, in pixels.
using Sdf = std::function<double(double x, double y)>;
// Fills the shape within the box [x0, x1) x [y0, y1), anti-aliased over one pixel.
void FillSdf(Image& img, int x0, int y0, int x1, int y1, const Sdf& sdf, const Paint& paint,
             bool additive = false);
void FillSdfMask(Mask& m, int x0, int y0, int x1, int y1, const Sdf& sdf);

double SdCircle(double x, double y, double cx, double cy, double r);
double SdRoundRect(double x, double y, double x0, double y0, double x1, double y1, double r);
double SdSegment(double x, double y, double ax, double ay, double bx, double by);
// Polygon given as x, y pairs (any winding, simple polygon).
double SdPolygon(double x, double y, const std::vector<double>& pts);
std::vector<double> StarPoints(double cx, double cy, double outer, double inner, int tips,
                               double rotDeg);
std::vector<double> RegularPoints(double cx, double cy, double r, int n, double rotDeg);

void FillCircle(Image& img, double cx, double cy, double r, const Paint& p, bool add = false);
void Ring(Image& img, double cx, double cy, double r, double width, const Paint& p,
          bool add = false);
void FillRoundRect(Image& img, double x0, double y0, double x1, double y1, double r,
                   const Paint& p);
void StrokeRoundRect(Image& img, double x0, double y0, double x1, double y1, double r, double width,
                     const Paint& p);
void FillRect(Image& img, int x0, int y0, int x1, int y1, const Paint& p);
void Line(Image& img, double ax, double ay, double bx, double by, double width, const Paint& p,
          bool add = false);
void FillPolygon(Image& img, const std::vector<double>& pts, const Paint& p, bool add = false);
void StrokePolygon(Image& img, const std::vector<double>& pts, double width, const Paint& p);

// Mask operations.
Mask BlurMask(const Mask& m, int radius);       // three box passes ~ gaussian
Mask DilateMask(const Mask& m, double radius);  // round max filter
Mask AlphaOf(const Image& img);
// Paints a mask onto the image at (ox, oy).
void PaintMask(Image& img, const Mask& m, int ox, int oy, const Paint& p, bool additive = false,
               double strength = 1.0);
// A soft glow: the blurred alpha of `src` painted in `colour` under or over `dst`.
void Glow(Image& dst, const Image& src, int radius, Rgba colour, double strength, bool additive);

// Draws src onto dst with its top-left at (ox, oy), optionally scaled (bilinear).
void Blit(Image& dst, const Image& src, double ox, double oy, double scale = 1.0,
          double opacity = 1.0, bool additive = false);
Image Crop(const Image& src, int x, int y, int w, int h);

// Deterministic integer noise in 0..1.
double Hash2(int x, int y, uint32_t seed);
double ValueNoise(double x, double y, uint32_t seed);
double Fbm(double x, double y, uint32_t seed, int octaves);

// Encodes an 8-bit RGBA PNG. Opaque pixels that happen to be the game's colour key are nudged
// one step so they stay visible.
bool EncodePng(const Image& img, std::vector<unsigned char>* png);
// EncodePng into a file (a plain write: the generator's outputs are made whole by the build,
// which runs it again after a failure). False on an I/O error.
bool WritePng(const std::string& path, const Image& img);
