// The opening: rings spreading from the swinging logo, the title card, a fade to the veil.
// SPDX-License-Identifier: MIT
#include <cmath>

#include "base/assets.h"
#include "base/scene.h"
#include "front/front_state.h"
#include "front/scenes.h"
#include "kit/input.h"
#include "kit/kit.h"

namespace {

constexpr int kLogoX = 512, kLogoY = 420;
constexpr int kCardX = 512, kCardY = 200;

void DrawOpeningPictures() {
    // The card fades in while the rings fade out, then fades out with the logo.
    const int cardLevel = front.cardAlpha == 255 ? 255 - front.openingRingAlpha : front.cardAlpha;
    SetBlend(kBlendAlpha, cardLevel);
    DrawImageRotated(kCardX, kCardY, 1.0, 0.0, EffectImage[kEffectOpeningCard], 1);
    SetBlend(kBlendAlpha, front.cardAlpha);
    DrawImageRotated(kLogoX, kLogoY, 0.5, double(front.logoSwing) * kPi / 180.0,
                     EffectImage[kEffectOpeningRing], 1);
    SetBlend(kBlendAlpha, front.openingRingAlpha);
    for (int k = 0; k < 6; ++k) {
        DrawImageRotated(kLogoX, kLogoY, front.openingRingScale[k], 0.0,
                         EffectImage[kEffectOpeningRing], 1);
        front.openingRingScale[k] = float(double(front.openingRingScale[k]) + 0.005 * k + 0.005);
    }
    SetBlend(kBlendNone, 0);
}

// Any key, pad button (they arrive as keys) or click skips the rest of the logo; a button still
// held from before the logo began does not.
bool SkipPressed() {
    for (int k = 0; k < 256; ++k)
        if (KeyHold[k] == 1) return true;
    if (Input.mouseButtons == 0) {
        front.openingClickArmed = true;
        return false;
    }
    return front.openingClickArmed;
}

}  // namespace

void RunOpening() {
    switch (front.openingStep) {
        case 0:
            SwapImageSet(kSetOpening);
            for (float& s : front.openingRingScale) s = 0.5f;
            front.openingRingAlpha = 255;
            front.cardAlpha = 255;
            front.openingClickArmed = false;
            PlaySoundFile("image\\NSE\\NoMemSE01.mp3", kPlayOnce);
            front.openingStep = 1;
            break;
        case 1:
            DrawOpeningPictures();
            if (SkipPressed()) {
                front.openingStep = 2;
                break;
            }
            front.openingRingAlpha -= 3;
            front.logoSwing = float(25.0 * std::cos(double(front.logoPhase) * kPi / 180.0));
            front.logoPhase += 3.0f;
            if (front.openingRingAlpha <= -200) {
                if (front.cardAlpha > 0) {
                    front.cardAlpha -= 10;
                } else {
                    front.openingStep = 2;
                }
            }
            break;
        case 2:
            SwapImageSet(kSetFreeOpening);
            EntryVeilAlpha = 0;
            front.openingStep = 3;
            break;
        case 3:
            DrawFadeVeil(EntryVeilAlpha);
            if (EntryVeilAlpha >= 255) {
                // The title menu fades in from here, so it starts at the full veil.
                front.openingStep = 0;
                SceneId = kSceneTitle;
            } else {
                EntryVeilAlpha += 10;
            }
            break;
        default:
            front.openingStep = 0;
            break;
    }
}
