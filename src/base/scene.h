// What every scene shares: the scene id, kPi, the key hold counters and the fade veil.
// SPDX-License-Identifier: MIT
#pragma once

constexpr float kPi = 3.1415927f;

enum SceneIds : int {
    kSceneOpening = 0,
    kSceneTitle = 1,
    kSceneStageSelect = 2,
    kScenePlay = 3,
    kSceneResults = 4,  // after a clear, before the stage select or the title menu
    kSceneEditor = 10,
    kScenePictures = 11,
    kSceneOptions = 12,
    kSceneLoadFailure = -1000,
};

extern int SceneId;
// KeyHold[k]: consecutive passes key k has been down (1 = pressed in this pass, 0 = up). The
// shell counts it once per pass from the input snapshot.
extern int KeyHold[256];
extern int TransitionAlpha;
extern int EntryVeilAlpha;

void DrawFadeVeil(int alpha);
// One frame of a fade-out: draws the veil at TransitionAlpha and raises it by 10. True on the
// frame it is already full (255 or more), when the scene hands over.
bool RaiseVeil();
// One frame of a fade-in: draws the veil at TransitionAlpha and lowers it by `step`. True once
// it is clear (0 or less), on a frame that lowers nothing.
bool LowerVeil(int step = 10);

// Draws `digits` digits of n, 24 pixels apart from x0. A figure outside what the digits can show
// is shown at the nearest end; wrap instead keeps its lowest digits (the score, the target).
void DrawFigure(int x0, int y, long long n, int digits, bool wrap = false);

// The window title the program starts with; scenes show it with a word of their own after it.
inline constexpr char kGameTitle[] = "ミルトヴァン Ver1.0.1";
// Sets the window title: kGameTitle, then a space and `suffix` when one is given.
void ShowGameTitle(const char* suffix = nullptr);
