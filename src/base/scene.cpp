// The scene id, the key hold counters and the veil levels that every scene shares.
// SPDX-License-Identifier: MIT
#include "base/scene.h"

#include <string>

#include "base/assets.h"
#include "kit/kit.h"

int SceneId = 0;
int KeyHold[256] = {};
int TransitionAlpha = 0;
int EntryVeilAlpha = 0;

// Puts the blend back to none afterwards so later drawings are not faded too.
void DrawFadeVeil(int alpha) {
    SetBlend(kBlendAlpha, alpha);
    DrawImage(0, 0, EffectImage[kEffectVeil], 1);
    SetBlend(kBlendNone, 0);
}

// Draws before testing: from 0 it draws 0 to 250 and returns false, then draws 260 and returns
// true.
bool RaiseVeil() {
    DrawFadeVeil(TransitionAlpha);
    if (TransitionAlpha >= 255) return true;
    TransitionAlpha += 10;
    return false;
}

bool LowerVeil(int step) {
    DrawFadeVeil(TransitionAlpha);
    if (TransitionAlpha <= 0) return true;
    TransitionAlpha -= step;
    return false;
}

// With 3 digits the limit is 1000, so n 1234 shows 999, or 234 with wrap. Leading zeros are drawn,
// with place running 100, 10, 1.
void DrawFigure(int x0, int y, long long n, int digits, bool wrap) {
    long long limit = 1;
    for (int k = 0; k < digits; ++k) limit *= 10;
    if (n < 0) n = 0;
    if (n >= limit) n = wrap ? n % limit : limit - 1;
    long long place = limit / 10;
    for (int k = 0; k < digits; ++k, place /= 10)
        DrawImage(x0 + 24 * k, y, DigitImage[(n / place) % 10], 1);
}

// A null suffix leaves the bare title.
void ShowGameTitle(const char* suffix) {
    std::string title = kGameTitle;
    if (suffix) title += std::string(" ") + suffix;
    SetWindowTitle(title.c_str());
}
