// Text for the generated pictures: fonts found through fontconfig, rendered with FreeType into
// coverage masks.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "tools/raster/raster.h"

enum class Face { Japanese, Latin };

// Loads the fonts; false when no usable font was found.
bool InitFonts();
void DoneFonts();

// Renders UTF-8 text at a pixel size; `bold` thickens the outlines. The mask is cropped to the
// ink with `pad` pixels around it. *baseline receives the baseline's row inside the mask.
Mask RenderText(const std::string& utf8, Face face, int pixelSize, double bold = 0, int pad = 0,
                int* baseline = nullptr);
// Width in pixels of the advance of the text.
int TextWidth(const std::string& utf8, Face face, int pixelSize, double bold = 0);

// A styled text drawn onto an image.
struct TextStyle {
    Face face = Face::Japanese;
    int size = 24;
    double bold = 0.6;
    Paint fill = Solid(Rgba{1, 1, 1, 1});
    double outline = 0;  // outline width in pixels (0: none)
    Rgba outlineColour{0, 0, 0, 1};
    double shadow = 0;  // blur radius of a drop shadow (0: none)
    Rgba shadowColour{0, 0, 0, 0.6f};
    int shadowDx = 0, shadowDy = 2;
    double glow = 0;  // blur radius of an outer glow (0: none)
    Rgba glowColour{1, 1, 1, 1};
};

// align: 0 left, 1 centre, 2 right of x; y is the vertical centre of the capital height.
void DrawText(Image& img, const std::string& utf8, double x, double y, const TextStyle& s,
              int align = 0);
// Shrinks the size until the text fits maxWidth.
TextStyle Fit(const std::string& utf8, TextStyle s, int maxWidth);
