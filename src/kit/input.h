// One pass's input as the game sees it (keys, mouse position and buttons), taken once a pass.
#pragma once

#include <cstdint>

struct InputSnapshot {
    uint8_t keys[256] = {};          // byte k is 1 while key k is down
    int32_t mouseX = 0, mouseY = 0;  // logical screen pixels
    int32_t mouseButtons = 0;        // kMouseLeft | kMouseRight | kMouseMiddle
};

// The snapshot of the current pass. The shell takes it at the start of every pass and every
// scene reads its input here, never from the kit: a pass sees one consistent state, and a
// recorded run can be fed back in its place.
extern InputSnapshot Input;

// The kit's keys, mouse position and buttons as they are now.
InputSnapshot ReadKitInput();

// Held in this pass (the kit's IsKeyDown, as of the snapshot).
inline bool KeyDown(int key) { return key >= 0 && key < 256 && Input.keys[key] != 0; }
