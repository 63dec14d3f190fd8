// Fonts through fontconfig and FreeType.
// SPDX-License-Identifier: MIT
#include "text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The FreeType handle and two faces that every function below shares: faces[0] is the Japanese
// font and faces[1] the Latin one, and either stays null when its font was not found.
FT_Library library = nullptr;
FT_Face faces[2] = {nullptr, nullptr};

// Asks fontconfig for the best match to a pattern string, optionally requiring Japanese coverage,
// and returns the matched font file's path, or an empty string when parsing or matching fails.
std::string FindFont(const char* pattern, bool needJapanese) {
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!pat) return {};
    if (needJapanese) FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    // Substitution must run before FcFontMatch so that configured aliases and default properties
    // complete the pattern.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    std::string file;
    if (match) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return file;
}

// The lead byte sets the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three, anything else
// four; each following byte adds its low six bits. For 0xC3 0xA9: cp = 3, then (3 << 6) | 41 =
// 233.
std::vector<char32_t> Decode(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        char32_t cp;
        int n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c >> 5) == 6) {
            cp = c & 31;
            n = 2;
        } else if ((c >> 4) == 14) {
            cp = c & 15;
            n = 3;
        } else {
            cp = c & 7;
            n = 4;
        }
        // The i + k bound stops a truncated sequence at the end of the string.
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 63);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// Uses the requested face when it has a glyph for the code point, otherwise the Japanese face,
// then the Latin one; null only when no face opened.
FT_Face FaceFor(Face f, char32_t cp) {
    FT_Face face = faces[f == Face::Latin ? 1 : 0];
    if (face && FT_Get_Char_Index(face, cp)) return face;
    return faces[0] ? faces[0] : faces[1];
}

// left and top place the bitmap relative to the pen and the baseline, bits holds w by h coverage
// bytes row by row, and advance is in pixels.
struct Glyph {
    int left, top, w, h;
    std::vector<unsigned char> bits;
    double advance;
};

// Any failure returns the zero glyph, which draws nothing and does not move the pen.
Glyph LoadGlyph(Face f, char32_t cp, int size, double bold) {
    Glyph g{0, 0, 0, 0, {}, 0};
    FT_Face face = FaceFor(f, cp);
    if (!face) return g;
    FT_Set_Pixel_Sizes(face, 0, size);
    if (FT_Load_Char(face, cp, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING)) return g;
    FT_GlyphSlot slot = face->glyph;
    if (bold > 0 && slot->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_Embolden(&slot->outline, FT_Pos(bold * size * 64 / 24));
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) return g;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.w = int(slot->bitmap.width);
    g.h = int(slot->bitmap.rows);
    // Converts 26.6 units to pixels and adds the width from emboldening, so bold 0.6 at 48 px adds
    // 1.2 px.
    g.advance = slot->advance.x / 64.0 + bold * size / 24.0;
    g.bits.resize(size_t(g.w) * g.h);
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x)
            g.bits[size_t(y) * g.w + x] = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
    return g;
}

}  // namespace

bool InitFonts() {
    if (FT_Init_FreeType(&library)) return false;
    FcInit();
    std::string jp = FindFont("IPAPGothic", true);
    if (jp.empty()) jp = FindFont("IPAGothic", true);
    if (jp.empty()) jp = FindFont("ＭＳ ゴシック", true);
    std::string latin = FindFont("DejaVu Sans:bold", false);
    if (!jp.empty()) FT_New_Face(library, jp.c_str(), 0, &faces[0]);
    if (!latin.empty()) FT_New_Face(library, latin.c_str(), 0, &faces[1]);
    std::fprintf(stderr, "assetgen: fonts %s, %s\n", jp.c_str(), latin.c_str());
    // Succeeds when at least one face opened; a failed FT_New_Face leaves its slot null.
    return faces[0] || faces[1];
}

void DoneFonts() {
    for (auto& f : faces)
        if (f) FT_Done_Face(f);
    if (library) FT_Done_FreeType(library);
}

// Sums fractional advances and rounds up once: three advances of 7.4 give 22.2, so 23.
int TextWidth(const std::string& utf8, Face face, int size, double bold) {
    double x = 0;
    for (char32_t cp : Decode(utf8)) x += LoadGlyph(face, cp, size, bold).advance;
    return int(std::ceil(x));
}

Mask RenderText(const std::string& utf8, Face face, int size, double bold, int pad, int* baseline) {
    std::vector<Glyph> glyphs;
    std::vector<double> pen;
    double x = 0;
    // The first loop records pen positions and ink bounds, and the second draws. Starting maxX at
    // 1 keeps an empty string one pixel wide, and starting top and bottom at 0 keeps the baseline
    // inside the box.
    int top = 0, bottom = 0, minX = 0, maxX = 1;
    for (char32_t cp : Decode(utf8)) {
        Glyph g = LoadGlyph(face, cp, size, bold);
        pen.push_back(x);
        top = std::max(top, g.top);
        bottom = std::max(bottom, g.h - g.top);
        minX = std::min(minX, int(std::floor(x)) + g.left);
        maxX = std::max(maxX, int(std::floor(x)) + g.left + g.w);
        x += g.advance;
        glyphs.push_back(std::move(g));
    }
    // Extends the box to the final pen position, so trailing spaces count toward the width.
    maxX = std::max(maxX, int(std::ceil(x)));
    Mask m(maxX - minX + 2 * pad, top + bottom + 2 * pad);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        int ox = int(std::floor(pen[i])) + g.left - minX + pad, oy = top - g.top + pad;
        for (int y = 0; y < g.h; ++y)
            for (int xx = 0; xx < g.w; ++xx) {
                int tx = ox + xx, ty = oy + y;
                if (tx < 0 || ty < 0 || tx >= m.w || ty >= m.h) continue;
                // Overlapping glyphs add their coverage, clamped at 1.
                m.at(tx, ty) = std::min(1.f, m.at(tx, ty) + g.bits[size_t(y) * g.w + xx] / 255.f);
            }
    }
    if (baseline) *baseline = top + pad;
    return m;
}

void DrawText(Image& img, const std::string& utf8, double x, double y, const TextStyle& s,
              int align) {
    // The padding fits the widest effect: outline 3 and shadow 2 give max(3, 4, 0) + 2 = 6.
    int pad = int(std::ceil(std::max({s.outline, s.shadow * 2, s.glow * 2}))) + 2;
    int baseline = 0;
    Mask m = RenderText(utf8, s.face, s.size, s.bold, pad, &baseline);
    int inkW = m.w - 2 * pad;
    // Aligns on the ink width, excluding the padding.
    double left = align == 1 ? x - inkW / 2.0 : align == 2 ? x - inkW : x;
    // y names the middle of the capital height, so mixed scripts line up on centres.
    double capHalf = s.size * 0.36;
    int ox = int(std::lround(left)) - pad;
    // Puts the mask's baseline row at y + capHalf.
    int oy = int(std::lround(y + capHalf)) - baseline;
    // Layers go back to front: glow, shadow, outline, then fill.
    if (s.glow > 0) {
        Mask g = BlurMask(DilateMask(m, s.glow / 3), int(s.glow));
        PaintMask(img, g, ox, oy, Solid(s.glowColour), false, 1.6);
    }
    if (s.shadow > 0) {
        // With an outline, the shadow follows the outlined shape.
        Mask sh = BlurMask(s.outline > 0 ? DilateMask(m, s.outline) : m, int(s.shadow));
        PaintMask(img, sh, ox + s.shadowDx, oy + s.shadowDy, Solid(s.shadowColour));
    }
    if (s.outline > 0) PaintMask(img, DilateMask(m, s.outline), ox, oy, Solid(s.outlineColour));
    PaintMask(img, m, ox, oy, s.fill);
}

TextStyle Fit(const std::string& utf8, TextStyle s, int maxWidth) {
    while (s.size > 8 && TextWidth(utf8, s.face, s.size, s.bold) > maxWidth) --s.size;
    return s;
}
