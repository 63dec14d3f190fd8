// SDL backend: pictures, blend modes, rectangles and text.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/kit.h"
#include "kit/sdl/sdl_kit.h"

namespace sdlkit {
namespace {

// One loaded picture file; the cells cut from it share its texture.
struct Sheet {
    SDL_Texture* texture = nullptr;
    int refs = 0;
    float w = 1, h = 1;             // texture size, for texture coordinates
    bool opaque = false;            // no clear pixel at all: may be copied without blending
    SDL_Surface* pixels = nullptr;  // kept for small pictures that the kit turns itself
};

constexpr int kMaxTurnedSideAtLoad = 128;

struct Image {
    int sheet = -1;  // -1: free slot
    SDL_Rect src{};
};

std::vector<Sheet> sheets;
std::vector<Image> images;  // handle h lives at images[h - 1]

const Image* ImageOf(int handle) {
    if (handle <= 0 || size_t(handle) > images.size()) return nullptr;
    const Image& im = images[size_t(handle) - 1];
    if (im.sheet < 0 || !sheets[size_t(im.sheet)].texture) return nullptr;
    return &im;
}

// Handles are never reused, so a freed handle stays dead for the rest of the run.
int NewImage(int sheet, const SDL_Rect& src) {
    images.push_back(Image{sheet, src});
    return int(images.size());
}

int NewSheet(SDL_Texture* texture, bool opaque) {
    int w = 1, h = 1;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    const Sheet sheet{texture, 0, float(w), float(h), opaque};
    for (size_t i = 0; i < sheets.size(); ++i)
        if (!sheets[i].texture) {
            sheets[i] = sheet;
            return int(i);
        }
    sheets.push_back(sheet);
    return int(sheets.size()) - 1;
}

// The software renderer turns small pictures itself and needs their pixels for that; the
// surface is kept, or freed here when it is not needed.
void KeepSmallPixels(int sheet, SDL_Surface* s, int cellW, int cellH) {
    if (C().softwareRenderer && cellW <= kMaxTurnedSideAtLoad && cellH <= kMaxTurnedSideAtLoad)
        sheets[size_t(sheet)].pixels = s;
    else
        SDL_FreeSurface(s);
}

void ReleaseSheet(int sheet) {
    Sheet& s = sheets[size_t(sheet)];
    if (--s.refs > 0) return;
    if (s.texture) SDL_DestroyTexture(s.texture);
    if (s.pixels) SDL_FreeSurface(s.pixels);
    s = Sheet{};
}

// Gives every fully clear pixel that touches a visible one that neighbour's colour, so that
// smooth scaling and rotation do not pull the key colour into a picture's edge.
void BleedIntoClearPixels(Uint32* px, int w, int h, int pitch) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Uint32& p = px[size_t(y) * size_t(pitch) + size_t(x)];
            if (p >> 24) continue;
            const int nx[4] = {x - 1, x + 1, x, x};
            const int ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
                const Uint32 q = px[size_t(ny[k]) * size_t(pitch) + size_t(nx[k])];
                if (!(q >> 24)) continue;
                p = q & 0x00FFFFFFu;
                break;
            }
        }
}

// Decodes a picture through the file layer into ARGB (the layout the renderers blit fastest)
// with the colour key turned into alpha 0. `opaque` tells whether every pixel is fully opaque.
SDL_Surface* LoadPictureSurface(const char* path, bool* opaque) {
    std::vector<unsigned char> bytes;
    if (!path || !ReadAssetFile(path, &bytes) || bytes.empty()) return nullptr;
    if (bytes.size() > size_t(INT32_MAX)) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw) return nullptr;
    SDL_Surface* raw = IMG_Load_RW(rw, 1);
    if (!raw) return nullptr;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!s) return nullptr;
    if (SDL_LockSurface(s) != 0) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    auto* px = static_cast<Uint32*>(s->pixels);
    const int pitch = s->pitch / 4;
    const Config& cfg = C().config;
    const Uint32 key = cfg.keyR < 0
                           ? 0xFFFFFFFFu
                           : (Uint32(cfg.keyR) << 16) | (Uint32(cfg.keyG) << 8) | Uint32(cfg.keyB);
    bool allOpaque = true;
    for (int y = 0; y < s->h; ++y) {
        Uint32* row = px + size_t(y) * size_t(pitch);
        for (int x = 0; x < s->w; ++x) {
            if ((row[x] & 0x00FFFFFFu) == key) row[x] &= 0x00FFFFFFu;
            if ((row[x] >> 24) != 0xFF) allOpaque = false;
        }
    }
    if (!allOpaque) BleedIntoClearPixels(px, s->w, s->h, pitch);
    SDL_UnlockSurface(s);
    *opaque = allOpaque;
    return s;
}

SDL_Texture* TextureOf(SDL_Surface* s) {
    if (!C().renderer) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(C().renderer, s);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

// Prepares a texture for one draw: blend mode from the kit state, or a plain copy when the
// picture is drawn without transparency or has no clear pixel (the cheapest blit there is).
void Prepare(const Sheet& sheet, int transparent) {
    SDL_Texture* t = sheet.texture;
    Uint8 alpha = 255;
    SDL_BlendMode mode = CurrentBlend(&alpha);
    if ((!transparent || sheet.opaque) && C().blendMode == 0) mode = SDL_BLENDMODE_NONE;
    SDL_SetTextureBlendMode(t, mode);
    SDL_SetTextureAlphaMod(t, alpha);
}

// ---- turned copies of small pictures (software renderer) ----
//
// SDL's software renderer draws a blended textured triangle through a temporary surface of its
// own, which costs tens of microseconds a call: far too much for thousands of bullets. Small
// pictures are therefore turned by the kit into cached textures, one per 1/256 of a turn (and
// scale and mirror), and drawn as plain blits. GPU renderers draw triangles directly.
constexpr int kTurnSteps = 256;
constexpr int kMaxTurnedSide = 128;  // pictures up to this size (after scaling) are cached
constexpr size_t kMaxTurned = 8192;  // cached copies; the cache starts over beyond this

struct Turned {
    SDL_Texture* texture = nullptr;
    float x = 0, y = 0;  // top-left corner relative to the centre
    int w = 0, h = 0;
};
std::unordered_map<uint64_t, Turned> turned;

void ClearTurned() {
    for (auto& t : turned)
        if (t.second.texture) SDL_DestroyTexture(t.second.texture);
    turned.clear();
}

// Bilinear sample of a straight-alpha ARGB picture, weighted by alpha so that clear pixels
// lend no colour to the edge.
Uint32 Sample(const SDL_Surface* s, const SDL_Rect& r, double x, double y) {
    const double fx = x - 0.5, fy = y - 0.5;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const double ax = fx - x0, ay = fy - y0;
    double a = 0, rr = 0, g = 0, b = 0;
    for (int k = 0; k < 4; ++k) {
        const int px = x0 + (k & 1), py = y0 + (k >> 1);
        if (px < 0 || py < 0 || px >= r.w || py >= r.h) continue;
        const double w = ((k & 1) ? ax : 1 - ax) * ((k >> 1) ? ay : 1 - ay);
        const Uint32 p = static_cast<const Uint32*>(
            s->pixels)[size_t(r.y + py) * size_t(s->pitch / 4) + size_t(r.x + px)];
        const double pa = (p >> 24) * w;
        a += pa;
        rr += ((p >> 16) & 255) * pa;
        g += ((p >> 8) & 255) * pa;
        b += (p & 255) * pa;
    }
    if (a <= 0.5) return 0;
    return (Uint32(a + 0.5) << 24) | (Uint32(rr / a + 0.5) << 16) | (Uint32(g / a + 0.5) << 8) |
           Uint32(b / a + 0.5);
}

const Turned* TurnedCopy(int image, const Sheet& sheet, const SDL_Rect& src, int step, int scaleQ,
                         int mirror) {
    const uint64_t key = (uint64_t(uint32_t(image)) << 32) | (uint64_t(scaleQ) << 9) |
                         (uint64_t(step) << 1) | uint64_t(mirror ? 1 : 0);
    auto it = turned.find(key);
    if (it != turned.end()) return &it->second;
    if (turned.size() >= kMaxTurned) ClearTurned();
    const double angle = step * (2 * M_PI / kTurnSteps), scale = scaleQ / 256.0;
    const double c = std::cos(angle), s = std::sin(angle);
    const double sw = src.w * scale, sh = src.h * scale;
    const int w = int(std::ceil(std::fabs(sw * c) + std::fabs(sh * s))) + 2;
    const int h = int(std::ceil(std::fabs(sw * s) + std::fabs(sh * c))) + 2;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    auto* px = static_cast<Uint32*>(out->pixels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Back from the turned picture into the source: rotate by -angle, then unscale.
            const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
            double sx = (dx * c + dy * s) / scale + src.w / 2.0;
            const double sy = (-dx * s + dy * c) / scale + src.h / 2.0;
            if (mirror) sx = src.w - sx;
            px[size_t(y) * size_t(out->pitch / 4) + size_t(x)] = Sample(sheet.pixels, src, sx, sy);
        }
    // Only the visible part is kept: a round bullet turned by 45 degrees would otherwise blend
    // twice as many clear pixels as it shows.
    int minX = w, minY = h, maxX = -1, maxY = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (px[size_t(y) * size_t(out->pitch / 4) + size_t(x)] >> 24) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    Turned t;
    if (maxX < 0) {
        minX = minY = 0;
        maxX = maxY = 0;
    }
    SDL_Rect visible{minX, minY, maxX - minX + 1, maxY - minY + 1};
    SDL_Surface* part =
        SDL_CreateRGBSurfaceWithFormat(0, visible.w, visible.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (part) {
        SDL_SetSurfaceBlendMode(out, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(out, &visible, part, nullptr);
        t.texture = TextureOf(part);
        SDL_FreeSurface(part);
    }
    t.x = minX - w / 2.0f;
    t.y = minY - h / 2.0f;
    t.w = visible.w;
    t.h = visible.h;
    SDL_FreeSurface(out);
    if (!t.texture) return nullptr;
    return &turned.emplace(key, t).first->second;
}

int DrawRotated(float cx, float cy, double scale, double angle, int image, int transparent,
                int mirror) {
    const Image* im = ImageOf(image);
    if (!im || !C().renderer) return -1;
    if (Invisible()) return 0;  // a fully faded picture costs a whole blend pass for nothing
    const Sheet& sheet = sheets[size_t(im->sheet)];
    SDL_Texture* t = sheet.texture;
    Prepare(sheet, transparent);
    const double hw = im->src.w * scale / 2, hh = im->src.h * scale / 2;
    if (angle == 0.0 && !mirror && (scale == 1.0 || C().softwareRenderer)) {
        SDL_FRect dst{float(cx - hw), float(cy - hh), float(hw * 2), float(hh * 2)};
        return SDL_RenderCopyF(C().renderer, t, &im->src, &dst);
    }
    if (sheet.pixels && hw * 2 <= kMaxTurnedSide && hh * 2 <= kMaxTurnedSide && scale > 0) {
        double turns = std::fmod(angle / (2 * M_PI), 1.0);
        if (turns < 0) turns += 1.0;
        const int step = int(std::lround(turns * kTurnSteps)) % kTurnSteps;
        const int scaleQ = int(std::lround(scale * 256));
        if (const Turned* tc = TurnedCopy(image, sheet, im->src, step, scaleQ, mirror)) {
            Prepare(Sheet{tc->texture, 0, 1, 1, false, nullptr}, transparent);
            SDL_FRect dst{cx + tc->x, cy + tc->y, float(tc->w), float(tc->h)};
            return SDL_RenderCopyF(C().renderer, tc->texture, nullptr, &dst);
        }
    }
    // Turned or scaled pictures are two textured triangles: the renderers draw those straight
    // into the frame, where a turned copy would make and fill a new surface on every call.
    // Positive angles turn clockwise on screen (y grows downwards).
    const double c = std::cos(angle), s = std::sin(angle);
    float u0 = float(im->src.x) / sheet.w, u1 = float(im->src.x + im->src.w) / sheet.w;
    const float v0 = float(im->src.y) / sheet.h, v1 = float(im->src.y + im->src.h) / sheet.h;
    if (mirror) std::swap(u0, u1);
    Uint8 alpha = 255;
    CurrentBlend(&alpha);
    const SDL_Color tint{255, 255, 255, alpha};
    const double corner[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    SDL_Vertex v[4];
    for (int k = 0; k < 4; ++k) {
        const double x = corner[k][0], y = corner[k][1];
        v[k].position = SDL_FPoint{float(cx + x * c - y * s), float(cy + x * s + y * c)};
        v[k].color = tint;
        v[k].tex_coord = SDL_FPoint{uv[k][0], uv[k][1]};
    }
    static const int kQuad[6] = {0, 1, 2, 0, 2, 3};
    return SDL_RenderGeometry(C().renderer, t, v, 4, kQuad, 6);
}

// ---- text ----

struct FontSet {
    std::string file;                // what fontconfig matched for the face
    std::string face;                // the face it was matched for
    std::map<int, TTF_Font*> sizes;  // opened sizes
    bool ttfStarted = false;
};
FontSet fonts;

// The font file fontconfig picks for a face name; Japanese is asked for so that a face this
// system lacks still falls back to a font that has the game's kana and kanji.
std::string MatchFontFile(const std::string& face) {
    std::string out;
    if (!FcInit()) return out;
    FcPattern* pat =
        FcNameParse(reinterpret_cast<const FcChar8*>(face.empty() ? "sans-serif" : face.c_str()));
    if (!pat) return out;
    FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    if (match) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            out = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return out;
}

// Rendered lines, reused while the same text is drawn frame after frame.
struct TextEntry {
    uint64_t hash = 0;
    std::string text;
    unsigned colour = 0;
    int size = 0;
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    uint64_t lastUsed = 0;
};
constexpr int kTextCacheSize = 256;
TextEntry textCache[kTextCacheSize];
uint64_t textClock = 0;

TTF_Font* FontOfSize(int size) {
    if (!fonts.ttfStarted) {
        if (TTF_Init() != 0) return nullptr;
        fonts.ttfStarted = true;
    }
    if (fonts.file.empty() || fonts.face != C().config.fontFace) {
        // Lines drawn in the old face must not be served again.
        for (TextEntry& e : textCache) {
            if (e.texture) SDL_DestroyTexture(e.texture);
            e = TextEntry{};
        }
        for (auto& f : fonts.sizes)
            if (f.second) TTF_CloseFont(f.second);
        fonts.sizes.clear();
        fonts.face = C().config.fontFace;
        fonts.file = MatchFontFile(fonts.face);
        if (fonts.file.empty()) return nullptr;
    }
    auto it = fonts.sizes.find(size);
    if (it != fonts.sizes.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(fonts.file.c_str(), size);
    fonts.sizes[size] = f;  // a failed open is remembered too, not retried every frame
    return f;
}

uint64_t HashText(const char* s, unsigned colour, int size) {
    uint64_t h = 1469598103934665603ull;
    for (; *s; ++s) h = (h ^ Uint8(*s)) * 1099511628211ull;
    h = (h ^ colour) * 1099511628211ull;
    h = (h ^ unsigned(size)) * 1099511628211ull;
    return h;
}

TextEntry* RenderedText(const char* text, unsigned colour, int size) {
    if (!*text || !C().renderer) return nullptr;
    const uint64_t h = HashText(text, colour, size);
    ++textClock;
    TextEntry* oldest = &textCache[0];
    for (TextEntry& e : textCache) {
        if (e.texture && e.hash == h && e.colour == colour && e.size == size && e.text == text) {
            e.lastUsed = textClock;
            return &e;
        }
        if (e.lastUsed < oldest->lastUsed) oldest = &e;
    }
    TTF_Font* font = FontOfSize(size);
    if (!font) return nullptr;
    SDL_Color col{Uint8(colour >> 16), Uint8(colour >> 8), Uint8(colour), 255};
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text, col);
    if (!s) return nullptr;
    SDL_Texture* t = TextureOf(s);
    const int w = s->w, hgt = s->h;
    SDL_FreeSurface(s);
    if (!t) return nullptr;
    if (oldest->texture) SDL_DestroyTexture(oldest->texture);
    oldest->hash = h;
    oldest->text = text;
    oldest->colour = colour;
    oldest->size = size;
    oldest->texture = t;
    oldest->w = w;
    oldest->h = hgt;
    oldest->lastUsed = textClock;
    return oldest;
}

}  // namespace

SDL_BlendMode CurrentBlend(Uint8* alpha) {
    const int level = C().blendLevel;
    switch (C().blendMode) {
        case 1:
            *alpha = Uint8(level);
            return SDL_BLENDMODE_BLEND;
        case 2:
            *alpha = Uint8(level);
            return SDL_BLENDMODE_ADD;
        default:
            *alpha = 255;
            return SDL_BLENDMODE_BLEND;
    }
}

bool Invisible() { return C().blendMode != 0 && C().blendLevel == 0; }

void DrawTextUtf8(int x, int y, unsigned colour, int size, const char* text) {
    if (Invisible()) return;
    TextEntry* e = RenderedText(text, colour & 0xFFFFFF, size);
    if (!e) return;
    Uint8 alpha = 255;
    SDL_SetTextureBlendMode(e->texture, CurrentBlend(&alpha));
    SDL_SetTextureAlphaMod(e->texture, alpha);
    SDL_Rect dst{x, y, e->w, e->h};
    SDL_RenderCopy(C().renderer, e->texture, nullptr, &dst);
}

int TextWidth(const char* text, int size) {
    TTF_Font* font = FontOfSize(size);
    int w = 0, h = 0;
    if (!font || TTF_SizeUTF8(font, text, &w, &h) != 0) return 0;
    return w;
}

void FreeTextCache() {
    for (TextEntry& e : textCache) {
        if (e.texture) SDL_DestroyTexture(e.texture);
        e = TextEntry{};
    }
    for (auto& f : fonts.sizes)
        if (f.second) TTF_CloseFont(f.second);
    fonts.sizes.clear();
    fonts.file.clear();
    if (fonts.ttfStarted) TTF_Quit();
    fonts.ttfStarted = false;
}

void FreeAllImages() {
    ClearTurned();
    for (Sheet& s : sheets) {
        if (s.texture) SDL_DestroyTexture(s.texture);
        if (s.pixels) SDL_FreeSurface(s.pixels);
    }
    sheets.clear();
    images.clear();
}

}  // namespace sdlkit

using sdlkit::C;

int SetFontFace(const char* face, int) {
    C().config.fontFace = face ? face : "";
    return 0;
}

int SetBlend(int mode, int level) {
    C().blendMode = (mode == 1 || mode == 2) ? mode : 0;
    C().blendLevel = level < 0 ? 0 : level > 255 ? 255 : level;
    return 0;
}

unsigned GetColour(int red, int green, int blue) {
    auto clamp = [](int v) { return unsigned(v < 0 ? 0 : v > 255 ? 255 : v); };
    return (clamp(red) << 16) | (clamp(green) << 8) | clamp(blue);
}

int DrawImage(int x, int y, int image, int transparent) {
    return DrawImageF(float(x), float(y), image, transparent);
}

int DrawImageF(float x, float y, int image, int transparent) {
    const sdlkit::Image* im = sdlkit::ImageOf(image);
    if (!im || !C().renderer) return -1;
    if (sdlkit::Invisible()) return 0;
    const sdlkit::Sheet& sheet = sdlkit::sheets[size_t(im->sheet)];
    SDL_Texture* t = sheet.texture;
    sdlkit::Prepare(sheet, transparent);
    SDL_FRect dst{x, y, float(im->src.w), float(im->src.h)};
    return SDL_RenderCopyF(C().renderer, t, &im->src, &dst);
}

int DrawImageRotated(int cx, int cy, double scale, double angle, int image, int transparent,
                     int mirror) {
    return sdlkit::DrawRotated(float(cx), float(cy), scale, angle, image, transparent, mirror);
}

int DrawImageRotatedF(float cx, float cy, double scale, double angle, int image, int transparent,
                      int mirror) {
    return sdlkit::DrawRotated(cx, cy, scale, angle, image, transparent, mirror);
}

int DrawRect(int x1, int y1, int x2, int y2, unsigned colour, int filled) {
    SDL_Renderer* r = C().renderer;
    if (!r) return -1;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (x2 == x1 || y2 == y1 || sdlkit::Invisible()) return 0;
    Uint8 alpha = 255;
    SDL_BlendMode mode = sdlkit::CurrentBlend(&alpha);
    if (C().blendMode == 0) mode = SDL_BLENDMODE_NONE;
    SDL_SetRenderDrawBlendMode(r, mode);
    SDL_SetRenderDrawColor(r, Uint8(colour >> 16), Uint8(colour >> 8), Uint8(colour), alpha);
    SDL_Rect rect{x1, y1, x2 - x1, y2 - y1};
    return filled ? SDL_RenderFillRect(r, &rect) : SDL_RenderDrawRect(r, &rect);
}

int DrawText(int x, int y, unsigned colour, const char* format, ...) {
    if (!format || !C().renderer) return -1;
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    sdlkit::DrawTextUtf8(x, y, colour, C().config.fontSize, buf);
    return 0;
}

int LoadImage(const char* path) {
    bool opaque = false;
    SDL_Surface* s = sdlkit::LoadPictureSurface(path, &opaque);
    if (!s) return -1;
    SDL_Texture* t = sdlkit::TextureOf(s);
    SDL_Rect src{0, 0, s->w, s->h};
    if (!t) {
        SDL_FreeSurface(s);
        return -1;
    }
    int sheet = sdlkit::NewSheet(t, opaque);
    sdlkit::sheets[size_t(sheet)].refs = 1;
    sdlkit::KeepSmallPixels(sheet, s, src.w, src.h);
    return sdlkit::NewImage(sheet, src);
}

int LoadImageCells(const char* path, int count, int across, int down, int cellWidth, int cellHeight,
                   int* handles) {
    if (!handles || count <= 0) return -1;
    for (int i = 0; i < count; ++i) handles[i] = -1;
    if (across <= 0 || down <= 0 || cellWidth <= 0 || cellHeight <= 0 || count > across * down)
        return -1;
    bool opaque = false;
    SDL_Surface* s = sdlkit::LoadPictureSurface(path, &opaque);
    if (!s) return -1;
    // Every cell must lie inside the picture.
    const int rows = (count + across - 1) / across;
    const bool fits =
        (count < across ? count : across) * cellWidth <= s->w && rows * cellHeight <= s->h;
    SDL_Texture* t = fits ? sdlkit::TextureOf(s) : nullptr;
    if (!t) {
        SDL_FreeSurface(s);
        return -1;
    }
    int sheet = sdlkit::NewSheet(t, opaque);
    sdlkit::sheets[size_t(sheet)].refs = count;
    sdlkit::KeepSmallPixels(sheet, s, cellWidth, cellHeight);
    for (int i = 0; i < count; ++i) {
        SDL_Rect src{(i % across) * cellWidth, (i / across) * cellHeight, cellWidth, cellHeight};
        handles[i] = sdlkit::NewImage(sheet, src);
    }
    return 0;
}

int FreeImage(int image) {
    if (!sdlkit::ImageOf(image)) return -1;
    sdlkit::Image& im = sdlkit::images[size_t(image) - 1];
    sdlkit::ReleaseSheet(im.sheet);
    im = sdlkit::Image{};
    return 0;
}

int GetImageSize(int image, int* width, int* height) {
    const sdlkit::Image* im = sdlkit::ImageOf(image);
    if (!im) return -1;
    if (width) *width = im->src.w;
    if (height) *height = im->src.h;
    return 0;
}
