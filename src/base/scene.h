// What every scene shares: the scene id, kPi, the key hold counters and the fade veil.
#pragma once

constexpr float kPi = 3.1415927f;

enum SceneIds : int {
    kSceneOpening = 0,
    kSceneTitle = 1,
    kSceneStageSelect = 2,
    kScenePlay = 3,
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
