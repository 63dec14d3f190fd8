// The generated pictures: one maker per group, sharing the palette and a few drawing helpers.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "base/assets.h"
#include "text.h"
#include "tools/raster/raster.h"

namespace pal {
const Rgba ink = C8(22, 26, 54);
const Rgba ink2 = C8(38, 46, 92);
const Rgba panel = C8(30, 36, 72);
const Rgba cyan = C8(86, 214, 255);
const Rgba magenta = C8(255, 96, 168);
const Rgba gold = C8(255, 208, 92);
const Rgba green = C8(104, 230, 150);
const Rgba violet = C8(160, 124, 255);
const Rgba red = C8(255, 82, 82);
const Rgba white = C8(255, 255, 255);
const Rgba paper = C8(244, 246, 252);
}  // namespace pal

// Writes the picture of slot `slot` of handle table `table` where the game's asset table says,
// under the image folder, making folders. A picture the table has no row for, or of another size
// than its row gives, is refused with a line on the error output and spoils the run.
void SavePicture(const std::string& imageDir, AssetTableId table, int slot, const Image& img,
                 bool english = false);
// False once a picture was refused or could not be written.
bool PicturesSaved();

// Text in the house style: a Japanese line and optional small English beneath.
TextStyle Style(int size, Rgba fill, Face face = Face::Japanese);
TextStyle Outlined(int size, Rgba fill, Rgba outline, double width, Face face = Face::Japanese);
void Label(Image& img, const std::string& jp, const std::string& en, double x, double y, int jpSize,
           Rgba jpColour, Rgba enColour, int align = 0);

// The three characters: their colour, names, and sign (crescent moon, sun or star) filled into
// `img` around (cx, cy).
extern const Rgba kCharacterColour[3];
extern const char* const kCharacterJp[3];
extern const char* const kCharacterEn[3];
void Emblem(Image& img, int c, double cx, double cy, double r, const Paint& p);

// Blocks, so that other pictures can show them.
void DrawBlock(Image& img, int ox, int oy, int type);
Image BlockPicture(int type, int scale);
Image BulletPicture(int n);
// Bullet picture n with a rim round its body, a little larger, for the bullet outline option.
Image RimmedBulletPicture(int n);
Image CharacterPicture(int c);
Image DecorationPicture(int c);
Image DigitStrip();

void MakePlayPictures(const std::string& imageDir);
void MakeMenuPictures(const std::string& imageDir);
void MakePagePictures(const std::string& imageDir);
// The play field of stage backdrop number n (0..3), 800 x 1536.
Image FieldPicture(int n);
