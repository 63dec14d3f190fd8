// The software frame: on SDL's software renderer the kit draws each frame into its own
// 1024 x 768 picture with its own blender, and shows it through the window's renderer once.
// SPDX-License-Identifier: MIT
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

#include "kit/sdl/sdl_blend.h"

namespace sdlkit {

// Called by KitInit once the renderer is made, and by KitEnd before it goes.
void StartCanvas();
void EndCanvas();
// True while the game's drawing goes into the canvas.
bool CanvasActive();
// True when the kit draws into a canvas at all (even while a dialog draws on the window).
bool CanvasExists();
// The renderer that pictures' textures are made for: the canvas's own when there is a canvas.
SDL_Renderer* TextureRenderer();

// The renderer that draws what the kit does not blend itself (triangles, rectangles, the
// model): one over the canvas's pixels while the canvas is active, else the window's.
SDL_Renderer* DrawRenderer();
// Marks that DrawRenderer has drawing queued, which must land before the kit's own blits.
void NoteRendererDrawing();

// Blends a picture onto the canvas with its top-left at (x, y), clipped at the canvas's edges.
// The blit is carried out later in the frame: the pixels must stay as they are until
// FinishCanvas, which whoever frees or changes pictures calls first.
// `spans` (see BlendPixels) may name the part of each row that is not clear; `shownW`, when
// given, is the width the picture has for the game (w may include clear padding). `rowAt`,
// given with spans, says the picture's rows are packed (see BlendPixels); a copy of packed rows
// puts down only their spans.
void CanvasBlit(const uint32_t* pixels, int pitch, int w, int h, int x, int y, BlendOp op,
                int alphaMod, const uint16_t* spans = nullptr, int shownW = -1,
                const uint32_t* rowAt = nullptr);

// Fills a rectangle with an opaque colour (0xRRGGBB), clipped; false when there is no canvas
// to fill.
bool CanvasFill(int x, int y, int w, int h, uint32_t colour);

// Carries out every blit and SDL drawing still waiting.
void FinishCanvas();
// How many threads blend the canvas's frames: the game's, and a helper where there is a
// second processor.
int CanvasThreads();

// The frame's hooks (ClearScreen and PresentFrame): clearing the canvas, and showing it on the
// window's renderer. ClearCanvas is false when there is no canvas to clear.
bool ClearCanvas();
void BeforePresent();

// Puts the canvas on the window's renderer and lets the kit draw straight there (the modal
// dialogs draw over the game's frame with the window's renderer); drawing goes back into the
// canvas when the object goes.
class DrawOnWindow {
   public:
    DrawOnWindow();
    ~DrawOnWindow();
    DrawOnWindow(const DrawOnWindow&) = delete;
    DrawOnWindow& operator=(const DrawOnWindow&) = delete;

   private:
    bool was_ = false;
};

// What the kit's blender did since the counts were last cleared: pixels by kind of blending,
// for the benchmark that compares a frame with the bare cost of its pixels.
struct CanvasCounts {
    long long copied = 0;       // Copy blits, clears and the copy onto the window
    long long alphaFull = 0;    // alpha at full strength
    long long alphaModded = 0;  // alpha with a fade level
    long long additive = 0;     // additive, any level
    long long blits = 0;
    long long rendererDraws = 0;  // drawings left to SDL's renderer
    long long turnedMade = 0;     // turned copies of small pictures made
    double blitMs = 0;            // processor time of this thread carrying out blits
};
CanvasCounts& Counts();

}  // namespace sdlkit
