// The picture pages: one tall picture shown a screen at a time, gliding from page to page.
// SPDX-License-Identifier: MIT
#include <cmath>

#include "base/assets.h"
#include "base/scene.h"
#include "front/front_state.h"
#include "front/scenes.h"
#include "kit/kit.h"

namespace {

// Plays the picture pages as a step machine in front.pagesStep, advanced once per call. The veil
// lowers onto page 0, and each page rests kRestFrames frames and then glides to the next. After
// page kLastPage rests, the veil rises and the scene returns to the title. The tall image is drawn
// at glideOffset minus kPageHeight times pageIndex, and pagePhase counts rest frames or glide
// degrees and is zeroed between them.
enum PagesStep { kPagesStart = 0, kPagesFadeIn, kPagesGlide, kPagesRest, kPagesFadeOut };

constexpr int kPageHeight = 768;
constexpr int kLastPage = 9;
constexpr float kRestFrames = 150;

void DrawPicture() {
    DrawImageF(0.0f, front.glideOffset - float(kPageHeight * front.pageIndex),
               EffectImage[kEffectPicturePages], 0);
}

}  // namespace

void RunPicturePages() {
    switch (front.pagesStep) {
        case kPagesStart:
            front.glideOffset = 0;
            front.pageIndex = 0;
            front.pagePhase = 0;
            front.pagesStep = kPagesFadeIn;
            DrawFadeVeil(TransitionAlpha);
            break;
        case kPagesFadeIn:
            DrawPicture();
            if (LowerVeil()) front.pagesStep = kPagesRest;  // the first page rests without a glide
            break;
        case kPagesGlide:
            DrawPicture();
            // Half a cosine wave: eases in and out and moves exactly one page.
            front.glideOffset =
                float(384.0 * std::cos(double(front.pagePhase) * kPi / 180.0) - 384.0);
            // Two degrees a frame makes each glide 90 frames; 384 is half of kPageHeight, so the
            // offset runs from 0 down toward -768.
            front.pagePhase += 2;
            if (front.pagePhase >= 180) {
                front.pageIndex++;
                front.pagePhase = 0;
                front.glideOffset = 0;
                front.pagesStep = kPagesRest;
            }
            break;
        case kPagesRest:
            DrawPicture();
            front.pagePhase += 1;
            if (front.pagePhase >= kRestFrames) {
                front.pagePhase = 0;
                // Pages 0 to 9 each rest, with nine glides between them.
                front.pagesStep = front.pageIndex >= kLastPage ? kPagesFadeOut : kPagesGlide;
            }
            break;
        case kPagesFadeOut:
            DrawPicture();
            if (!RaiseVeil()) break;
            DrawFadeVeil(TransitionAlpha);
            SwapImageSet(kSetFreeEditor);
            EntryVeilAlpha = 255;
            SceneId = kSceneTitle;
            // Reset so that a later visit starts again from page 0.
            front.pagesStep = kPagesStart;
            break;
        default:
            front.pagesStep = kPagesStart;
            break;
    }
}
