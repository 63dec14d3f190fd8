// SDL backend: pictures, blend modes, rectangles and text.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/sdl/sdl_kit.h"

namespace sdlkit {
namespace {

// One loaded picture file; the cells cut from it share its texture.
struct Sheet {
    SDL_Texture* texture = nullptr;
    int refs = 0;
};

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

int NewSheet(SDL_Texture* texture) {
    for (size_t i = 0; i < sheets.size(); ++i)
        if (!sheets[i].texture) {
            sheets[i] = Sheet{texture, 0};
            return int(i);
        }
    sheets.push_back(Sheet{texture, 0});
    return int(sheets.size()) - 1;
}

void ReleaseSheet(int sheet) {
    Sheet& s = sheets[size_t(sheet)];
    if (--s.refs > 0) return;
    if (s.texture) SDL_DestroyTexture(s.texture);
    s = Sheet{};
}

// Gives every fully clear pixel that touches a visible one that neighbour's colour, so that
// smooth scaling and rotation do not pull the key colour into a picture's edge.
void BleedIntoClearPixels(SDL_Surface* s) {
    if (SDL_LockSurface(s) != 0) return;
    const int w = s->w, h = s->h;
    auto at = [&](int x, int y) {
        return static_cast<Uint8*>(s->pixels) + size_t(y) * size_t(s->pitch) + size_t(x) * 4;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Uint8* p = at(x, y);
            if (p[3] != 0) continue;
            const int nx[4] = {x - 1, x + 1, x, x};
            const int ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
                const Uint8* q = at(nx[k], ny[k]);
                if (q[3] == 0) continue;
                p[0] = q[0];
                p[1] = q[1];
                p[2] = q[2];
                break;
            }
        }
    SDL_UnlockSurface(s);
}

// Decodes a picture through the file layer into RGBA with the colour key turned into alpha 0.
SDL_Surface* LoadPictureSurface(const char* path) {
    std::vector<unsigned char> bytes;
    if (!path || !ReadAssetFile(path, &bytes) || bytes.empty()) return nullptr;
    if (bytes.size() > size_t(INT32_MAX)) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw) return nullptr;
    SDL_Surface* raw = IMG_Load_RW(rw, 1);
    if (!raw) return nullptr;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) return nullptr;
    const Config& cfg = C().config;
    if (cfg.keyR >= 0 && SDL_LockSurface(s) == 0) {
        // RGBA32 is R, G, B, A in memory order on every host.
        for (int y = 0; y < s->h; ++y) {
            auto* p = static_cast<Uint8*>(s->pixels) + size_t(y) * size_t(s->pitch);
            for (int x = 0; x < s->w; ++x, p += 4)
                if (p[0] == cfg.keyR && p[1] == cfg.keyG && p[2] == cfg.keyB) p[3] = 0;
        }
        SDL_UnlockSurface(s);
    }
    BleedIntoClearPixels(s);
    return s;
}

SDL_Texture* TextureOf(SDL_Surface* s) {
    if (!C().renderer) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(C().renderer, s);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

// Prepares a texture for one draw: blend mode from the kit state, or plain copy when the
// picture is drawn without transparency.
void Prepare(SDL_Texture* t, int transparent) {
    Uint8 alpha = 255;
    SDL_BlendMode mode = CurrentBlend(&alpha);
    if (!transparent && C().blendMode == 0) mode = SDL_BLENDMODE_NONE;
    SDL_SetTextureBlendMode(t, mode);
    SDL_SetTextureAlphaMod(t, alpha);
}

int DrawRotated(float cx, float cy, double scale, double angle, int image, int transparent,
                int mirror) {
    const Image* im = ImageOf(image);
    if (!im || !C().renderer) return -1;
    SDL_Texture* t = sheets[size_t(im->sheet)].texture;
    Prepare(t, transparent);
    const float w = float(im->src.w * scale), h = float(im->src.h * scale);
    SDL_FRect dst{cx - w / 2, cy - h / 2, w, h};
    if (angle == 0.0 && !mirror) return SDL_RenderCopyF(C().renderer, t, &im->src, &dst);
    // Angle in radians, positive clockwise on screen: SDL takes degrees in the same sense.
    return SDL_RenderCopyExF(C().renderer, t, &im->src, &dst, angle * (180.0 / M_PI), nullptr,
                             mirror ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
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
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(face.empty() ? "sans-serif"
                                                                               : face.c_str()));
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

TTF_Font* FontOfSize(int size) {
    if (!fonts.ttfStarted) {
        if (TTF_Init() != 0) return nullptr;
        fonts.ttfStarted = true;
    }
    if (fonts.file.empty() || fonts.face != C().config.fontFace) {
        for (auto& f : fonts.sizes) TTF_CloseFont(f.second);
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
        case 1: *alpha = Uint8(level); return SDL_BLENDMODE_BLEND;
        case 2: *alpha = Uint8(level); return SDL_BLENDMODE_ADD;
        default: *alpha = 255; return SDL_BLENDMODE_BLEND;
    }
}

void DrawTextUtf8(int x, int y, unsigned colour, int size, const char* text) {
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
    for (Sheet& s : sheets)
        if (s.texture) SDL_DestroyTexture(s.texture);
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
    SDL_Texture* t = sdlkit::sheets[size_t(im->sheet)].texture;
    sdlkit::Prepare(t, transparent);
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
    if (x2 == x1 || y2 == y1) return 0;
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
    SDL_Surface* s = sdlkit::LoadPictureSurface(path);
    if (!s) return -1;
    SDL_Texture* t = sdlkit::TextureOf(s);
    SDL_Rect src{0, 0, s->w, s->h};
    SDL_FreeSurface(s);
    if (!t) return -1;
    int sheet = sdlkit::NewSheet(t);
    sdlkit::sheets[size_t(sheet)].refs = 1;
    return sdlkit::NewImage(sheet, src);
}

int LoadImageCells(const char* path, int count, int across, int down, int cellWidth,
                   int cellHeight, int* handles) {
    if (!handles || count <= 0) return -1;
    for (int i = 0; i < count; ++i) handles[i] = -1;
    if (across <= 0 || down <= 0 || cellWidth <= 0 || cellHeight <= 0 ||
        count > across * down)
        return -1;
    SDL_Surface* s = sdlkit::LoadPictureSurface(path);
    if (!s) return -1;
    // Every cell must lie inside the picture.
    const int rows = (count + across - 1) / across;
    const bool fits = (count < across ? count : across) * cellWidth <= s->w &&
                      rows * cellHeight <= s->h;
    SDL_Texture* t = fits ? sdlkit::TextureOf(s) : nullptr;
    SDL_FreeSurface(s);
    if (!t) return -1;
    int sheet = sdlkit::NewSheet(t);
    sdlkit::sheets[size_t(sheet)].refs = count;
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
