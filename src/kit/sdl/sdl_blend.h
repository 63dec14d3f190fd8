// The kit's own pixel blender for 32-bit ARGB pictures: the same results as SDL's software
// blitter, four pixels at a time.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace sdlkit {

enum class BlendOp { Copy, Alpha, Add };

// Blends a w x h block of straight-alpha ARGB pixels onto XRGB pixels. `alphaMod` (0..255)
// scales the source alpha as SDL's alpha modulation does; Copy ignores it and alpha alike.
// Pitches are in pixels. `spans`, when given, holds for each row the begin and end (2y and
// 2y + 1) of the part that is not fully clear, counted from `spanShift` pixels left of `src`;
// blending leaves the rest alone (Copy must not be given spans unless its rows are packed).
// `rowAt`, given with spans, says the rows are packed: row y holds only its span, starting
// at src + rowAt[y] with the span's begin, and srcPitch is not used.
void BlendPixels(uint32_t* dst, int dstPitch, const uint32_t* src, int srcPitch, int w, int h,
                 BlendOp op, int alphaMod, const uint16_t* spans = nullptr, int spanShift = 0,
                 const uint32_t* rowAt = nullptr);

// The spans of a picture's rows for BlendPixels: begin and end of the pixels with any alpha.
// A fully clear row gets an empty span.
// Which of the blender's paths this processor runs: "avx2", "sse2" or "plain".
const char* BlendPath();

void FindSpans(const uint32_t* pixels, int pitch, int w, int h, uint16_t* spans);

// One pixel as SDL's blitter computes it (the reference for the fast loops and their tests).
uint32_t BlendOnePixel(uint32_t dst, uint32_t src, BlendOp op, int alphaMod);

}  // namespace sdlkit
