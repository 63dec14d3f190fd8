// One pass's input as the game sees it (keys, mouse position and buttons), taken once a pass.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

struct InputSnapshot {
    uint8_t keys[256] = {};          // byte k is 1 while key k is down
    int32_t mouseX = 0, mouseY = 0;  // logical screen pixels
    int32_t mouseButtons = 0;        // kMouseLeft | kMouseRight | kMouseMiddle
    // The one thing play waits on besides the player: whether the result jingle still sounds
    // (it holds the clear and game-over pictures). It depends on the sound device, so it is
    // input too: a live pass asks the kit and keeps the answer here, a replayed pass carries
    // the recorded answer, and a playback waits exactly as long as the recorded run did.
    uint8_t soundPlaying = 0;
    // The pad's left stick past its dead zone (0 inside it), each axis -32767..32767, right and
    // down positive. The pad's buttons arrive as the keys they stand for (kPadKeys).
    int32_t stickX = 0, stickY = 0;
    // Whether the pad was the last thing the player touched: it only picks which controls the
    // screens name, so it is not recorded.
    uint8_t padLastUsed = 0;
    // The pad's buttons as they are (KitPadButton bits), for a screen that asks for a button of
    // the player's choice; not recorded.
    int32_t padButtons = 0;
    bool fromReplay = false;  // a recorded pass fed back in place of the kit's
};

// The pad's buttons as the keyboard keys whose actions they take, so every scene, the key hold
// counters and replays treat a pad press as that key: A and B launch left and right (Z, X) and
// confirm and go back in the menus, X bombs (C), Y watches a stage's best run on the stage
// select (R), Start pauses (Space), Back leaves a paused stage (Enter), a shoulder slows the
// paddle (Shift) and the d-pad is the arrow keys.
struct PadKey {
    int button;  // KitPadButton
    int key;     // KitKey
};
extern const PadKey kPadKeys[12];

// Stick travel that counts as rest: pads drift a little there, and a drifting stick must neither
// move the paddle nor fill a replay with changes.
constexpr int32_t kStickDeadZone = 8000;

// The snapshot of the current pass. The shell takes it at the start of every pass and every
// scene reads its input here, never from the kit: a pass sees one consistent state, and a
// recorded run can be fed back in its place.
extern InputSnapshot Input;

// Where a key the scenes test takes its state from when the player has chosen the controls:
// the keyboard key and the pad buttons (KitPadButton bits) given to that action.
struct KeyRoute {
    int sceneKey;
    int key;
    int padButtons;
};
struct InputRoutes {
    KeyRoute routes[16];
    int count = 0;
};

// The kit's keys, mouse position and buttons as they are now. Without routes a pad's buttons
// arrive as the keys of kPadKeys. With them each routed scene key is down while its key or
// one of its buttons is; a key or button routed elsewhere loses its own meaning, and the rest
// pass as they are.
InputSnapshot ReadKitInput(const InputRoutes* routes = nullptr);

// Held in this pass (the kit's IsKeyDown, as of the snapshot).
inline bool KeyDown(int key) { return key >= 0 && key < 256 && Input.keys[key] != 0; }

// Whether `sound` still sounds, for play's wait on its result jingle (see soundPlaying).
bool SoundStillPlaying(int sound);
