// The scene id, the key hold counters and the veil levels that every scene shares.
#include "base/scene.h"

#include "base/assets.h"
#include "kit/kit.h"

int SceneId = 0;
int KeyHold[256] = {};
int TransitionAlpha = 0;
int EntryVeilAlpha = 0;

void DrawFadeVeil(int alpha) {
    SetBlend(kBlendAlpha, alpha);
    DrawImage(0, 0, EffectImage[10], 1);
    SetBlend(kBlendNone, 0);
}
