// The kit's own pixel blender for 32-bit ARGB pictures: the same results as SDL's software
// blitter, four pixels at a time.
#pragma once

#include <cstdint>

namespace sdlkit {

enum class BlendOp { Copy, Alpha, Add };

// Blends a w x h block of straight-alpha ARGB pixels onto XRGB pixels. `alphaMod` (0..255)
// scales the source alpha as SDL's alpha modulation does; Copy ignores it and alpha alike.
// Pitches are in pixels.
void BlendPixels(uint32_t* dst, int dstPitch, const uint32_t* src, int srcPitch, int w, int h,
                 BlendOp op, int alphaMod);

// One pixel as SDL's blitter computes it (the reference for the fast loops and their tests).
uint32_t BlendOnePixel(uint32_t dst, uint32_t src, BlendOp op, int alphaMod);

}  // namespace sdlkit
