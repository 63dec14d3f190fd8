// miltvan-tool stage render: draws every screen a stage reaches, with the game's block pictures,
// the scroll triggers and their targets, into one PNG that needs no display to make.
// SPDX-License-Identifier: MIT
#include "render.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include FT_FREETYPE_H

#include "kit/archive.h"
#include "kit/chooser_logic.h"
#include "kit/folders.h"
#include "kit/host_files.h"
#include "kit/kit.h"
#include "stage/stage_record.h"
#include "stage/stage_text.h"
#include "tools/raster/raster.h"

#ifndef MILTVAN_ARCHIVE_KEY
#error "MILTVAN_ARCHIVE_KEY comes from the build (CMake cache variable of the same name)"
#endif

namespace {

// Printed unchanged to stdout for --help or -h, and StageRender then returns 0 without reading any
// stage; the options it lists are the ones ParseOptions accepts.
const char kRenderHelp[] =
    "usage: miltvan-tool stage render STAGE -o PICTURE.png [--scale S] [--game DIR]\n"
    "\n"
    "Draws the whole stage into a PNG: every block with the game's own picture, every screen\n"
    "the scroll triggers reach (dashed), each live trigger as a mark with its kind letter (V "
    "view,\n"
    "T touch, A after, C count) and an arrow to the centre of the screen it scrolls to, the first\n"
    "screen (0,0)-(800,768) outlined in yellow, and a caption with the clear rule, the start\n"
    "values and the blocks by class. Needs no display.\n"
    "\n"
    "  STAGE       a stage file (.mtvn) or stage text\n"
    "  -o FILE     the PNG to write (replaced atomically)\n"
    "  --scale S   picture pixels per stage pixel, 0.05 to 8 (default 1)\n"
    "  --game DIR  the game folder whose block pictures are used, from image/ or image.pack as\n"
    "              the game finds them (default: ../game from the tool's folder in a build,\n"
    "              the installed data when installed, else build/game); a folder named\n"
    "              here without block pictures ends with status 1\n";

// The sheet's path relative to the game folder; LoadBlockSheet enters that folder before reading,
// so the path is resolved there.
const char kBlockSheetPath[] = "image\\MainGame\\Block\\BlockData01.png";
// Side of one block cell, in stage pixels and in sheet pixels alike; block positions are cell
// centres, so a block covers its centre plus or minus 16, half of this.
constexpr int kCell = 32;
// Cells per row of the block sheet: code c sits at column c % 10 and row c / 10, so code 23 starts
// at sheet pixel (96, 64).
constexpr int kSheetAcross = 10;
// The first screen in stage pixels, (0,0)-(800,768); every screen a trigger scrolls to has this
// size too.
constexpr int kFieldW = 800, kFieldH = 768;
// Sheet pixels with exactly this RGB become fully transparent in DecodePng, whatever their own
// alpha is.
constexpr int kKeyR = 86, kKeyG = 56, kKeyB = 56;  // the game's transparent colour

// Positions further out than this are nobody's stage; they are left out rather than drawn.
constexpr double kReach = 1e6;
// A picture larger than this is refused with a smaller scale to try.
constexpr long kMaxSide = 16384;
// 16 million pixels at 16 bytes each comes to about 256 MB for the image being drawn.
constexpr long kMaxPixels = 16L * 1000 * 1000;  // 16 bytes a pixel while drawing
constexpr int kPad = 16;                        // picture pixels around the stage
// The least height of the caption band; StageRender raises it when the caption wraps onto several
// lines.
constexpr int kCaptionH = 28;                   // picture pixels of the caption band

// Colour of everything that lies outside every screen.
const Rgba kBackground = C8(27, 30, 43);
// Fill of each screen a trigger scrolls to, other than the first.
const Rgba kScreenFill = C8(36, 40, 58);
// Fill of the first screen, painted after the target screens, so it covers any of them that
// overlap it.
const Rgba kFieldFill = C8(42, 47, 69);
// Dashed edge of each target screen.
const Rgba kScreenEdge = C8(128, 138, 180);
// The first screen's outline; nothing else is drawn in exactly this colour.
const Rgba kFieldOutline = C8(255, 216, 0);
// Indexed by BlockClassOf; the caption counts the same three classes in the order bullet,
// unbreakable, special.
const Rgba kClassColour[3] = {C8(210, 85, 60), C8(138, 143, 158), C8(76, 175, 80)};
// By trigger kind; the first is for no kind and is never drawn.
const char kKindLetter[] = {'?', 'V', 'T', 'A', 'C'};
// One colour per trigger kind, in the same order as the letters, used for the arrow, the ring and
// the letter.
const Rgba kKindColour[] = {C8(255, 255, 255), C8(95, 211, 95), C8(79, 195, 247), C8(255, 183, 77),
                            C8(240, 98, 146)};
// Both tables are indexed directly by triggerKind, so each needs one entry for every kind from 0
// to kTriggerKindLast; a new kind without a letter and a colour stops the build.
static_assert(sizeof kKindLetter == size_t(kTriggerKindLast + 1));
static_assert(sizeof kKindColour / sizeof kKindColour[0] == size_t(kTriggerKindLast + 1));

// Status 1 means the stage, the game folder or the output failed; UsageFail returns 2 for a
// mistake on the command line.
int Fail(const std::string& text) {
    std::fprintf(stderr, "miltvan-tool: %s\n", text.c_str());
    return 1;
}

// Same message form as Fail, plus a pointer to the help, and status 2.
int UsageFail(const std::string& text) {
    std::fprintf(stderr, "miltvan-tool: %s (try: miltvan-tool stage render --help)\n",
                 text.c_str());
    return 2;
}

// Warnings that let the render go on; they go to stderr, so stdout keeps only the one summary
// line.
void Note(const std::string& text) {
    std::fprintf(stderr, "miltvan-tool: note: %s\n", text.c_str());
}

// Filled by ParseOptions. An empty gameDir means no folder was named, which StageRender uses both
// to choose the default folder and to let a missing sheet pass with a note.
struct Options {
    std::string input, output, gameDir;
    double scale = 1.0;
    bool help = false;
};

// Every element of argv, starting at index 0, is read as an option or as the stage, so the caller
// passes only the arguments that follow the subcommand.
bool ParseOptions(int argc, char** argv, Options* o, std::string* why) {
    for (int i = 0; i < argc; ++i) {
        const std::string s = argv[i];
        // Takes the next argument as this option's value and moves i past it; at the end of argv
        // it fails and names the option, as in "-o needs a value".
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) {
                *why = s + " needs a value";
                return false;
            }
            *out = argv[++i];
            return true;
        };
        // Only a flag is set and parsing goes on, so a bad argument after --help still ends in a
        // usage error before any help is printed.
        if (s == "--help" || s == "-h") {
            o->help = true;
        } else if (s == "-o" || s == "--output") {
            if (!value(&o->output)) return false;
        } else if (s == "--game") {
            if (!value(&o->gameDir)) return false;
        } else if (s == "--scale") {
            std::string v;
            if (!value(&v)) return false;
            char* end = nullptr;
            o->scale = std::strtod(v.c_str(), &end);
            // Rejects an empty value, trailing text such as "2x", and anything outside 0.05..8;
            // the range test is negated so that NaN, which compares false, is rejected as well.
            if (v.empty() || *end != 0 || !(o->scale >= 0.05 && o->scale <= 8)) {
                *why = "--scale must be a number from 0.05 to 8";
                return false;
            }
        } else if (s.size() > 1 && s[0] == '-') {
            *why = "unknown option " + s;
            return false;
        } else if (o->input.empty()) {
            o->input = s;
        } else {
            *why = "stage render takes one stage";
            return false;
        }
    }
    return true;
}

// ---- the stage ----

// ---- the block pictures ----

struct BlockSheet {
    std::vector<Image> cells;  // kBlockTypes cells; an empty image where the sheet has none
    // Set only once the sheet has decoded; drawing still decides cell by cell, from each cell's
    // width, whether a picture exists.
    bool loaded = false;
};

// Decodes through libpng's simplified API into 8-bit RGBA, then converts each pixel with C8,
// turning the key colour transparent on the way.
bool DecodePng(const std::vector<unsigned char>& bytes, Image* out) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return false;
    // Refuses an empty image or a side over 8192 before the RGBA buffer is allocated.
    if (png.width == 0 || png.height == 0 || png.width > 8192 || png.height > 8192) {
        png_image_free(&png);
        return false;
    }
    // libpng converts whatever the file holds (palette, grey, 16-bit) to four bytes a pixel, which
    // is what the loop below indexes as rgba[i * 4] onwards.
    png.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(png));
    // A row stride of 0 makes libpng pack rows at their natural length, which the flat i * 4
    // indexing relies on.
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) return false;
    *out = Image(int(png.width), int(png.height));
    // px holds w * h pixels, one for each four-byte group of rgba.
    for (size_t i = 0; i < out->px.size(); ++i) {
        const unsigned char* p = &rgba[i * 4];
        // Only RGB is compared, so a key-coloured pixel is cleared even when it is opaque.
        const bool keyed = p[0] == kKeyR && p[1] == kKeyG && p[2] == kKeyB;
        out->px[i] = keyed ? Rgba{0, 0, 0, 0} : C8(p[0], p[1], p[2], p[3]);
    }
    return true;
}

// The game's data as seen from the tool's own folder: the built game folder of its build
// (build/bin/miltvan-tool -> build/game), else where the game itself looks (its own folder, then
// the installation's data folder: P/bin/miltvan-tool -> P/share/miltvan); else build/game from
// where it started.
std::string DefaultGameDir() {
    // Where the program's folder is known, two places are tried in turn before the fallback.
    const std::string program = ProgramFolder();
    if (!program.empty()) {
        // Taken only when HoldsGameData accepts it.
        const std::string built = ResolvePath(program, "../game");
        if (HoldsGameData(built)) return built;
        const DataFolderChoice data = FindDataFolder("", "/", program);
        if (!data.folder.empty()) return data.folder;
    }
    // A relative path, so it is resolved from the current directory.
    return "build/game";
}

// Reads the block sheet as the game does: from the game folder, through the archive look-up
// (image.pack stands in for image/) with the build's key.
bool LoadBlockSheet(const std::string& gameDir, BlockSheet* sheet, std::string* why) {
    // The cells are reset to empty images first, so a failed load leaves no picture from an
    // earlier one.
    sheet->cells.assign(kBlockTypes, Image());
    // The asset look-up reads paths relative to the current directory, so the directory is changed
    // for the read; it must be restored before anything later, such as the output path, is
    // resolved.
    const std::string back = CurrentDirectory();
    if (chdir(gameDir.c_str()) != 0) {
        *why = "cannot enter the game folder " + gameDir;
        return false;
    }
    // The key and the extension are set before the read, so ReadAssetFile can use image.pack when
    // image/ is absent.
    SetArchiveKey(MILTVAN_ARCHIVE_KEY);
    SetArchiveExtension("pack");
    std::vector<unsigned char> bytes;
    const bool read = ReadAssetFile(kBlockSheetPath, &bytes);
    // Archives are reset straight after this single read, before the directory is restored.
    ResetArchives();
    // The way back is checked before the read result, so failing to return fails the load even
    // when the sheet was read.
    if (chdir(back.c_str()) != 0) {
        *why = "cannot return to " + back;
        return false;
    }
    Image whole;
    if (!read) {
        *why = "no block pictures in " + gameDir + " (image/ or image.pack)";
        return false;
    }
    if (!DecodePng(bytes, &whole)) {
        *why = "the block pictures in " + gameDir + " are not a readable PNG";
        return false;
    }
    for (int code = 0; code < kBlockTypes; ++code) {
        // Code 0 is the sheet's top-left cell; a code whose cell lies past the sheet's bottom or
        // right edge stays an empty image.
        const int x = kCell * (code % kSheetAcross), y = kCell * (code / kSheetAcross);
        // Only whole cells are cropped; a partial cell at the sheet's edge stays empty and is
        // later drawn as a placeholder.
        if (x + kCell <= whole.w && y + kCell <= whole.h)
            sheet->cells[code] = Crop(whole, x, y, kCell, kCell);
    }
    sheet->loaded = true;
    return true;
}

// ---- captions and labels ----

// One face for every text of the picture, found through fontconfig.
class Font {
   public:
    // Tries three patterns in order and keeps the first face that FreeType opens; when none opens,
    // face_ stays null and Width and Draw do nothing.
    Font() {
        // If FreeType cannot start, no face is looked for, so usable() reports false.
        if (FT_Init_FreeType(&library_)) return;
        FcInit();
        for (const char* pattern : {"DejaVu Sans:bold", "sans-serif:bold", "sans-serif"}) {
            const std::string file = Find(pattern);
            if (!file.empty() && FT_New_Face(library_, file.c_str(), 0, &face_) == 0) break;
            // Cleared after each failed try, so face_ is non-null only when a face really opened.
            face_ = nullptr;
        }
    }
    ~Font() {
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    bool usable() const { return face_ != nullptr; }

    // Sums each byte's glyph advance in 26.6 fixed point and rounds up to whole pixels: advances
    // of 448 and 320 make 768, and (768 + 63) / 64 is 12. Bytes are taken one at a time, so a
    // multi-byte UTF-8 character is measured as several glyphs.
    int Width(const std::string& text, int size) {
        if (!face_) return 0;
        FT_Set_Pixel_Sizes(face_, 0, FT_UInt(size));
        long x = 0;
        for (unsigned char c : text)
            if (FT_Load_Char(face_, c, FT_LOAD_DEFAULT) == 0) x += face_->glyph->advance.x;
        return int((x + 63) / 64);
    }

    // Draws text with its baseline at y.
    void Draw(Image& img, const std::string& text, int x, int y, int size, Rgba colour) {
        if (!face_) return;
        FT_Set_Pixel_Sizes(face_, 0, FT_UInt(size));
        // The pen is kept in 26.6 fixed point, as FreeType's advances are.
        long pen = long(x) * 64;
        for (unsigned char c : text) {
            if (FT_Load_Char(face_, c, FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot g = face_->glyph;
            // bitmap_left and bitmap_top place the bitmap relative to the pen and the baseline, so
            // oy is the bitmap's top row, above y.
            const int ox = int(pen / 64) + g->bitmap_left, oy = y - g->bitmap_top;
            for (unsigned r = 0; r < g->bitmap.rows; ++r)
                for (unsigned col = 0; col < g->bitmap.width; ++col) {
                    const int tx = ox + int(col), ty = oy + int(r);
                    if (tx < 0 || ty < 0 || tx >= img.w || ty >= img.h) continue;
                    // Coverage of 0..255 becomes a blend weight of 0..1; rows are stepped by
                    // pitch, not by width.
                    const double k = g->bitmap.buffer[r * g->bitmap.pitch + col] / 255.0;
                    if (k > 0) BlendOver(img.at(tx, ty), colour, k);
                }
            pen += g->advance.x;
        }
    }

   private:
    // Asks fontconfig for the best match after the usual substitutions and returns its file path,
    // or an empty string; both patterns are destroyed on every way out.
    static std::string Find(const char* pattern) {
        FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
        if (!pat) return {};
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pat, &result);
        std::string file;
        FcChar8* path = nullptr;
        if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pat);
        return file;
    }

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// ---- layout ----

struct Box {
    // A default box is a point at the origin, so Add always keeps the origin inside it.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    void Add(double ax0, double ay0, double ax1, double ay1) {
        x0 = std::min(x0, ax0);
        y0 = std::min(y0, ay0);
        x1 = std::max(x1, ax1);
        y1 = std::max(y1, ay1);
    }
};

// Rejects NaN, infinities and anything more than a million pixels from the origin on either axis.
bool InReach(float x, float y) {
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= kReach && std::fabs(y) <= kReach;
}

bool LiveTrigger(const StageRecord& r, int t) { return IsLiveTrigger(r.triggerKind[t]); }

// Scroll offsets are in cells; 9999 cells is 319,968 stage pixels, which keeps every target screen
// well inside InReach's million.
bool ScrollInRange(const StageRecord& r, int t) {
    return r.triggerScrollX[t] >= -9999 && r.triggerScrollX[t] <= 9999 &&
           r.triggerScrollY[t] >= -9999 && r.triggerScrollY[t] <= 9999;
}

// The stage rectangle a trigger's scroll target shows: the view offset is added to stage
// positions, so the offset (32 sx, 32 sy) shows the stage from (-32 sx, -32 sy).
Box TargetScreen(const StageRecord& r, int t) {
    // scroll=(2,-3) gives left -64 and top 96, so the target screen is (-64,96)-(736,864).
    const double left = -32.0 * r.triggerScrollX[t], top = -32.0 * r.triggerScrollY[t];
    return Box{left, top, left + kFieldW, top + kFieldH};
}

// Stage points onto picture pixels.
struct Mapping {
    // x0 and y0 are the stage point drawn at picture pixel (kPad, captionH + kPad).
    double x0 = 0, y0 = 0, scale = 1;
    int captionH = kCaptionH;
    // With x0 = -32 and scale 0.5, stage x 0 lands at 16 + 32 * 0.5 = 32.
    double X(double sx) const { return kPad + (sx - x0) * scale; }
    double Y(double sy) const { return captionH + kPad + (sy - y0) * scale; }
};

// ---- drawing ----

void DashedRect(Image& img, int x0, int y0, int x1, int y1, Rgba colour) {
    const Paint p = Solid(colour);
    constexpr int kDash = 8;
    // Each edge alternates 8-pixel dashes and 8-pixel gaps, starting from the top-left corner with
    // the last dash clipped at the far corner; the lines lie one pixel inside the rectangle.
    for (int x = x0; x < x1; x += 2 * kDash) {
        FillRect(img, x, y0, std::min(x + kDash, x1), y0 + 1, p);
        FillRect(img, x, y1 - 1, std::min(x + kDash, x1), y1, p);
    }
    for (int y = y0; y < y1; y += 2 * kDash) {
        FillRect(img, x0, y, x0 + 1, std::min(y + kDash, y1), p);
        FillRect(img, x1 - 1, y, x1, std::min(y + kDash, y1), p);
    }
}

// One block picture with its top-left at picture pixel (left, top): nearest pixel when
// enlarged, the mean of the covered pixels when reduced.
void DrawCell(Image& img, const Image& cell, double left, double top, double scale) {
    // Covers every picture pixel the scaled cell touches, even partly, clipped to the image.
    const int X0 = int(std::floor(left)), Y0 = int(std::floor(top));
    const int X1 = int(std::ceil(left + kCell * scale)), Y1 = int(std::ceil(top + kCell * scale));
    for (int Y = std::max(0, Y0); Y < std::min(img.h, Y1); ++Y)
        for (int X = std::max(0, X0); X < std::min(img.w, X1); ++X) {
            if (scale >= 1) {
                // Maps the pixel's centre back into the cell: at scale 2 with left 10, pixel 13
                // has centre 13.5, and (13.5 - 10) / 2 = 1.75, so cell column 1.
                const int u = int(std::floor((X + 0.5 - left) / scale));
                const int v = int(std::floor((Y + 0.5 - top) / scale));
                if (u >= 0 && v >= 0 && u < kCell && v < kCell)
                    BlendOver(img.at(X, Y), cell.at(u, v), 1);
                continue;
            }
            // Takes the cell pixels whose centres fall inside this picture pixel: at scale 0.5
            // with left 0, pixel 3 gives u0 = ceil(5.5) = 6 and u1 = ceil(7.5) = 8, so columns 6
            // and 7.
            const int u0 = int(std::ceil((X - left) / scale - 0.5));
            const int u1 = int(std::ceil((X + 1 - left) / scale - 0.5));
            const int v0 = int(std::ceil((Y - top) / scale - 0.5));
            const int v1 = int(std::ceil((Y + 1 - top) / scale - 0.5));
            // Colour is summed weighted by alpha, so transparent key pixels add no colour; n also
            // counts covered positions outside the cell, so the mean alpha fades at the cell's
            // edge.
            double r = 0, g = 0, b = 0, a = 0;
            int n = 0;
            for (int v = v0; v < v1; ++v)
                for (int u = u0; u < u1; ++u, ++n) {
                    if (u < 0 || v < 0 || u >= kCell || v >= kCell) continue;
                    const Rgba& c = cell.at(u, v);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            // A fully transparent area leaves the picture as it was.
            if (n == 0 || a <= 0) continue;
            const Rgba mean{float(r / a), float(g / a), float(b / a), float(a / n)};
            BlendOver(img.at(X, Y), mean, 1);
        }
}

// A block without a picture: a square in its class colour, crossed when the code is no block.
void DrawPlaceholder(Image& img, int32_t type, double left, double top, double scale) {
    const double size = kCell * scale;
    const Rgba colour = kClassColour[BlockClassOf(type)];
    // Inset by one scaled stage pixel on every side, so neighbouring squares stay apart.
    FillRect(img, int(std::lround(left + scale)), int(std::lround(top + scale)),
             int(std::lround(left + size - scale)), int(std::lround(top + size - scale)),
             Solid(colour));
    // A code outside 0..kBlockTypes-1 is crossed in magenta; a valid code without a sheet cell
    // gets only the square.
    if (type < 0 || type >= kBlockTypes) {
        const Paint p = Solid(C8(255, 0, 255));
        Line(img, left, top, left + size, top + size, std::max(1.0, 2 * scale), p);
        Line(img, left + size, top, left, top + size, std::max(1.0, 2 * scale), p);
    }
}

void Arrow(Image& img, double ax, double ay, double bx, double by, Rgba colour) {
    const double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
    // An arrow shorter than one pixel is skipped, which also keeps the division by len away from
    // zero.
    if (len < 1) return;
    const double ux = dx / len, uy = dy / len;
    // The head is 14 pixels long, or half the arrow for short arrows.
    const double head = std::min(14.0, len / 2);
    const Paint p = Solid(colour);
    // The 2-pixel shaft stops 0.8 of a head length before the tip, so it ends inside the head and
    // does not stick out past the point.
    Line(img, ax, ay, bx - ux * head * 0.8, by - uy * head * 0.8, 2.0, p);
    // Triangle with its tip at the target and its base corners one head length back, 0.45 of a
    // head length to each side.
    FillPolygon(img,
                {bx, by, bx - ux * head - uy * head * 0.45, by - uy * head + ux * head * 0.45,
                 bx - ux * head + uy * head * 0.45, by - uy * head - ux * head * 0.45},
                p);
}

std::string ClearText(const StageRecord& r) {
    // An unknown rule is shown by its number rather than refused.
    if (!IsKnownClearRule(r.clearRule)) return "clear rule=" + std::to_string(r.clearRule);
    std::string text = std::string("clear ") + ClearRuleWord(r.clearRule);
    // Only the count rule carries a target worth showing.
    if (r.clearRule == kClearCount) text += " " + std::to_string(r.clearTarget);
    return text;
}

std::string TriggerLabel(const StageRecord& r, int t) {
    std::string label = "#" + std::to_string(t);
    if (r.triggerKind[t] == kTriggerAfter) label += " after #" + std::to_string(r.triggerValue[t]);
    if (r.triggerKind[t] == kTriggerTouchCount)
        label += " touch " + std::to_string(int64_t(r.triggerValue[t]) + 1);
    if (r.triggerRepeat[t] != 0) label += " repeats";
    return label;
}

std::string BaseName(const std::string& path) {
    // Only '/' separates folders here.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The whole image is encoded in memory first, so a failed encode writes nothing, and
// WriteBytesAtomic then replaces the file as the help promises.
bool WritePngAtomic(const std::string& path, const Image& img) {
    std::vector<unsigned char> png;
    return EncodePng(img, &png) && WriteBytesAtomic(path, png.data(), png.size());
}

}  // namespace

// Text has no NUL bytes; a stage file always has some.
bool ReadStageInput(const std::string& path, StageRecord* out, std::string* why) {
    // 64 MiB, the largest input taken as a stage file or stage text.
    constexpr size_t kMaxInput = 64 * 1024 * 1024;
    HostFile file;
    // One byte more than the limit is requested, so an oversized file is reported as too large
    // rather than read cut short.
    if (!ReadHostFile(path, kMaxInput + 1, &file)) {
        *why = path + ": cannot read the file (" + file.problem + ")";
        return false;
    }
    if (file.size > kMaxInput) {
        *why = path + ": too large to be a stage file or stage text";
        return false;
    }
    const std::string bytes(file.bytes.begin(), file.bytes.end());
    *out = StageRecord{};
    // A NUL byte or a size of exactly kStageFileSize means a stage file; anything else is parsed
    // as text, so a NUL-free input of exactly that size is also read as a stage file.
    if (bytes.find('\0') == std::string::npos && long(bytes.size()) != kStageFileSize) {
        std::string textWhy;
        if (StageFromText(bytes, out, &textWhy)) return true;
        *why = path + ": neither a stage file nor stage text (" + textWhy + ")";
        return false;
    }
    // Raw bytes are copied over the record, as many as fit; with a shorter file the rest stays
    // zero from the reset above.
    std::memcpy(out, bytes.data(), std::min(bytes.size(), sizeof(StageRecord)));
    // A size mismatch is only noted; the record is still used.
    if (long(bytes.size()) != kStageFileSize)
        Note(path + " is " + std::to_string(bytes.size()) + " bytes, not " +
             std::to_string(kStageFileSize) +
             (long(bytes.size()) < kStageFileSize ? " (the rest reads as zero)"
                                                  : " (the rest is ignored)"));
    return true;
}

// Parses the options, reads the stage, loads the block pictures, measures everything the stage
// reaches, lays out the caption, checks the picture size, then draws in layers (screens, grid,
// blocks, arrows, outline, marks, caption) and writes the PNG.
int StageRender(int argc, char** argv) {
    Options o;
    std::string why;
    // A bad command line returns 2 before any file is touched.
    if (!ParseOptions(argc, argv, &o, &why)) return UsageFail(why);
    if (o.help) {
        std::fputs(kRenderHelp, stdout);
        return 0;
    }
    if (o.input.empty()) return UsageFail("stage render needs a stage");
    if (o.output.empty()) return UsageFail("stage render needs -o PICTURE.png");

    // r is a read-only view of the record that ReadStageInput fills.
    std::unique_ptr<StageRecord> owned(new StageRecord());
    const StageRecord& r = *owned;
    if (!ReadStageInput(o.input, owned.get(), &why)) return Fail(why);

    BlockSheet sheet;
    // A game folder named on the command line must hold the pictures: a picture of plain
    // squares is no answer to a typing mistake. Without one, the squares are drawn with a note.
    const bool gameNamed = !o.gameDir.empty();
    // The default folder is chosen only when none was named, so gameNamed keeps telling the two
    // cases apart.
    if (!gameNamed) o.gameDir = DefaultGameDir();
    if (!LoadBlockSheet(o.gameDir, &sheet, &why)) {
        if (gameNamed) return Fail("--game " + o.gameDir + ": " + why);
        Note(why + "; blocks are drawn as squares in their class colour");
    }

    // Everything the stage reaches: the first screen, the blocks, the trigger marks and the
    // screens the triggers scroll to.
    Box box{0, 0, kFieldW, kFieldH};
    // Screens reached by triggers other than the first, each listed once.
    std::vector<Box> screens;
    // Counted for the caption and the summary: unreachable covers both blocks and triggers,
    // badTargets only triggers.
    int byClass[3] = {}, blocks = 0, unreachable = 0, triggers = 0, badTargets = 0;
    for (int i = 0; i < kBlockSlots; ++i) {
        // Only slots whose used flag is exactly 1 count as blocks.
        if (r.blockUsed[i] != 1) continue;
        ++blocks;
        // Blocks are counted by class before the reach check, so the caption still includes blocks
        // that are left out of the picture.
        byClass[BlockClassOf(r.blockType[i])]++;
        if (!InReach(r.blockX[i], r.blockY[i])) {
            ++unreachable;
            continue;
        }
        box.Add(r.blockX[i] - 16.0, r.blockY[i] - 16.0, r.blockX[i] + 16.0, r.blockY[i] + 16.0);
    }
    for (int t = 0; t < kTriggerSlots; ++t) {
        if (!LiveTrigger(r, t)) continue;
        ++triggers;
        if (!InReach(r.triggerX[t], r.triggerY[t])) {
            ++unreachable;
            continue;
        }
        box.Add(r.triggerX[t] - 16.0, r.triggerY[t] - 16.0, r.triggerX[t] + 16.0,
                r.triggerY[t] + 16.0);
        // A trigger with an out-of-range target keeps its mark; only its screen and its arrow are
        // dropped.
        if (!ScrollInRange(r, t)) {
            ++badTargets;
            continue;
        }
        const Box s = TargetScreen(r, t);
        box.Add(s.x0, s.y0, s.x1, s.y1);
        // The first screen is filled and outlined separately, so it is never listed; screens are
        // matched by top-left corner alone because every target has the same size.
        const bool first = s.x0 == 0 && s.y0 == 0;
        const bool known = std::any_of(screens.begin(), screens.end(),
                                       [&](const Box& b) { return b.x0 == s.x0 && b.y0 == s.y0; });
        if (!first && !known) screens.push_back(s);
    }
    if (unreachable)
        Note(std::to_string(unreachable) +
             " block(s) or trigger(s) lie at no real position or beyond a million pixels and are "
             "left out");
    if (badTargets)
        Note(std::to_string(badTargets) +
             " trigger(s) scroll outside -9999..9999 cells; their arrows are left out");

    // One cell of room around the stage, on whole pixels so that cells land on whole pixels.
    Mapping m;
    m.scale = o.scale;
    // Origin floored, with one cell of margin: box.x0 = -64.5 gives m.x0 = -65 - 32 = -97.
    m.x0 = std::floor(box.x0) - kCell;
    m.y0 = std::floor(box.y0) - kCell;
    // The span runs from the floored origin to the ceiled far edge plus one cell, so it is a whole
    // number of pixels.
    const double spanX = std::ceil(box.x1) + kCell - m.x0, spanY = std::ceil(box.y1) + kCell - m.y0;
    const double w = std::ceil(spanX * m.scale) + 2 * kPad;

    // The caption: one line where the picture is wide enough, else its parts on as many lines
    // as they need, so a small picture shows all of it.
    Font font;
    const std::string parts[] = {
        BaseName(o.input),
        ClearText(r),
        "start speed=" + std::to_string(r.scrollSpeedMax) + " lives=" + std::to_string(r.lives) +
            " bombs=" + std::to_string(r.bombs) + " balls=" + std::to_string(r.ballStock),
        "blocks " + std::to_string(byClass[0]) + " bullet, " + std::to_string(byClass[1]) +
            " unbreakable, " + std::to_string(byClass[2]) + " special",
        "triggers " + std::to_string(triggers),
    };
    // Caption width available between the two side pads.
    const int room = int(w) - 2 * kPad;
    // Starts at 15 pixels and shrinks one pixel a pass, down to 11, while the caption needs more
    // than one line.
    int captionSize = 15;
    std::vector<std::string> captionLines;
    for (;;) {
        // Whole parts where they fit, with a wide gap between them; a part wider than the
        // picture word by word.
        captionLines.clear();
        for (const std::string& part : parts) {
            if (!captionLines.empty() &&
                font.Width(captionLines.back() + "   " + part, captionSize) <= room) {
                captionLines.back() += "   " + part;
                continue;
            }
            if (font.Width(part, captionSize) <= room) {
                captionLines.push_back(part);
                continue;
            }
            // A part too wide for a line is split at its spaces onto fresh lines.
            captionLines.push_back("");
            size_t start = 0;
            bool firstWord = true;
            while (start < part.size()) {
                size_t end = part.find(' ', start);
                if (end == std::string::npos) end = part.size();
                const std::string word = part.substr(start, end - start);
                start = end + 1;
                const std::string joined = firstWord ? word : captionLines.back() + " " + word;
                // The first word of a split part is always placed, even when it alone is wider
                // than the room.
                if (firstWord || font.Width(joined, captionSize) <= room)
                    captionLines.back() = joined;
                else
                    captionLines.push_back(word);
                firstWord = false;
            }
        }
        // Stops as soon as everything fits on one line, or at size 11 with however many lines it
        // then takes.
        if (captionLines.size() == 1 || captionSize <= 11) break;
        --captionSize;
    }
    const int lineH = captionSize + 6;
    // Six pixels of leading per line plus eight of margin, never less than the fixed band.
    m.captionH = std::max(kCaptionH, int(captionLines.size()) * lineH + 8);
    const double h = std::ceil(spanY * m.scale) + 2 * kPad + m.captionH;
    if (w > kMaxSide || h > kMaxSide || w * h > double(kMaxPixels)) {
        // The scale that would fit is the tightest of the two side limits and the pixel limit,
        // whose square root is taken because pixels grow with the square of scale: 64 million
        // pixels at scale 1 gives sqrt(16 / 64) = 0.5. It is floored to two decimals.
        const double fit =
            m.scale * std::min({kMaxSide / w, kMaxSide / h, std::sqrt(kMaxPixels / (w * h))});
        char text[200];
        if (fit >= 0.05)
            std::snprintf(text, sizeof text,
                          "the stage spans %.0f x %.0f pixels, too large to draw at scale %g; try "
                          "--scale %.2f",
                          spanX, spanY, m.scale, std::floor(fit * 100) / 100);
        else
            std::snprintf(text, sizeof text,
                          "the stage spans %.0f x %.0f pixels, too large to draw at any scale",
                          spanX, spanY);
        return Fail(text);
    }
    Image img(int(w), int(h), kBackground);
    auto X = [&](double sx) { return int(std::lround(m.X(sx))); };
    auto Y = [&](double sy) { return int(std::lround(m.Y(sy))); };

    // The screens, the field, and a faint cell grid where cells are large enough to see.
    for (const Box& s : screens)
        FillRect(img, X(s.x0), Y(s.y0), X(s.x1), Y(s.y1), Solid(kScreenFill));
    FillRect(img, X(0), Y(0), X(kFieldW), Y(kFieldH), Solid(kFieldFill));
    // The grid is drawn only from scale 0.5 up, where a cell is at least 16 pixels across.
    if (m.scale >= 0.5) {
        const Paint grid = Solid(Rgba{1, 1, 1, 0.05f});
        for (double sx = m.x0; sx <= m.x0 + spanX; sx += kCell)
            FillRect(img, X(sx), Y(m.y0), X(sx) + 1, Y(m.y0 + spanY), grid);
        for (double sy = m.y0; sy <= m.y0 + spanY; sy += kCell)
            FillRect(img, X(m.x0), Y(sy), X(m.x0 + spanX), Y(sy) + 1, grid);
    }
    // Dashed edges come after all the fills, so the field fill cannot hide them.
    for (const Box& s : screens) DashedRect(img, X(s.x0), Y(s.y0), X(s.x1), Y(s.y1), kScreenEdge);

    // Blocks in slot order, as play draws them.
    for (int i = 0; i < kBlockSlots; ++i) {
        if (r.blockUsed[i] != 1 || !InReach(r.blockX[i], r.blockY[i])) continue;
        const int32_t type = r.blockType[i];
        const double left = m.X(r.blockX[i] - 16.0), top = m.Y(r.blockY[i] - 16.0);
        // A valid code with a full 32-pixel cell gets its picture; anything else, including every
        // block when the sheet failed to load, gets a placeholder.
        if (type >= 0 && type < kBlockTypes && sheet.cells[type].w == kCell)
            DrawCell(img, sheet.cells[type], left, top, m.scale);
        else
            DrawPlaceholder(img, type, left, top, m.scale);
    }

    // The arrows of the triggers, under the outline and the marks.
    for (int k = 0; k < kTriggerSlots; ++k) {
        // The same triggers that added a target screen while measuring get an arrow to its centre.
        if (!LiveTrigger(r, k) || !InReach(r.triggerX[k], r.triggerY[k]) || !ScrollInRange(r, k))
            continue;
        const Box s = TargetScreen(r, k);
        Arrow(img, m.X(r.triggerX[k]), m.Y(r.triggerY[k]), m.X((s.x0 + s.x1) / 2),
              m.Y((s.y0 + s.y1) / 2), kKindColour[r.triggerKind[k]]);
    }
    // The first screen, outlined just outside so that no block at its edge is covered.
    const int t = std::max(1, int(std::lround(2 * m.scale)));
    const Paint outline = Solid(kFieldOutline);
    const int fx0 = X(0), fy0 = Y(0), fx1 = X(kFieldW), fy1 = Y(kFieldH);
    // The four bars lie just outside the field's edges, top and bottom bars reaching over the
    // corners.
    FillRect(img, fx0 - t, fy0 - t, fx1 + t, fy0, outline);
    FillRect(img, fx0 - t, fy1, fx1 + t, fy1 + t, outline);
    FillRect(img, fx0 - t, fy0, fx0, fy1, outline);
    FillRect(img, fx1, fy0, fx1 + t, fy1, outline);

    // The trigger marks.
    for (int k = 0; k < kTriggerSlots; ++k) {
        if (!LiveTrigger(r, k) || !InReach(r.triggerX[k], r.triggerY[k])) continue;
        const double cx = m.X(r.triggerX[k]), cy = m.Y(r.triggerY[k]);
        const Rgba colour = kKindColour[r.triggerKind[k]];
        // A dark disc under the ring keeps the letter readable over blocks.
        FillCircle(img, cx, cy, 11, Solid(C8(20, 20, 28)));
        Ring(img, cx, cy, 10, 2.5, Solid(colour));
        const std::string letter(1, kKindLetter[r.triggerKind[k]]);
        // The letter is centred horizontally by its measured width, with its baseline five pixels
        // below the mark's centre.
        font.Draw(img, letter, int(std::lround(cx - font.Width(letter, 13) / 2.0)),
                  int(std::lround(cy + 5)), 13, colour);
        font.Draw(img, TriggerLabel(r, k), int(std::lround(cx + 15)), int(std::lround(cy + 4)), 11,
                  C8(235, 235, 245));
    }

    // The caption.
    FillRect(img, 0, 0, img.w, m.captionH, Solid(C8(16, 18, 26)));
    // Centres the block of caption lines vertically in the band; each baseline sits five pixels
    // above the bottom of its line.
    const int firstBaseline = (m.captionH - int(captionLines.size()) * lineH) / 2 + lineH - 5;
    for (size_t i = 0; i < captionLines.size(); ++i)
        font.Draw(img, captionLines[i], kPad, firstBaseline + int(i) * lineH, captionSize,
                  C8(240, 240, 250));
    if (!font.usable()) Note("no font found; the picture has no caption or trigger letters");

    if (!WritePngAtomic(o.output, img)) return Fail(o.output + ": cannot write");
    // The single stdout line on success.
    std::printf("%s: %d x %d pixels, %d blocks, %d triggers, %zu screens besides the first\n",
                o.output.c_str(), img.w, img.h, blocks, triggers, screens.size());
    return 0;
}
