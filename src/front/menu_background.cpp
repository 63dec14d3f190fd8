// The menu background: a white screen, the model under a drifting camera, the character slide.
// SPDX-License-Identifier: MIT
#include <cmath>

#include "base/assets.h"
#include "base/scene.h"
#include "front/front_state.h"
#include "front/scenes.h"
#include "kit/kit.h"

namespace {

// The model is placed at this point and the camera is aimed at it every frame, so every camera
// path below circles the same spot.
constexpr float kModelX = 512, kModelY = 0, kModelZ = 600;

double Sin(float degrees) { return std::sin(double(degrees) * kPi / 180.0); }
double Cos(float degrees) { return std::cos(double(degrees) * kPi / 180.0); }

// A phase that passes a full turn starts again at exactly 0.
void WrapPhases() {
    // A phase is set back to 0 rather than reduced by 360, so the overshoot is dropped: 359.8 +
    // 0.5 = 360.3 becomes 0, not 0.3.
    for (float* p : {&front.camPhaseA, &front.camPhaseB, &front.camPhaseC})
        if (*p >= 360.0f) *p = 0.0f;
}

void DrawWhiteAndModel() {
    DrawRect(0, 0, 1024, 768, GetColour(255, 255, 255), 1);
    SetModelVector(BackgroundModel, kModelX, kModelY, kModelZ);
    DrawModel(BackgroundModel);
}

void AimCamera() {
    SetCamera(front.cameraX, front.cameraY, front.cameraZ, kModelX, kModelY, kModelZ);
}

void DrawSlidePicture() {
    // A slideCharacter outside 0..2 draws the first character's picture.
    const int c = front.slideCharacter;
    SetBlend(kBlendAlpha, front.slideAlpha);
    DrawImageRotated(front.slideX, 364, 1.0, 0.0,
                     EffectImage[kEffectCharacter + (c >= 0 && c <= 2 ? c : 0)], 1);
    SetBlend(kBlendNone, 0);
}

// The three characters drift in from the right one after another.
void RunCharacterSlide() {
    // One cycle: step 1 moves x from 900 to 450 in 225 frames while alpha climbs by 5 to 255
    // (reached after 51 frames); step 2 fades out in 51 more frames, ending near x 346, and picks
    // the next character; step 3 drifts unseen to 200 in 73 frames; step 0 restarts at 900.
    switch (front.slideStep) {
        case 0:
            front.slideX = 900;
            front.slideAlpha = 0;
            front.slideStep = 1;
            break;
        case 1:
            DrawSlidePicture();
            if (front.slideAlpha < 255) front.slideAlpha += 5;
            front.slideX -= 2;
            if (front.slideX <= 450) front.slideStep = 2;
            break;
        case 2:
            DrawSlidePicture();
            if (front.slideAlpha > 0) {
                front.slideAlpha -= 5;
                front.slideX -= 2;
            } else {
                front.slideCharacter = front.slideCharacter >= 2 ? 0 : front.slideCharacter + 1;
                front.slideStep = 3;
                front.slideX -= 2;
            }
            break;
        case 3:
            front.slideX -= 2;
            if (front.slideX <= 200) front.slideStep = 0;
            break;
        default:
            front.slideStep = 0;
            break;
    }
}

}  // namespace

// Mode 0 gives the drifting camera and the character slide, mode 1 a level orbit with no slide;
// any other mode draws nothing and leaves the phases still.
void DrawMenuBackground(int mode) {
    if (mode == 0) {
        DrawWhiteAndModel();
        // The three phases advance at different rates, so the path does not repeat each turn: x
        // spans ±1050, y spans -250 to 750, z spans ±1850.
        front.cameraX = float(1050.0 * Sin(front.camPhaseB));
        front.cameraY = float(500.0 * Sin(front.camPhaseA) + 250.0);
        front.cameraZ = float(1850.0 * Cos(front.camPhaseC));
        front.camPhaseA += 0.5f;
        front.camPhaseB += 0.45f;
        front.camPhaseC += 0.42f;
        WrapPhases();
        AimCamera();
        RunCharacterSlide();
    } else if (mode == 1) {
        DrawWhiteAndModel();
        front.cameraX = float(1050.0 * Sin(front.camPhaseA));
        // Both x and z follow phase A, so the camera orbits an ellipse at a fixed height of 250.
        front.cameraY = 250.0f;
        front.cameraZ = float(1850.0 * Cos(front.camPhaseA));
        front.camPhaseA += 0.5f;
        WrapPhases();
        AimCamera();
    }
}
