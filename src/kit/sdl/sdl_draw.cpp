// SDL backend: pictures, blend modes, rectangles and text.
// SPDX-License-Identifier: MIT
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
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/kit.h"
#include "kit/sdl/sdl_canvas.h"
#include "kit/sdl/sdl_decode.h"
#include "kit/sdl/sdl_kit.h"

namespace sdlkit {
namespace {

// One loaded picture file; the cells cut from it share it. A picture is decoded beside the game
// after it is loaded and made ready (texture, kept pixels) on its first use.
struct Sheet {
    bool live = false;
    int refs = 0;
    int w = 1, h = 1;                // picture size
    int cellW = 1, cellH = 1;        // size of the cells cut from it
    bool opaque = false;             // no clear pixel at all: may be copied without blending
    bool ready = false;              // decoded and prepared for drawing
    PictureJobRef pending;           // until it is ready
    SDL_Texture* texture = nullptr;  // on the canvas's renderer or the window's; made on demand
    SDL_Surface* pixels = nullptr;   // what the kit blends or turns itself, when it does
};

constexpr int kMaxTurnedSideAtLoad = 128;
// Pictures larger than this (decoded) wait for their first use instead of being decoded
// beside start-up: the picture pages' long strip is seldom opened.
constexpr long long kMaxBytesDecodedAhead = 8LL << 20;

struct Turned;

struct Image {
    int sheet = -1;  // -1: free slot
    SDL_Rect src{};
    std::vector<uint16_t> spans;  // of its rows, found when the canvas first blends it
    bool opaque = false;          // every pixel of it is (found with the spans)
    // Its turned copies at its own size, by step and mirror, while `turnedAge` is the turned
    // copies' age: a spinning bullet finds its copy without a search.
    std::vector<const Turned*> turnedSteps;
    long long turnedAge = -1;
};

std::vector<Sheet> sheets;
std::vector<Image> images;  // handle h lives at images[h - 1]

SDL_Texture* TextureOf(SDL_Surface* s);

// Gives a decoded picture what its renderer draws from: the kit's own blender reads the
// pixels; another renderer gets a texture and the pixels go, except that the software renderer
// without a canvas keeps small pictures, which the kit turns itself.
bool Adopt(Sheet& sheet, SDL_Surface* s, bool opaque) {
    if (!s) return false;
    if (s->w != sheet.w || s->h != sheet.h) {  // the header did not tell the truth
        SDL_FreeSurface(s);
        return false;
    }
    sheet.opaque = opaque;
    if (CanvasExists()) {
        sheet.pixels = s;
        return true;
    }
    sheet.texture = TextureOf(s);
    if (!sheet.texture) {
        SDL_FreeSurface(s);
        return false;
    }
    if (C().softwareRenderer && sheet.cellW <= kMaxTurnedSideAtLoad &&
        sheet.cellH <= kMaxTurnedSideAtLoad)
        sheet.pixels = s;
    else
        SDL_FreeSurface(s);
    return true;
}

bool MakeReady(Sheet& sheet) {
    if (sheet.ready) return sheet.pixels || sheet.texture;
    sheet.ready = true;
    bool opaque = false;
    SDL_Surface* s = sheet.pending ? TakeDecoded(sheet.pending, &opaque) : nullptr;
    sheet.pending.reset();
    return Adopt(sheet, s, opaque);
}

Image* ImageOf(int handle) {
    if (handle <= 0 || size_t(handle) > images.size()) return nullptr;
    Image& im = images[size_t(handle) - 1];
    if (im.sheet < 0 || !sheets[size_t(im.sheet)].live) return nullptr;
    return &im;
}

// The picture ready to draw, or null when it is not loaded or did not decode.
Sheet* ReadySheet(const Image* im) {
    if (!im) return nullptr;
    Sheet& sheet = sheets[size_t(im->sheet)];
    return MakeReady(sheet) ? &sheet : nullptr;
}

// The sheet's texture, made from its pixels when the canvas's renderer first needs one.
SDL_Texture* TextureFor(Sheet& sheet) {
    if (!sheet.texture && sheet.pixels) sheet.texture = TextureOf(sheet.pixels);
    return sheet.texture;
}

// Handles are never reused, so a freed handle stays dead for the rest of the run.
int NewImage(int sheet, const SDL_Rect& src) {
    Image im;
    im.sheet = sheet;
    im.src = src;
    images.push_back(std::move(im));
    return int(images.size());
}

int NewSheet(PictureJobRef job, int w, int h, int refs) {
    Sheet sheet;
    sheet.live = true;
    sheet.refs = refs;
    sheet.w = sheet.cellW = w;
    sheet.h = sheet.cellH = h;
    sheet.pending = std::move(job);
    for (size_t i = 0; i < sheets.size(); ++i)
        if (!sheets[i].live) {
            sheets[i] = std::move(sheet);
            return int(i);
        }
    sheets.push_back(std::move(sheet));
    return int(sheets.size()) - 1;
}

void FreeSheetContents(Sheet& s) {
    FinishCanvas();  // blits still waiting read these pixels
    DropDecode(s.pending);
    if (s.texture) SDL_DestroyTexture(s.texture);
    if (s.pixels) SDL_FreeSurface(s.pixels);
    s = Sheet{};
}

void ReleaseSheet(int sheet) {
    Sheet& s = sheets[size_t(sheet)];
    if (--s.refs > 0) return;
    FreeSheetContents(s);
}

// Reads a picture through the file layer and queues its decoding; its size comes from the
// PNG header, so that the game gets its handle at once. Other formats are decoded here. Cells
// of 0 x 0 mean the whole picture.
int LoadSheet(const char* path, int refs, int cellW, int cellH, int* w, int* h) {
    std::vector<unsigned char> bytes;
    if (!path || !ReadAssetFile(path, &bytes) || bytes.empty()) return -1;
    const Config& cfg = C().config;
    const uint32_t key =
        cfg.keyR < 0 ? 0xFFFFFFFFu
                     : (uint32_t(cfg.keyR) << 16) | (uint32_t(cfg.keyG) << 8) | uint32_t(cfg.keyB);
    SDL_Surface* s = nullptr;
    bool opaque = false;
    PictureJobRef job;
    if (PngSize(bytes, w, h)) {
        const bool soon = (long long)*w * *h * 4 <= kMaxBytesDecodedAhead;
        job = QueueDecode(std::move(bytes), key, soon);
    } else {
        s = DecodePicture(bytes.data(), bytes.size(), key, &opaque);
        if (!s) return -1;
        *w = s->w;
        *h = s->h;
    }
    const int sheet = NewSheet(std::move(job), *w, *h, refs);
    Sheet& made = sheets[size_t(sheet)];
    if (cellW > 0 && cellH > 0) {
        made.cellW = cellW;
        made.cellH = cellH;
    }
    if (s) {
        made.ready = true;
        if (!Adopt(made, s, opaque)) {
            FreeSheetContents(made);
            return -1;
        }
    }
    return sheet;
}

SDL_Texture* TextureOn(SDL_Renderer* r, SDL_Surface* s) {
    if (!r) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

SDL_Texture* TextureOf(SDL_Surface* s) { return TextureOn(TextureRenderer(), s); }

// A picture drawn without transparency, or one without a clear pixel, is a plain copy (the
// cheapest blit there is) unless the blend state asks for blending.
bool PlainCopy(bool plain) { return plain && C().blendMode == 0; }

// Prepares a texture for one draw: blend mode and alpha from the kit state.
void Prepare(SDL_Texture* t, bool plain) {
    Uint8 alpha = 255;
    SDL_BlendMode mode = CurrentBlend(&alpha);
    if (PlainCopy(plain)) mode = SDL_BLENDMODE_NONE;
    SDL_SetTextureBlendMode(t, mode);
    SDL_SetTextureAlphaMod(t, alpha);
}

// The same choice for the kit's own blender.
BlendOp OpFor(bool plain, int* alphaMod) {
    Uint8 alpha = 255;
    const SDL_BlendMode mode = CurrentBlend(&alpha);
    *alphaMod = alpha;
    if (PlainCopy(plain)) return BlendOp::Copy;
    return mode == SDL_BLENDMODE_ADD ? BlendOp::Add : BlendOp::Alpha;
}

const uint32_t* PixelsAt(const SDL_Surface* s, int x, int y) {
    return static_cast<const uint32_t*>(s->pixels) + ptrdiff_t(y) * (s->pitch / 4) + x;
}

// The spans of a picture's rows, for a blend that may skip its clear pixels; a cell without
// a clear or see-through pixel is noted as opaque.
const uint16_t* SpansOf(Image& im, const Sheet& sheet) {
    if (sheet.opaque || !sheet.pixels) return nullptr;
    if (im.spans.empty()) {
        const uint32_t* px = PixelsAt(sheet.pixels, im.src.x, im.src.y);
        const int pitch = sheet.pixels->pitch / 4;
        im.spans.resize(size_t(im.src.h) * 2);
        FindSpans(px, pitch, im.src.w, im.src.h, im.spans.data());
        im.opaque = true;
        for (int y = 0; y < im.src.h && im.opaque; ++y)
            for (int x = 0; x < im.src.w; ++x)
                if ((px[ptrdiff_t(y) * pitch + x] >> 24) != 0xFF) {
                    im.opaque = false;
                    break;
                }
    }
    return im.spans.data();
}

// Draws a picture at its own size with its top-left at (x, y), placed as SDL's renderers
// place it: the position cut towards zero.
int CopyAt(Image& im, Sheet& sheet, float x, float y, bool plain) {
    const SDL_Rect& src = im.src;
    if (CanvasActive()) {
        if (!sheet.pixels) return -1;
        int mod = 255;
        BlendOp op = OpFor(plain, &mod);
        const uint16_t* spans = op == BlendOp::Copy ? nullptr : SpansOf(im, sheet);
        // Blending an opaque picture at full strength puts down its own pixels.
        if (op == BlendOp::Alpha && mod == 255 && im.opaque) op = BlendOp::Copy;
        CanvasBlit(PixelsAt(sheet.pixels, src.x, src.y), sheet.pixels->pitch / 4, src.w, src.h,
                   int(x), int(y), op, mod, spans);
        return 0;
    }
    if (CanvasExists()) return -1;  // a dialog draws on the window: no game pictures there
    Prepare(sheet.texture, plain);
    SDL_FRect dst{x, y, float(src.w), float(src.h)};
    return SDL_RenderCopyF(C().renderer, sheet.texture, &src, &dst);
}

// What the kit does not draw itself goes through SDL: the canvas's renderer or the window's.
int CopyThroughRenderer(Sheet& sheet, const SDL_Rect& src, const SDL_FRect& dst, bool plain) {
    if (CanvasExists() && !CanvasActive()) return -1;
    SDL_Texture* t = TextureFor(sheet);
    if (!t) return -1;
    Prepare(t, plain);
    NoteRendererDrawing();
    return SDL_RenderCopyF(DrawRenderer(), t, &src, &dst);
}

// ---- turned copies of small pictures (software renderer) ----
//
// SDL's software renderer draws a blended textured triangle through a temporary surface of its
// own, which costs tens of microseconds a call: far too much for thousands of bullets. Small
// pictures are therefore turned by the kit, one copy per 1/256 of a turn (and scale and
// mirror), and blended as they are (a spinning bullet turns by 33 degrees a frame, so it meets
// 120 of them). GPU renderers draw triangles directly.
constexpr int kTurnSteps = 256;
constexpr int kMaxTurnedSide = 128;  // pictures up to this size (after scaling) are cached
constexpr size_t kMaxTurned = 8192;  // cached copies; the cache starts over beyond this

// The canvas blends turned copies from an atlas: each row holds only its visible part, and the
// copies lie one after another in the order they were made, so the bullets of a frame come
// from a few dense stretches of memory instead of thousands of scattered, mostly clear boxes.
template <class T>
class Arena {
   public:
    T* Take(size_t n) {
        if (n > kChunk) {  // larger than a chunk: a chunk of its own
            chunks_.emplace_back(new T[n]);
            return chunks_.back().get();
        }
        if (!current_ || used_ + n > kChunk) {
            chunks_.emplace_back(new T[kChunk]);
            current_ = chunks_.back().get();
            used_ = 0;
        }
        T* out = current_ + used_;
        used_ += n;
        return out;
    }
    void Clear() {
        chunks_.clear();
        current_ = nullptr;
        used_ = 0;
    }

   private:
    static constexpr size_t kChunk = 64 * 1024;
    std::vector<std::unique_ptr<T[]>> chunks_;
    T* current_ = nullptr;
    size_t used_ = 0;
};
Arena<uint32_t> turnedPixels;  // packed rows, and where each row starts
Arena<uint16_t> turnedSpans;   // begin and end of each row

struct Turned {
    const uint32_t* pixels = nullptr;  // for the canvas: the packed rows
    const uint32_t* rowAt = nullptr;   // where each row starts in them
    const uint16_t* spans = nullptr;   // the part of each row held (see BlendPixels)
    int extent = 0;                    // the end of the widest row
    SDL_Texture* texture = nullptr;    // for the software renderer without a canvas
    float x = 0, y = 0;                // top-left corner relative to the centre
    int w = 0, h = 0;
};
std::unordered_map<uint64_t, Turned> turned;
long long turnedAge = 0;  // counts the times the turned copies were thrown away

void ClearTurned() {
    FinishCanvas();
    for (auto& t : turned)
        if (t.second.texture) SDL_DestroyTexture(t.second.texture);
    turned.clear();
    turnedAge += 1;
    turnedPixels.Clear();
    turnedSpans.Clear();
}

// Puts a turned picture (w x h, rows `pitch` apart) into the atlas. Each row keeps its visible
// part widened to whole groups of eight from a group of four, so the blender takes every row
// in whole registers; the pixels added are clear and blending them changes nothing.
void PackTurned(Turned& t, const uint32_t* px, int pitch) {
    uint16_t* spans = turnedSpans.Take(size_t(t.h) * 2);
    size_t total = 0;
    for (int y = 0; y < t.h; ++y) {
        const uint32_t* row = px + ptrdiff_t(y) * pitch;
        int begin = 0, end = t.w;
        while (begin < end && !(row[begin] >> 24)) ++begin;
        while (end > begin && !(row[end - 1] >> 24)) --end;
        if (begin == end) begin = end = 0;
        begin &= ~3;
        if (end > begin) end = begin + ((end - begin + 7) & ~7);
        spans[2 * y] = uint16_t(begin);
        spans[2 * y + 1] = uint16_t(end);
        total += size_t(end - begin);
        t.extent = std::max(t.extent, end);
    }
    uint32_t* rowAt = turnedPixels.Take(size_t(t.h) + total);
    uint32_t* out = rowAt + t.h;
    uint32_t at = 0;
    for (int y = 0; y < t.h; ++y) {
        const uint32_t* row = px + ptrdiff_t(y) * pitch;
        rowAt[y] = at;
        for (int x = spans[2 * y]; x < spans[2 * y + 1]; ++x) out[at++] = x < t.w ? row[x] : 0;
    }
    t.pixels = out;
    t.rowAt = rowAt;
    t.spans = spans;
}

// Bilinear sample of a straight-alpha ARGB picture, weighted by alpha so that clear pixels
// lend no colour to the edge.
Uint32 Sample(const SDL_Surface* s, const SDL_Rect& r, double x, double y) {
    const double fx = x - 0.5, fy = y - 0.5;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    // Most of a turned box's corners lie wholly outside the picture: clear, with no sum to make.
    if (x0 + 1 < 0 || y0 + 1 < 0 || x0 >= r.w || y0 >= r.h) return 0;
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
    Counts().turnedMade += 1;
    const double angle = step * (2 * M_PI / kTurnSteps), scale = scaleQ / 256.0;
    const double c = std::cos(angle), s = std::sin(angle);
    const double sw = src.w * scale, sh = src.h * scale;
    const int w = int(std::ceil(std::fabs(sw * c) + std::fabs(sh * s))) + 2;
    const int h = int(std::ceil(std::fabs(sw * s) + std::fabs(sh * c))) + 2;
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Back from the turned picture into the source: rotate by -angle, then unscale.
            const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
            double sx = (dx * c + dy * s) / scale + src.w / 2.0;
            const double sy = (-dx * s + dy * c) / scale + src.h / 2.0;
            if (mirror) sx = src.w - sx;
            px[size_t(y) * size_t(w) + size_t(x)] = Sample(sheet.pixels, src, sx, sy);
        }
    // Only the visible part is kept: a round bullet turned by 45 degrees would otherwise blend
    // twice as many clear pixels as it shows.
    int minX = w, minY = h, maxX = -1, maxY = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (px[size_t(y) * size_t(w) + size_t(x)] >> 24) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX < 0) {
        minX = minY = 0;
        maxX = maxY = 0;
    }
    Turned t;
    t.x = minX - w / 2.0f;
    t.y = minY - h / 2.0f;
    t.w = maxX - minX + 1;
    t.h = maxY - minY + 1;
    const uint32_t* visible = &px[size_t(minY) * size_t(w) + size_t(minX)];
    if (CanvasExists()) {
        PackTurned(t, visible, w);
    } else {
        SDL_Surface* part = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(visible), t.w, t.h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
        if (part) {
            t.texture = TextureOf(part);
            SDL_FreeSurface(part);
        }
        if (!t.texture) return nullptr;
    }
    return &turned.emplace(key, std::move(t)).first->second;
}

// The turned copy of a small picture at this scale and angle, made on first use.
const Turned* TurnedFor(int image, Image* im, const Sheet& sheet, double scale, double angle,
                       int mirror) {
    double turns = std::fmod(angle / (2 * M_PI), 1.0);
    if (turns < 0) turns += 1.0;
    const int step = int(std::lround(turns * kTurnSteps)) % kTurnSteps;
    const int scaleQ = int(std::lround(scale * 256));
    if (scaleQ != 256) return TurnedCopy(image, sheet, im->src, step, scaleQ, mirror);
    if (im->turnedAge != turnedAge) {
        im->turnedSteps.assign(size_t(kTurnSteps) * 2, nullptr);
        im->turnedAge = turnedAge;
    }
    const Turned*& slot = im->turnedSteps[size_t(step) * 2 + (mirror ? 1 : 0)];
    if (!slot) slot = TurnedCopy(image, sheet, im->src, step, scaleQ, mirror);
    return slot;
}

int DrawRotated(float cx, float cy, double scale, double angle, int image, int transparent,
                int mirror) {
    if (C().drawNothing) return 0;
    Image* im = ImageOf(image);
    if (!im || !C().renderer) return -1;
    if (Invisible()) return 0;  // a fully faded picture costs a whole blend pass for nothing
    Sheet* sheet = ReadySheet(im);
    if (!sheet) return -1;
    const bool plain = !transparent || sheet->opaque;
    const double hw = im->src.w * scale / 2, hh = im->src.h * scale / 2;
    // Only pictures the software renderer always turned itself (small cells) are turned here:
    // larger ones keep the look SDL's triangles give them.
    const bool smallCells =
        sheet->cellW <= kMaxTurnedSideAtLoad && sheet->cellH <= kMaxTurnedSideAtLoad;
    const bool turnHere =
        sheet->pixels && smallCells && hw * 2 <= kMaxTurnedSide && hh * 2 <= kMaxTurnedSide;
    // A small picture scaled but not turned (the shards of a broken block) is a turned copy too:
    // through SDL it would cost a renderer call and a break in the canvas's batch each.
    if (angle == 0.0 && !mirror && (scale == 1.0 || (C().softwareRenderer && !turnHere))) {
        const SDL_FRect dst{float(cx - hw), float(cy - hh), float(hw * 2), float(hh * 2)};
        if (scale == 1.0) return CopyAt(*im, *sheet, dst.x, dst.y, plain);
        return CopyThroughRenderer(*sheet, im->src, dst, plain);
    }
    if (turnHere && scale > 0) {
        const Turned* tc = TurnedFor(image, im, *sheet, scale, angle, mirror);
        if (tc) {
            const float x = cx + tc->x, y = cy + tc->y;
            if (CanvasActive()) {
                int mod = 255;
                const BlendOp op = OpFor(!transparent, &mod);
                // A plain copy puts down the clear pixels around the visible ones as well (and
                // nothing past the picture's width); a blend skips them.
                int w = tc->extent;
                if (op == BlendOp::Copy) {
                    CanvasFill(int(x), int(y), tc->w, tc->h, 0);
                    w = tc->w;
                }
                CanvasBlit(tc->pixels, 0, w, tc->h, int(x), int(y), op, mod, tc->spans, tc->w,
                           tc->rowAt);
                return 0;
            }
            if (CanvasExists()) return -1;
            Prepare(tc->texture, !transparent);
            SDL_FRect dst{x, y, float(tc->w), float(tc->h)};
            return SDL_RenderCopyF(C().renderer, tc->texture, nullptr, &dst);
        }
    }
    // Turned or scaled pictures are two textured triangles: the renderers draw those straight
    // into the frame, where a turned copy would make and fill a new surface on every call.
    // Positive angles turn clockwise on screen (y grows downwards).
    if (CanvasExists() && !CanvasActive()) return -1;
    SDL_Texture* t = TextureFor(*sheet);
    if (!t) return -1;
    Prepare(t, plain);
    const double c = std::cos(angle), s = std::sin(angle);
    const float sw = float(sheet->w), sh = float(sheet->h);
    float u0 = float(im->src.x) / sw, u1 = float(im->src.x + im->src.w) / sw;
    const float v0 = float(im->src.y) / sh, v1 = float(im->src.y + im->src.h) / sh;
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
    NoteRendererDrawing();
    return SDL_RenderGeometry(DrawRenderer(), t, v, 4, kQuad, 6);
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
    SDL_Surface* surface = nullptr;  // what the canvas blends, when there is one
    SDL_Texture* texture = nullptr;  // on the window's renderer
    int w = 0, h = 0;
    uint64_t lastUsed = 0;
};

void ForgetText(TextEntry& e) {
    if (e.surface) FinishCanvas();
    if (e.texture) SDL_DestroyTexture(e.texture);
    if (e.surface) SDL_FreeSurface(e.surface);
    e = TextEntry{};
}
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
        for (TextEntry& e : textCache) ForgetText(e);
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
        if ((e.texture || e.surface) && e.hash == h && e.colour == colour && e.size == size &&
            e.text == text) {
            e.lastUsed = textClock;
            return &e;
        }
        if (e.lastUsed < oldest->lastUsed) oldest = &e;
    }
    TTF_Font* font = FontOfSize(size);
    if (!font) return nullptr;
    SDL_Color col{Uint8(colour >> 16), Uint8(colour >> 8), Uint8(colour), 255};
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text, col);
    if (!rendered) return nullptr;
    // The canvas blends ARGB pixels; the window's renderer gets a texture.
    SDL_Surface* s = nullptr;
    SDL_Texture* t = nullptr;
    if (CanvasExists())
        s = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    else
        t = TextureOn(C().renderer, rendered);
    const int w = rendered->w, hgt = rendered->h;
    SDL_FreeSurface(rendered);
    if (!t && !s) return nullptr;
    ForgetText(*oldest);
    oldest->surface = s;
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
    const SDL_BlendMode mode = CurrentBlend(&alpha);
    if (CanvasActive()) {
        const BlendOp op = mode == SDL_BLENDMODE_ADD ? BlendOp::Add : BlendOp::Alpha;
        CanvasBlit(static_cast<const uint32_t*>(e->surface->pixels), e->surface->pitch / 4, e->w,
                   e->h, x, y, op, alpha);
        return;
    }
    if (!e->texture && e->surface) e->texture = TextureOn(C().renderer, e->surface);
    if (!e->texture) return;
    SDL_SetTextureBlendMode(e->texture, mode);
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
    for (TextEntry& e : textCache) ForgetText(e);
    for (auto& f : fonts.sizes)
        if (f.second) TTF_CloseFont(f.second);
    fonts.sizes.clear();
    fonts.file.clear();
    if (fonts.ttfStarted) TTF_Quit();
    fonts.ttfStarted = false;
}

void FreeAllImages() {
    StopDecoders();
    ClearTurned();
    for (Sheet& s : sheets) FreeSheetContents(s);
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
    if (C().drawNothing) return 0;
    sdlkit::Image* im = sdlkit::ImageOf(image);
    if (!im || !C().renderer) return -1;
    if (sdlkit::Invisible()) return 0;
    auto* sheet = sdlkit::ReadySheet(im);
    if (!sheet) return -1;
    return sdlkit::CopyAt(*im, *sheet, x, y, !transparent || sheet->opaque);
}

void PrepareTurns(int image, const double* angles, int count) {
    auto* im = sdlkit::ImageOf(image);
    if (!im || !C().renderer || !C().softwareRenderer) return;
    auto* sheet = sdlkit::ReadySheet(im);
    if (!sheet || !sheet->pixels || sheet->cellW > sdlkit::kMaxTurnedSideAtLoad ||
        sheet->cellH > sdlkit::kMaxTurnedSideAtLoad || im->src.w > sdlkit::kMaxTurnedSide ||
        im->src.h > sdlkit::kMaxTurnedSide)
        return;
    for (int k = 0; k < count; ++k) sdlkit::TurnedFor(image, im, *sheet, 1.0, angles[k], 0);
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
    if (C().drawNothing) return 0;
    SDL_Renderer* r = sdlkit::DrawRenderer();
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
    // An opaque fill is the canvas's own; blended fills and outlines are SDL's.
    if (filled && C().blendMode == 0 &&
        sdlkit::CanvasFill(rect.x, rect.y, rect.w, rect.h, colour & 0xFFFFFFu))
        return 0;
    sdlkit::NoteRendererDrawing();
    return filled ? SDL_RenderFillRect(r, &rect) : SDL_RenderDrawRect(r, &rect);
}

int DrawText(int x, int y, unsigned colour, const char* format, ...) {
    if (!format || !C().renderer) return -1;
    if (C().drawNothing) return 0;
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    sdlkit::DrawTextUtf8(x, y, colour, C().config.fontSize, buf);
    return 0;
}

int LoadImage(const char* path) {
    if (!C().renderer) return -1;
    int w = 0, h = 0;
    const int sheet = sdlkit::LoadSheet(path, 1, 0, 0, &w, &h);
    if (sheet < 0) return -1;
    return sdlkit::NewImage(sheet, SDL_Rect{0, 0, w, h});
}

int LoadImageCells(const char* path, int count, int across, int down, int cellWidth, int cellHeight,
                   int* handles) {
    if (!handles || count <= 0) return -1;
    for (int i = 0; i < count; ++i) handles[i] = -1;
    if (across <= 0 || down <= 0 || cellWidth <= 0 || cellHeight <= 0 || count > across * down)
        return -1;
    if (!C().renderer) return -1;
    int w = 0, h = 0;
    const int sheet = sdlkit::LoadSheet(path, count, cellWidth, cellHeight, &w, &h);
    if (sheet < 0) return -1;
    // Every cell must lie inside the picture.
    const int rows = (count + across - 1) / across;
    const bool fits = (count < across ? count : across) * cellWidth <= w && rows * cellHeight <= h;
    if (!fits) {
        sdlkit::FreeSheetContents(sdlkit::sheets[size_t(sheet)]);
        return -1;
    }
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
