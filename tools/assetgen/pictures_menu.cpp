// Pictures of the front end: opening, title menu, stage select, the characters' signs, options
// and the stage editor's panels.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "editor/panel_buttons.h"
#include "pictures.h"

// Shared with the mage pictures, where Aura, NamePlate and DecorationPicture index them by
// character number 0..2. These arrays, and kCharacterRole below, must keep the same order: moon,
// sun, star.
const Rgba kCharacterColour[3] = {C8(110, 180, 255), C8(255, 160, 70), C8(190, 120, 255)};
const char* const kCharacterJp[3] = {"ルナ", "ソル", "ステラ"};
const char* const kCharacterEn[3] = {"LUNA", "SOL", "STELLA"};

namespace {

// These live in this file's unnamed namespace, so they have internal linkage and do not clash with
// the same-named helpers in the mages file.
Rgba White(double a) { return Rgba{1, 1, 1, float(a)}; }
Rgba Black(double a) { return Rgba{0, 0, 0, float(a)}; }

// Used only by MakeMenuPictures, which joins each entry to the character's Japanese name for the
// character option values.
const char* kCharacterRole[3] = {"月の魔導士", "陽の魔導士", "星の魔導士"};

}  // namespace

// Any c other than 0 or 1 falls through to the star, so only 0..2 give distinct signs. The
// crescent's SDF box is widened by 2 px on the low side and 3 px on the high side, leaving room
// for the antialiased edge.
void Emblem(Image& img, int c, double cx, double cy, double r, const Paint& p) {
    if (c == 0) {
        FillSdf(
            img, int(cx - r - 2), int(cy - r - 2), int(cx + r + 3), int(cy + r + 3),
            [=](double x, double y) {
                // Signed distances are negative inside, so max(a, -b) keeps points that are inside
                // circle a and outside circle b. For r = 22, the bite circle has radius 18.04 and
                // is centred 9.24 right and 6.16 up, so the crescent opens towards the upper
                // right.
                double a = SdCircle(x, y, cx, cy, r);
                double b = SdCircle(x, y, cx + r * 0.42, cy - r * 0.28, r * 0.82);
                return std::max(a, -b);
            },
            p);
    } else if (c == 1) {
        FillCircle(img, cx, cy, r * 0.55, p);
        // Twelve rays, one every 30 degrees. Each is a triangle with its tip on radius r and its
        // base corners at ±8 degrees on radius 0.66 r. For k = 0 the tip is at (cx + r, cy).
        for (int k = 0; k < 12; ++k) {
            double a = k * 30 * M_PI / 180, b = (k * 30 + 8) * M_PI / 180,
                   d = (k * 30 - 8) * M_PI / 180;
            FillPolygon(img,
                        {cx + std::cos(a) * r, cy + std::sin(a) * r, cx + std::cos(b) * r * 0.66,
                         cy + std::sin(b) * r * 0.66, cx + std::cos(d) * r * 0.66,
                         cy + std::sin(d) * r * 0.66},
                        p);
        }
    } else {
        // A five-pointed star and, over it, a smaller four-pointed sparkle turned 45 degrees, both
        // filled with the same paint.
        FillPolygon(img, StarPoints(cx, cy, r, r * 0.42, 5, 0), p);
        FillPolygon(img, StarPoints(cx, cy, r * 0.55, r * 0.16, 4, 45), p);
    }
}

namespace {

// Every front-end picture except the trigger marks, the options-table pictures, the area sheet and
// the stage cards goes into the effect table through this.
void SaveEF(const std::string& dir, int slot, const Image& img) {
    SavePicture(dir, kTableEffect, slot, img);
}

// All the linework goes into the separate layer s in one colour. Glow then builds the halo from s
// onto img, and s is blitted last so the sharp lines sit on top of their own halo. Swapping the
// last two calls would lay the halo over the lines.
Image OpeningRing() {
    Image img(512, 512);
    Image s(512, 512);
    Rgba c = C8(140, 220, 255);
    Ring(s, 256, 256, 240, 8, Solid(c));
    Ring(s, 256, 256, 222, 2, Solid(c));
    Ring(s, 256, 256, 150, 3, Solid(c));
    // 72 ticks, one every 5 degrees. Every sixth tick (every 30 degrees) starts at radius 196
    // instead of 208 and is 3 px wide instead of 1.5. All ticks end at 218, just inside the thin
    // ring at 222.
    for (int k = 0; k < 72; ++k) {
        double a = k * 5 * M_PI / 180, r1 = k % 6 == 0 ? 196 : 208;
        Line(s, 256 + std::cos(a) * r1, 256 + std::sin(a) * r1, 256 + std::cos(a) * 218,
             256 + std::sin(a) * 218, k % 6 == 0 ? 3 : 1.5, Solid(c));
    }
    // Two triangles on radius 148, one turned 180 degrees, form a six-pointed star just inside the
    // ring at 150.
    StrokePolygon(s, RegularPoints(256, 256, 148, 3, 0), 3, Solid(c));
    StrokePolygon(s, RegularPoints(256, 256, 148, 3, 180), 3, Solid(c));
    for (int k = 0; k < 6; ++k) {
        // The -90 puts the first dot straight above the centre, since y grows downwards; the rest
        // follow every 60 degrees on radius 180.
        double a = (k * 60 - 90) * M_PI / 180;
        FillCircle(s, 256 + std::cos(a) * 180, 256 + std::sin(a) * 180, 9, Solid(c));
    }
    FillPolygon(s, StarPoints(256, 256, 60, 22, 4, 0), Solid(White(1)));
    Glow(img, s, 12, C8(60, 160, 255), 1.4, false);
    Blit(img, s, 0, 0);
    return img;
}

// Both lines are drawn with align 1 at x 360, the middle of the 720 px card. The outlined style's
// fill is replaced by a gradient running from y 40 to 130, which covers the big glyphs.
Image TitleCard() {
    Image img(720, 200);
    TextStyle t = Outlined(92, White(1), C8(20, 40, 100), 3);
    t.fill = Linear(0, 40, White(1), 0, 130, C8(150, 215, 255));
    t.glow = 18;
    t.glowColour = WithAlpha(C8(60, 160, 255), 0.8);
    DrawText(img, "ミルトヴァン", 360, 80, t, 1);
    TextStyle e = Style(28, C8(190, 230, 255), Face::Latin);
    e.glow = 6;
    e.glowColour = WithAlpha(C8(60, 160, 255), 0.6);
    DrawText(img, "M I L T V A N", 360, 152, e, 1);
    DrawText(img, "BLOCKS  x  BULLETS", 360, 184, Style(13, C8(150, 190, 240), Face::Latin), 1);
    return img;
}

// Eight spinner dots on an 11 px circle. Each later dot is bigger and more opaque: k = 0 has
// radius 2.2 at alpha 0.25, k = 7 has radius 3.95 at alpha 0.95, so the dots read as a trail.
Image Loading() {
    Image img(240, 56);
    FillRoundRect(img, 2, 4, 238, 52, 24, Solid(C8(22, 28, 64, 225)));
    StrokeRoundRect(img, 2.5, 4.5, 237.5, 51.5, 23.5, 1.5, Solid(WithAlpha(pal::cyan, 0.9)));
    for (int k = 0; k < 8; ++k) {
        double a = k * 45 * M_PI / 180;
        FillCircle(img, 30 + std::cos(a) * 11, 28 + std::sin(a) * 11, 2.2 + k * 0.25,
                   Solid(WithAlpha(pal::cyan, 0.25 + k * 0.1)));
    }
    DrawText(img, "読み込み中…", 56, 22, Style(18, White(1)), 0);
    DrawText(img, "NOW LOADING", 57, 42, Style(10, pal::cyan, Face::Latin), 0);
    return img;
}

// i must be 0..4. All three tables have five entries and nothing checks the index.
Image TitleItem(int i) {
    static const char* jp[5] = {"ゲームスタート", "ギャラリー", "ステージエディット",
                                "ステージファイル", "オプション"};
    static const char* en[5] = {"GAME START", "PICTURE GALLERY", "STAGE EDITOR",
                                "PLAY A STAGE FILE", "OPTIONS"};
    static const Rgba accent[5] = {C8(86, 214, 255), C8(255, 120, 180), C8(255, 200, 80),
                                   C8(120, 230, 150), C8(170, 140, 255)};
    Image img(400, 110);
    Rgba a = accent[i];
    // A parallelogram slanted 30 px. The top edge runs from 34 to 396 and the bottom edge from 4
    // to 366.
    std::vector<double> plate = {34, 14, 396, 14, 366, 96, 4, 96};
    // The shadow is the plate moved 4 px right and 6 px down. It is only the source for Glow and
    // is never blitted, so only its blurred form shows.
    Image shadow(400, 110);
    FillPolygon(shadow, {38, 20, 398, 20, 370, 102, 8, 102}, Solid(Black(0.35)));
    Glow(img, shadow, 6, C8(20, 24, 60), 0.8, false);
    FillPolygon(img, plate, Linear(0, 14, C8(44, 54, 110), 0, 96, C8(16, 20, 50)));
    // The accent strip is the plate's left end: 62 px wide with the same slant, so its edges run
    // parallel to the plate's.
    FillPolygon(img, {34, 14, 96, 14, 66, 96, 4, 96},
                Linear(0, 14, Mix(a, White(1), 0.3), 0, 96, Mix(a, Black(1), 0.3)));
    StrokePolygon(img, plate, 2.5, Solid(a));
    Line(img, 100, 19, 390, 19, 1, Solid(White(0.35)));
    // Two digits plus the terminator fit in four bytes; i = 0 gives "01". snprintf truncates
    // rather than overruns if i + 1 ever has more digits.
    char num[4];
    std::snprintf(num, sizeof num, "%02d", i + 1);
    TextStyle n = Style(26, White(1), Face::Latin);
    n.shadow = 2;
    DrawText(img, num, 50, 56, n, 1);
    // Fit is given 270 px as the room for the Japanese label, which starts at x 102 on the plate.
    TextStyle t = Fit(jp[i], Outlined(34, White(1), C8(10, 12, 36), 1.5), 270);
    t.shadow = 3;
    DrawText(img, jp[i], 102, 46, t, 0);
    DrawText(img, en[i], 104, 78, Style(13, a, Face::Latin), 0);
    return img;
}

// A 56 px header bar with a 3 px cyan rule under it, then three row bands 148 px tall at tops 118,
// 374 and 630. For the last band, top + 148 = 778, so the min calls clip it, and its bottom rule,
// at the image's bottom edge.
Image SelectOverlay() {
    Image img(1024, 768);
    FillRect(img, 0, 0, 1024, 56, Linear(0, 0, C8(24, 30, 70, 235), 0, 56, C8(24, 30, 70, 200)));
    FillRect(img, 0, 56, 1024, 59, Solid(WithAlpha(pal::cyan, 0.9)));
    TextStyle h = Outlined(28, White(1), C8(10, 12, 40), 1.5);
    DrawText(img, "ステージセレクト", 24, 26, h, 0);
    DrawText(img, "STAGE SELECT", 270, 30, Style(14, pal::cyan, Face::Latin), 0);
    // Align 2 right-aligns the key hints so they end at x 1004, 20 px from the right edge.
    DrawText(img, "↑↓ 列   ←→ 選ぶ   Enter / Z 決定   X 戻る", 1004, 28, Style(16, White(0.95)), 2);
    static const char* jp[3] = {"エリア", "ステージ", "裏ステージ"};
    static const char* en[3] = {"AREA", "STAGE", "HIDDEN STAGE"};
    static const Rgba ac[3] = {pal::cyan, pal::gold, pal::magenta};
    for (int r = 0; r < 3; ++r) {
        int top = 118 + 256 * r;
        // faint band of the row and its tab
        FillRect(img, 0, top, 1024, std::min(768, top + 148), Solid(C8(40, 60, 120, 20)));
        FillRect(img, 0, top, 1024, top + 1, Solid(C8(40, 60, 120, 60)));
        FillRect(img, 0, std::min(767, top + 147), 1024, std::min(768, top + 148),
                 Solid(C8(40, 60, 120, 60)));
        // Each row's tab sits just above its band, from top − 34 down to top. It is 200 px wide at
        // the top and 224 px at the base. Its Japanese caption is left-aligned at 16, and its
        // English one is right-aligned at 200.
        std::vector<double> tab = {0,   double(top - 34), 200, double(top - 34),
                                   224, double(top),      0,   double(top)};
        FillPolygon(img, tab,
                    Linear(0, top - 34, WithAlpha(Mix(ac[r], Black(1), 0.35), 0.95), 0, top,
                           WithAlpha(Mix(ac[r], Black(1), 0.6), 0.95)));
        DrawText(img, jp[r], 16, top - 17, Outlined(20, White(1), Black(0.4), 1), 0);
        DrawText(img, en[r], 200, top - 15, Style(10, White(0.85), Face::Latin), 2);
    }
    return img;
}

// 148 px tall, the same height as the overlay's row bands. The glowing frame spans x 352..672,
// which is 320 px centred on 512.
Image RowCursor() {
    Image img(1024, 148);
    FillRect(img, 0, 0, 1024, 148, Linear(0, 0, C8(86, 214, 255, 70), 0, 74, C8(86, 214, 255, 20)));
    FillRect(img, 0, 0, 1024, 3, Solid(C8(86, 214, 255, 230)));
    FillRect(img, 0, 145, 1024, 148, Solid(C8(86, 214, 255, 230)));
    Image frame(1024, 148);
    StrokeRoundRect(frame, 352, 6, 672, 142, 14, 4, Solid(pal::cyan));
    Glow(img, frame, 8, pal::cyan, 1.0, false);
    Blit(img, frame, 0, 0);
    // For s = −1, x = 340 and the tip is at 324, pointing left. For s = 1, x = 684 and the tip is
    // at 700, pointing right, so the arrows flank the frame.
    for (int s = -1; s <= 1; s += 2) {
        double x = 512 + s * 172;
        FillPolygon(img, {x + s * 16, 74, x, 56, x, 92}, Solid(C8(40, 120, 220)));
    }
    return img;
}

// n 0..9 are the numbered stages, with hue 200 + 16n (n = 9 gives 344). n = 10 is the extra stage
// in a fixed pink-red. A locked card is grey, returns early with a padlock and "locked" text, and
// does not use n at all.
Image Card(int n, bool locked) {
    Image img(300, 130);
    Rgba a = locked    ? C8(120, 124, 140)
             : n == 10 ? C8(255, 90, 120)
                       : Hsv(200 + n * 16, 0.65, 0.95);
    Rgba top = locked ? C8(70, 72, 86) : Mix(a, C8(20, 24, 60), 0.35);
    Rgba bot = locked ? C8(36, 38, 48) : Mix(a, C8(10, 12, 30), 0.8);
    FillRoundRect(img, 3, 3, 297, 127, 14, Linear(0, 0, top, 0, 130, bot));
    StrokeRoundRect(img, 4, 4, 296, 126, 13, 2.5, Solid(Mix(a, White(1), 0.35)));
    FillRoundRect(img, 10, 10, 104, 120, 10, Solid(Black(0.3)));
    if (locked) {
        FillRoundRect(img, 36, 60, 78, 98, 5, Solid(C8(200, 200, 210)));
        Ring(img, 57, 56, 13, 5, Solid(C8(200, 200, 210)));
        FillRect(img, 36, 56, 79, 61, Solid(C8(200, 200, 210)));
        FillCircle(img, 57, 76, 4, Solid(C8(50, 50, 60)));
        DrawText(img, "ロック中", 200, 52, Outlined(30, White(0.9), Black(0.5), 1.5), 1);
        DrawText(img, "LOCKED", 200, 90, Style(16, C8(190, 190, 200), Face::Latin), 1);
        return img;
    }
    // Stage n is shown as n + 1, so card 0 reads "1". "EX" is drawn at 50 instead of 64 because it
    // has two letters.
    std::string num = n == 10 ? "EX" : std::to_string(n + 1);
    TextStyle big = Outlined(n == 10 ? 50 : 64, White(1), Mix(a, Black(1), 0.6), 2.5, Face::Latin);
    big.fill = Linear(0, 30, White(1), 0, 100, Mix(a, White(1), 0.5));
    big.glow = 8;
    big.glowColour = WithAlpha(a, 0.7);
    DrawText(img, num, 57, 64, big, 1);
    DrawText(img, n == 10 ? "エクストラ" : "ステージ", 204, 52,
             Outlined(30, White(1), Black(0.5), 1.5), 1);
    char en[32];
    // n = 4 gives "STAGE 05". The extra stage's format has no conversion, so the extra argument is
    // never read.
    std::snprintf(en, sizeof en, n == 10 ? "EXTRA STAGE" : "STAGE %02d", n + 1);
    DrawText(img, en, 204, 90, Style(16, Mix(a, White(1), 0.5), Face::Latin), 1);
    for (int k = 0; k < 5; ++k)
        FillCircle(img, 160 + k * 22, 112, 3, Solid(WithAlpha(a, 0.5 + 0.1 * k)));
    return img;
}

// A 10 x 10 sheet of 100 px tiles; tile i sits at column i % 10 and row i / 10. The symbol cycles
// with i % 4 through cloud, leaf, flame and moon, and the tile number is drawn over the symbol.
Image AreaSheet() {
    Image img(1000, 1000);
    for (int i = 0; i < 100; ++i) {
        int ox = (i % 10) * 100, oy = (i / 10) * 100;
        // The hue steps 97 degrees per tile from 205, wrapped at 360. Tile 1 gets 302, and tile 5
        // gets 690 − 360 = 330. The first four tiles then take fixed colours instead.
        Rgba a = Hsv(std::fmod(205 + i * 97.0, 360.0), 0.6, 0.95);
        if (i < 4)
            a = i == 0   ? C8(90, 180, 255)
                : i == 1 ? C8(90, 220, 140)
                : i == 2 ? C8(255, 120, 90)
                         : C8(180, 120, 255);
        FillRoundRect(
            img, ox + 4, oy + 4, ox + 96, oy + 96, 16,
            Linear(0, oy, Mix(a, C8(20, 24, 60), 0.3), 0, oy + 100, Mix(a, C8(10, 10, 30), 0.78)));
        StrokeRoundRect(img, ox + 5, oy + 5, ox + 95, oy + 95, 15, 2.5,
                        Solid(Mix(a, White(1), 0.4)));
        Image sym(1000, 1000);
        double cx = ox + 50, cy = oy + 44;
        Paint p = Solid(WithAlpha(Mix(a, White(1), 0.5), 0.55));
        switch (i % 4) {
            case 0:  // sky: cloud
                FillCircle(img, cx - 14, cy + 4, 12, p);
                FillCircle(img, cx + 4, cy - 4, 16, p);
                FillCircle(img, cx + 20, cy + 6, 10, p);
                break;
            case 1:  // forest: leaf
                FillSdf(
                    img, ox, oy, ox + 100, oy + 100,
                    [=](double x, double y) {
                        // The larger of two distances is the intersection of the two circles: a
                        // lens. With radius 24 and centres 24 apart, it is 24 px wide and about
                        // 2·√(24² − 12²) ≈ 42 px tall.
                        return std::max(SdCircle(x, y, cx - 12, cy, 24),
                                        SdCircle(x, y, cx + 12, cy, 24));
                    },
                    p);
                break;
            case 2:  // fire: flame
                FillPolygon(img,
                            {cx, cy - 28, cx + 18, cy + 2, cx + 12, cy + 20, cx - 12, cy + 20,
                             cx - 18, cy + 2},
                            p);
                break;
            default:  // night: moon
                FillSdf(
                    img, ox, oy, ox + 100, oy + 100,
                    [=](double x, double y) {
                        // The same circle subtraction as the crescent emblem: a 22 px disc with an
                        // 18 px bite taken from its upper right.
                        return std::max(SdCircle(x, y, cx, cy, 22),
                                        -SdCircle(x, y, cx + 10, cy - 8, 18));
                    },
                    p);
                break;
        }
        TextStyle n = Outlined(34, White(1), Mix(a, Black(1), 0.6), 2, Face::Latin);
        DrawText(img, std::to_string(i + 1), cx, cy + 2, n, 1);
        DrawText(img, "AREA", cx, oy + 82, Style(12, Mix(a, White(1), 0.6), Face::Latin), 1);
    }
    return img;
}

// k must be 0..3, one banner for each unlock message, with no range check. The Japanese line is
// fitted to 520 px and centred at x 350, to the right of the star at x 52.
Image Notice(int k) {
    static const char* jp[4] = {"新しいステージが開放されました！",
                                "新しいエリアが開放されました！", "裏ステージが開放されました！",
                                "すべてのステージが開放されました！"};
    static const char* en[4] = {"NEW STAGE UNLOCKED", "NEW AREA UNLOCKED", "HIDDEN STAGE UNLOCKED",
                                "EVERY STAGE UNLOCKED"};
    static const Rgba ac[4] = {C8(255, 200, 80), C8(86, 214, 255), C8(255, 96, 168),
                               C8(140, 240, 140)};
    Image img(640, 100);
    FillRoundRect(img, 4, 8, 636, 92, 40,
                  Linear(0, 8, C8(34, 40, 90, 245), 0, 92, C8(14, 16, 44, 245)));
    StrokeRoundRect(img, 5, 9, 635, 91, 39, 3, Solid(ac[k]));
    FillPolygon(img, StarPoints(52, 50, 24, 10, 5, 0), Solid(ac[k]));
    TextStyle t = Fit(jp[k], Outlined(30, White(1), Black(0.5), 1.5), 520);
    DrawText(img, jp[k], 350, 42, t, 1);
    DrawText(img, en[k], 350, 74, Style(13, ac[k], Face::Latin), 1);
    return img;
}

// The picture starts opaque white rather than empty. The left and right arrows mirror each other
// about x 180, which is also where both labels are centred.
Image OptionValue(const std::string& jp, const std::string& en, Rgba accent) {
    Image img(360, 80, pal::white);
    FillRoundRect(img, 40, 6, 320, 74, 12,
                  Linear(0, 6, Mix(accent, White(1), 0.15), 0, 74, Mix(accent, Black(1), 0.35)));
    StrokeRoundRect(img, 40.5, 6.5, 319.5, 73.5, 11.5, 2, Solid(Mix(accent, Black(1), 0.5)));
    FillPolygon(img, {8, 40, 30, 22, 30, 58}, Solid(Mix(accent, Black(1), 0.3)));
    FillPolygon(img, {352, 40, 330, 22, 330, 58}, Solid(Mix(accent, Black(1), 0.3)));
    TextStyle t = Fit(jp, Outlined(30, White(1), Mix(accent, Black(1), 0.6), 1.5), 260);
    DrawText(img, jp, 180, 32, t, 1);
    DrawText(img, en, 180, 60, Style(12, White(0.95), Face::Latin), 1);
    return img;
}

// A row's caption: drawn on the white card of the options screen, so it is opaque white.
Image OptionCaption(const std::string& jp, const std::string& en) {
    // The English caption starts 14 px after the measured width of the Japanese one, so the two
    // stay side by side for any caption length.
    Image img(460, 44, pal::white);
    FillRoundRect(img, 0, 6, 8, 38, 3, Solid(C8(40, 60, 140)));
    DrawText(img, jp, 20, 20, Style(26, C8(30, 36, 80)), 0);
    DrawText(img, en, 22 + TextWidth(jp, Face::Japanese, 26, 0.7) + 14, 24,
             Style(13, C8(90, 110, 170), Face::Latin), 0);
    FillRect(img, 20, 42, 456, 43, Solid(C8(200, 208, 232)));
    return img;
}

// The options screen behind everything: a pale room with a magic circle where the chosen
// character stands, and a white card for the rows.
Image OptionBackdrop() {
    Image img(1024, 768);
    // The backdrop is drawn first. The floor circle, the light and the card are then layered over
    // it in order.
    FillRect(img, 0, 0, 1024, 768, Linear(0, 0, C8(236, 240, 252), 0, 768, C8(214, 222, 244)));
    Image circle(1024, 768);
    const double cx = 260, cy = 664;
    Ring(circle, cx, cy, 200, 3, Solid(C8(150, 170, 230)));
    Ring(circle, cx, cy, 180, 1.5, Solid(C8(150, 170, 230)));
    Ring(circle, cx, cy, 110, 2, Solid(C8(150, 170, 230)));
    StrokePolygon(circle, StarPoints(cx, cy, 180, 180 * 0.309 / 0.809, 5, 0), 2,
                  Solid(C8(150, 170, 230)));  // a pentagram: the inner points on its crossings
    for (int k = 0; k < 24; ++k) {
        double a = k * 15 * M_PI / 180;
        FillCircle(circle, cx + std::cos(a) * 190, cy + std::sin(a) * 190, k % 3 ? 2 : 4,
                   Solid(C8(150, 170, 230)));
    }
    // the circle lies on the floor: squash it
    Image floor(1024, 768);
    // Each output row y samples source row sy = cy + (y − cy) / 0.3, which squashes the circle
    // vertically to 0.3 of its height about y 664. For example, y = 604 reads source row 464, the
    // top of the 200 px ring, so the ring shows 400 px wide and 120 px tall.
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            double sy = cy + (y - cy) / 0.3;
            // Output rows whose source row falls outside 0..766 are left empty. Sampling takes the
            // nearest row, truncated, with no filtering.
            if (sy < 0 || sy >= 767) continue;
            floor.at(x, y) = circle.at(x, int(sy));
        }
    Glow(img, floor, 6, C8(170, 190, 255), 0.8, false);
    Blit(img, floor, 0, 0, 1.0, 0.8);
    // A soft white pool of light above the floor circle, fading to nothing at radius 250.
    FillCircle(img, 260, 330, 250,
               Radial(260, 330, 250, C8(255, 255, 255, 170), C8(255, 255, 255, 0)));
    // the card of the rows
    Image shadow(1024, 768);
    // (it ends above the frame meter in the bottom right corner)
    FillRoundRect(shadow, 504, 28, 1008, 732, 18, Solid(Black(0.25)));
    // As with the title items, the card's shadow is offset (4 px right, 8 px down) and only feeds
    // Glow. The card itself is then drawn opaque over it.
    Glow(img, shadow, 10, C8(60, 70, 120), 0.5, false);
    FillRoundRect(img, 500, 20, 1004, 724, 18, Solid(pal::white));
    StrokeRoundRect(img, 500.5, 20.5, 1003.5, 723.5, 17.5, 1.5, Solid(C8(170, 182, 222)));
    return img;
}

Image OptionHeading() {
    Image img(460, 80);
    TextStyle t = Outlined(40, C8(40, 52, 120), White(1), 2);
    DrawText(img, "オプション", 14, 34, t, 0);
    DrawText(img, "OPTIONS", 16, 66, Style(15, C8(110, 130, 200), Face::Latin), 0);
    // The underline fades from solid at x 220 to transparent at x 450.
    FillRect(img, 220, 50, 450, 52,
             Linear(220, 0, C8(120, 140, 220), 450, 0, C8(120, 140, 220, 0)));
    return img;
}

Image OptionFooter() {
    // An opaque white base, like the other option pictures, so it sits on the white card.
    Image img(360, 60, pal::white);
    FillRoundRect(img, 2, 2, 358, 58, 12, Solid(C8(232, 238, 250)));
    StrokeRoundRect(img, 2.5, 2.5, 357.5, 57.5, 11.5, 1.5, Solid(C8(150, 170, 220)));
    DrawText(img, "↑↓ 項目  ←→ 変更  X 戻る", 180, 22, Style(19, C8(30, 36, 80)), 1);
    DrawText(img, "画面モードは次回の起動から反映されます", 180, 45, Style(11, C8(90, 110, 170)),
             1);
    return img;
}

// ---- the editor ----

const Rgba kEdText = C8(28, 34, 72);
const Rgba kEdSub = C8(96, 110, 160);

void EdButton(Image& img, int x0, int y0, int x1, int y1, const std::string& t, Rgba c,
              int size = 13) {
    FillRoundRect(img, x0 + 1, y0 + 1, x1 - 1, y1 - 1, 5,
                  Linear(0, y0, Mix(c, White(1), 0.45), 0, y1, c));
    StrokeRoundRect(img, x0 + 1.5, y0 + 1.5, x1 - 1.5, y1 - 1.5, 4.5, 1.2,
                    Solid(Mix(c, Black(1), 0.45)));
    Line(img, x0 + 5, y0 + 3.5, x1 - 5, y0 + 3.5, 1, Solid(White(0.7)));
    TextStyle s = Fit(t, Style(size, White(1)), x1 - x0 - 4);
    s.outline = 1.2;
    s.outlineColour = Mix(c, Black(1), 0.55);
    DrawText(img, t, (x0 + x1) / 2.0, (y0 + y1) / 2.0, s, 1);
}

// A dark rounded well that marks where a value appears on the panel.
void EdInset(Image& img, int x0, int y0, int x1, int y1) {
    FillRoundRect(img, x0, y0, x1, y1, 4, Solid(C8(70, 82, 130)));
    StrokeRoundRect(img, x0 + 0.5, y0 + 0.5, x1 - 0.5, y1 - 0.5, 4, 1, Solid(C8(40, 48, 90)));
}

void EdText(Image& img, const std::string& t, double x, double y, int size = 13, Rgba c = kEdText,
            int align = 0) {
    DrawText(img, t, x, y, Style(size, c), align);
}

void EdSmall(Image& img, const std::string& t, double x, double y, int align = 0) {
    DrawText(img, t, x, y, Style(8, kEdSub, Face::Latin), align);
}

// A button face is one 32-pixel cell tall from the top of the game's button rectangle and as
// wide as it; the load button's rectangle stops a pixel short of its face.
constexpr int kEdCell = 32;

// Searches the game's button table for the first entry with this action, so every face is placed
// at the game's own rectangle. If the table has no such action, generation stops with a message
// instead of drawing a face that no click would reach.
template <size_t N>
const PanelButton& ButtonFor(const PanelButton (&buttons)[N], PanelAction action) {
    for (const PanelButton& b : buttons)
        if (b.action == action) return b;
    std::fprintf(stderr, "assetgen: the editor has no button for a face\n");
    std::abort();
}

// The face of cell `cell` of a button (the kind rows share one rectangle) on a panel picture
// that begins at screen x `left`.
void EdFace(Image& img, const PanelButton& b, int left, int cell, const std::string& label, Rgba c,
            int size) {
    // The face is always kEdCell tall, whatever the rectangle's y2 is. Cell k lies k·32 px below
    // b.y1. Subtracting left turns screen x into picture x: 0 for the stage page, 800 for the
    // settings page.
    int y = b.y1 + kEdCell * cell;
    EdButton(img, b.x1 - left, y, b.x2 - left, y + kEdCell, label, c, size);
}

// One entry of a StageFaces list: which stage-page button to draw, with its label, colour and text
// size.
struct StageFace {
    PanelAction action;
    const char* label;
    Rgba colour;
    int size;
};

// Always draws cell 0 with left 0, so it only suits the stage page's single-cell buttons, whose
// picture starts at screen x 0.
void StageFaces(Image& img, std::initializer_list<StageFace> faces) {
    for (const StageFace& f : faces)
        EdFace(img, ButtonFor(kStageButtons, f.action), 0, 0, f.label, f.colour, f.size);
}

// The trigger kinds, each in the colour of its trigger marks on the field.
struct KindRow {
    const char* jp;
    const char* en;
    Rgba colour;
};
// Row k is the shared kind-row button's cell k and is labelled k + 1 on its face, so this order
// must match the kind numbering.
const KindRow kKindRows[4] = {
    {"全滅で発動", "FIELD CLEARED", C8(235, 130, 30)},
    {"接触で発動", "BALL TOUCH", C8(40, 140, 235)},
    {"順番 値=直前の番号", "AFTER TRIGGER N", C8(150, 85, 230)},
    {"回数 値=接触回数", "AFTER N TOUCHES", C8(30, 165, 95)},
};

// The left 800 px is the field area, with a hint bar along the bottom; the panel fills x
// 800..1024. Button faces take their places from kStageButtons. The insets, labels and tray use
// fixed coordinates, which have to stay in line with the game's panel layout.
Image EditorBackdrop() {
    Image img(1024, 768);
    FillRect(img, 0, 0, 800, 768, Linear(0, 0, C8(246, 248, 253), 0, 768, C8(226, 232, 246)));
    FillRect(img, 0, 0, 800, 26, Solid(C8(255, 255, 255, 200)));
    FillRect(img, 0, 746, 800, 768, Solid(C8(210, 218, 238)));
    DrawText(img,
             "左クリック: 置く   Shift+クリック: 自由配置   右ドラッグ: 消す   ↑↓←→: 表示移動   "
             "F1: 設定   X: タイトルへ",
             8, 757, Style(12, kEdText), 0);
    // panel
    FillRect(img, 800, 0, 1024, 768, Linear(0, 0, C8(214, 222, 242), 0, 768, C8(196, 206, 232)));
    FillRect(img, 800, 0, 802, 768, Solid(C8(90, 104, 160)));
    // palette pages
    StageFaces(img, {{PanelAction::PageBack, "◀ 前へ", C8(90, 120, 200), 13},
                     {PanelAction::PageForward, "次へ ▶", C8(90, 120, 200), 13}});
    EdSmall(img, "PAGE", 912, 16, 1);
    // grid size
    StageFaces(img, {{PanelAction::GridEntry, "#", C8(110, 130, 190), 16}});
    EdText(img, "グリッド", 836, 44, 12);
    EdSmall(img, "GRID", 838, 58);
    EdInset(img, 926, 32, 1004, 64);
    // palette tray: blocks sit on the even rows
    FillRoundRect(img, 829, 62, 995, 290, 6, Solid(C8(236, 240, 250)));
    StrokeRoundRect(img, 829.5, 62.5, 994.5, 289.5, 6, 1, Solid(C8(130, 146, 200)));
    // Four rows of five 32 px cells at x 832..992. The rows are spaced 64 px apart, so row r spans
    // y 64 + 64r to 96 + 64r, and the last one ends at 288, inside the tray's edge at 290.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c)
            StrokeRoundRect(img, 832 + 32 * c + 0.5, 64 + 64 * r + 0.5, 864 + 32 * c - 0.5,
                            96 + 64 * r - 0.5, 3, 1, Solid(C8(180, 190, 225)));
    EdSmall(img, "PALETTE", 912, 281, 1);
    // load, save, selected type
    StageFaces(img, {{PanelAction::Load, "読込", C8(80, 160, 120), 11},
                     {PanelAction::Save, "保存", C8(220, 120, 60), 11}});
    EdText(img, "選択中", 950, 336, 12, kEdText, 2);
    EdSmall(img, "SELECTED", 950, 348, 2);
    FillRoundRect(img, 957, 317, 995, 355, 4, Solid(C8(70, 82, 130)));
    // clear, place mode
    StageFaces(img, {{PanelAction::Clear, "全消去", C8(210, 70, 80), 12},
                     {PanelAction::PlaceBlocks, "ブロック", C8(90, 120, 200), 12},
                     {PanelAction::PlaceTriggers, "トリガー", C8(150, 90, 200), 12}});
    // view offsets
    EdText(img, "表示X", 806, 396, 13);
    EdSmall(img, "VIEW X", 808, 410);
    EdText(img, "表示Y", 806, 428, 13);
    EdSmall(img, "VIEW Y", 808, 442);
    EdInset(img, 894, 384, 1024, 448);
    // A 1 px divider that splits the 64 px well into two 32 px rows, one for view X and one for
    // view Y.
    FillRect(img, 894, 416, 1024, 417, Solid(C8(110, 122, 170)));
    // number entry area
    FillRoundRect(img, 804, 452, 1020, 508, 6, Solid(C8(238, 242, 252)));
    EdSmall(img, "INPUT", 1014, 500, 2);
    // trigger target
    StageFaces(img, {{PanelAction::ScrollXEntry, "X", C8(150, 90, 200), 14},
                     {PanelAction::ScrollYEntry, "Y", C8(150, 90, 200), 14}});
    EdText(img, "移動先", 836, 524, 12);
    EdSmall(img, "SCROLL", 838, 537);
    EdText(img, "移動先", 836, 556, 12);
    EdSmall(img, "SCROLL", 838, 569);
    EdInset(img, 894, 512, 1024, 576);
    // The same split for the scroll target's X and Y rows.
    FillRect(img, 894, 544, 1024, 545, Solid(C8(110, 122, 170)));
    // repeat
    StageFaces(img, {{PanelAction::RepeatOff, "1回", C8(120, 130, 170), 11},
                     {PanelAction::RepeatOn, "毎回", C8(120, 130, 170), 11}});
    EdText(img, "トリガーの繰り返し", 870, 588, 12);
    EdSmall(img, "REPEAT: ONCE / EVERY TIME", 870, 601);
    // trigger kinds
    for (int k = 0; k < 4; ++k) {
        const PanelButton& b = ButtonFor(kStageButtons, PanelAction::KindRow);
        EdFace(img, b, 0, k, std::to_string(k + 1), kKindRows[k].colour, 14);
        int y = b.y1 + kEdCell * k;
        int lx = k >= 2 ? 896 : 838;
        if (k >= 2) FillRoundRect(img, 834, y + 3, 892, y + 29, 3, Solid(C8(240, 236, 226)));
        TextStyle s = Fit(kKindRows[k].jp, Style(12, kEdText), 1020 - lx);
        DrawText(img, kKindRows[k].jp, lx, y + 12, s, 0);
        EdSmall(img, kKindRows[k].en, lx, y + 25);
    }
    return img;
}

// The settings page's picture begins at screen x 800.
constexpr int kSettingsLeft = 800;

// A 224 px wide picture shown at screen x 800, in place of the panel. Faces are placed with
// kSettingsLeft so the game's screen rectangles land at the right picture x.
Image SettingsPage() {
    Image img(224, 768);
    FillRect(img, 0, 0, 224, 768, Linear(0, 0, C8(226, 232, 250), 0, 768, C8(204, 212, 238)));
    FillRect(img, 0, 0, 2, 768, Solid(C8(90, 104, 160)));
    // The frame meter covers the bottom of the panel, so the page's hint sits beside its title.
    DrawText(img, "ステージ設定", 10, 14, Style(15, kEdText), 0);
    DrawText(img, "F1: ステージページへ", 216, 15, Style(10, kEdSub), 2);
    DrawText(img, "クリア条件  CLEAR RULE", 10, 44, Style(11, kEdSub), 0);
    struct Rule {
        PanelAction action;
        const char* jp;
        const char* en;
    };
    const Rule rules[3] = {
        {PanelAction::RuleEverything, "すべて破壊", "BREAK EVERY BLOCK"},
        {PanelAction::RuleBulletBlocks, "壊せるブロック全滅", "ALL BREAKABLE BLOCKS"},
        {PanelAction::RuleCount, "ノルマ破壊", "TARGET COUNT"}};
    // The rule captions go under the first two buttons, centred at 112. The target-count rule puts
    // its caption left-aligned at 136, beside its digits at y 224..256.
    for (int r = 0; r < 3; ++r) {
        const PanelButton& b = ButtonFor(kSettingsButtons, rules[r].action);
        EdFace(img, b, kSettingsLeft, 0, rules[r].jp, C8(90, 120, 200), 14);
        int y = b.y1;
        // under the button, so that it keeps the whole width of the panel; the target count's
        // digits sit there, so its caption goes beside them
        if (r < 2)
            DrawText(img, rules[r].en, 112, y + 42, Style(9, kEdSub, Face::Latin), 1);
        else
            DrawText(img, rules[r].en, 136, y + 41, Style(9, kEdSub, Face::Latin), 0);
    }
    DrawText(img, "1-4096", 136, 250, Style(9, kEdSub, Face::Latin), 0);
    EdText(img, "目標", 3, 240, 11);
    EdInset(img, 30, 224, 130, 256);
    DrawText(img, "ボタンを押すと数を入力できます", 112, 300, Style(11, kEdSub), 1);
    DrawText(img, "CLICK A BUTTON TO ENTER A NUMBER", 112, 318, Style(8, kEdSub, Face::Latin), 1);
    struct Field {
        PanelAction action;
        int digits;
        const char* jp;
        const char* en;
    };
    const Field fields[] = {{PanelAction::SpeedEntry, 1, "スクロール速度", "SCROLL SPEED 1-8"},
                            {PanelAction::LivesEntry, 2, "残機", "LIVES 1-99"},
                            {PanelAction::BombsEntry, 2, "ボム", "BOMBS 0-10"},
                            {PanelAction::BallsEntry, 4, "ボール", "BALLS 1-9999"}};
    for (const Field& f : fields) {
        const PanelButton& b = ButtonFor(kSettingsButtons, f.action);
        EdText(img, f.jp, 8, b.y1 - 18, 13);
        DrawText(img, f.en, 216, b.y1 - 16, Style(8, kEdSub, Face::Latin), 2);
        EdFace(img, b, kSettingsLeft, 0, "入力", C8(150, 90, 200), 11);
        // The digit well is 24 px per digit plus 4. One digit spans x 62..90, and four digits span
        // 62..162.
        EdInset(img, 62, b.y1, 64 + 24 * f.digits + 2, b.y1 + kEdCell);
    }
    FillRoundRect(img, 4, 676, 220, 732, 6, Solid(C8(238, 242, 252)));
    return img;
}

// The editor's trigger marks, 24 x 24 cells four to a row: the badges of kinds 1..4 (their sign
// as on the panel's kind rows), the same ringed for a repeating trigger, the dots of each kind's
// arrow and its head.
Image TriggerMarks() {
    // A 4 x 4 sheet of 24 px cells with one column per kind. Row 0 holds the plain badge (radius
    // 10). Row 1 holds the repeating badge: a smaller 8.6 disc inside an extra ring at 10.8, so
    // both have the same outer size. Row 2 holds the arrow dot, centred at y 60. Row 3 holds a
    // right-pointing arrowhead with its tip at x k·24 + 21 and its centre at y 84.
    Image img(96, 96);
    static const Rgba colour[4] = {C8(255, 150, 40), C8(50, 160, 255), C8(170, 100, 255),
                                   C8(40, 190, 110)};
    static const char* sign[4] = {"全", "触", "順", "回"};
    for (int k = 0; k < 4; ++k) {
        const Rgba c = colour[k], dark = Mix(c, Black(1), 0.6);
        for (int repeat = 0; repeat < 2; ++repeat) {
            const double cx = k * 24 + 12, cy = repeat * 24 + 12;
            FillCircle(img, cx, cy, repeat ? 8.6 : 10,
                       Radial(cx - 3, cy - 3, 12, Mix(c, White(1), 0.35), c));
            Ring(img, cx, cy, repeat ? 8.6 : 10, 1.4, Solid(dark));
            if (repeat) Ring(img, cx, cy, 10.8, 1.6, Solid(WithAlpha(dark, 0.95)));
            TextStyle s = Outlined(repeat ? 11 : 12, White(1), dark, 1.2);
            DrawText(img, sign[k], cx, cy, s, 1);
        }
        FillCircle(img, k * 24 + 12, 60, 2.6, Solid(c));
        Ring(img, k * 24 + 12, 60, 2.6, 1.0, Solid(dark));
        std::vector<double> head = {k * 24 + 21.0, 84, k * 24 + 5.0, 76,
                                    k * 24 + 8.0,  84, k * 24 + 5.0, 92};
        FillPolygon(img, head, Solid(c));
        StrokePolygon(img, head, 1.2, Solid(dark));
    }
    return img;
}

Image GridLine(bool horizontal) {
    // A single-colour line one pixel thick: 800 wide across the field area, or 768 tall, both at
    // alpha 110.
    Image img(horizontal ? 800 : 1, horizontal ? 1 : 768, C8(140, 156, 205, 110));
    return img;
}

}  // namespace

// Builds and saves every front-end picture. Runs of slots are filled by adding an index to a base
// constant: five title items, four notices, three characters and three character options. The
// locked stage card is Card(0, true). Cards 0..10, ten stages plus the extra, go into the
// stage-card table.
void MakeMenuPictures(const std::string& dir) {
    SaveEF(dir, kEffectOpeningRing, OpeningRing());
    SaveEF(dir, kEffectOpeningCard, TitleCard());
    SaveEF(dir, kEffectLoading, Loading());
    for (int i = 0; i < 5; ++i) SaveEF(dir, kEffectTitleItem + i, TitleItem(i));
    SaveEF(dir, kEffectEditorScreen, EditorBackdrop());
    SaveEF(dir, kEffectEditorGridRow, GridLine(true));
    SaveEF(dir, kEffectEditorGridColumn, GridLine(false));
    SaveEF(dir, kEffectSelectOverlay, SelectOverlay());
    SaveEF(dir, kEffectSelectCursor, RowCursor());
    SaveEF(dir, kEffectSelectLocked, Card(0, true));
    SaveEF(dir, kEffectEditorSettings, SettingsPage());
    for (int k = 0; k < 4; ++k) SaveEF(dir, kEffectNotice + k, Notice(k));
    for (int c = 0; c < 3; ++c) SaveEF(dir, kEffectCharacter + c, CharacterPicture(c));
    SaveEF(dir, kEffectOptionWindowed, OptionValue("ウィンドウ", "WINDOW", C8(90, 150, 230)));
    SaveEF(dir, kEffectOptionFullScreen,
           OptionValue("フルスクリーン", "FULL SCREEN", C8(90, 150, 230)));
    for (int c = 0; c < 3; ++c) {
        // For c = 1 the English line becomes "SOL  -  SUN". The Japanese line joins the name and
        // the role from kCharacterRole with two spaces.
        std::string en = std::string(kCharacterEn[c]) + "  -  " +
                         (c == 0   ? "MOON"
                          : c == 1 ? "SUN"
                                   : "STAR");
        SaveEF(dir, kEffectOptionCharacter + c,
               OptionValue(std::string(kCharacterJp[c]) + "  " + kCharacterRole[c], en,
                           kCharacterColour[c]));
    }
    SaveEF(dir, kEffectOptionWindowCaption, OptionCaption("画面モード", "WINDOW MODE"));
    SaveEF(dir, kEffectOptionCharacterCaption, OptionCaption("キャラクター", "CHARACTER"));
    SaveEF(dir, kEffectOptionFooter, OptionFooter());
    SavePicture(dir, kTableTriggerMark, 0, TriggerMarks());
    SavePicture(dir, kTableOption, kOptionBackdrop, OptionBackdrop());
    SavePicture(dir, kTableOption, kOptionHeading, OptionHeading());
    SavePicture(dir, kTableOption, kOptionEffectsCaption,
                OptionCaption("ヒット演出", "IMPACT EFFECTS"));
    SavePicture(dir, kTableOption, kOptionEffectsOn,
                OptionValue("あり", "SPARKS, FLASHES AND TRAILS", C8(70, 170, 150)));
    SavePicture(dir, kTableOption, kOptionEffectsPlain,
                OptionValue("なし（シンプル）", "PLAIN LOOK", C8(120, 130, 160)));
    SavePicture(dir, kTableArea, 0, AreaSheet());
    for (int n = 0; n <= 10; ++n) SavePicture(dir, kTableStageCard, n, Card(n, false));
}
