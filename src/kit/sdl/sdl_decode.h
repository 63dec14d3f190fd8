// Picture decoding beside the game: files are read when the game loads them and decoded by
// worker threads in load order, or on first use, so that start-up does not wait for every pixel.
// SPDX-License-Identifier: MIT
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace sdlkit {

// Decodes a picture file into ARGB (the layout the kit blends fastest) with pixels of the
// colour key (0xRRGGBB; above 0xFFFFFF for none) made clear. `opaque` tells whether every
// pixel came out fully opaque. Null when the bytes hold no picture.
SDL_Surface* DecodePicture(const unsigned char* bytes, size_t size, uint32_t key, bool* opaque);

// The size a PNG file announces in its header; false for anything else or an absurd size.
bool PngSize(const std::vector<unsigned char>& bytes, int* w, int* h);

struct PictureJob;
using PictureJobRef = std::shared_ptr<PictureJob>;

// Hands the bytes to the workers, or keeps them for the first use when `soon` is false.
PictureJobRef QueueDecode(std::vector<unsigned char> bytes, uint32_t key, bool soon);
// The decoded picture, decoded here and now unless a worker has it; waits for a worker that
// is at it. The surface (null on failure) is the caller's from then on.
SDL_Surface* TakeDecoded(const PictureJobRef& job, bool* opaque);
// The picture is no longer wanted: whatever the job makes is freed.
void DropDecode(const PictureJobRef& job);
// Stops the workers (at KitEnd); jobs not yet started are then decoded on use.
void StopDecoders();

}  // namespace sdlkit
