// The input snapshot of the current pass and how it is read from the kit.
// SPDX-License-Identifier: MIT
#include "kit/input.h"

#include "kit/kit.h"

// Replays depend on this shared snapshot: SoundStillPlaying overwrites soundPlaying here only when
// the pass is live, not replayed.
InputSnapshot Input;

const PadKey kPadKeys[12] = {
    {kPadA, kKeyZ},
    {kPadB, kKeyX},
    {kPadX, kKeyC},
    {kPadY, kKeyR},
    {kPadStart, kKeySpace},
    {kPadBack, kKeyEnter},
    {kPadLeftShoulder, kKeyLShift},
    {kPadRightShoulder, kKeyRShift},
    {kPadUp, kKeyUp},
    {kPadDown, kKeyDown},
    {kPadLeft, kKeyLeft},
    {kPadRight, kKeyRight},
};

namespace {
// Readings strictly inside ±kStickDeadZone become 0, and the rest are clamped to ±kPadStickMax.
// For example, 5000 gives 0, 8000 passes unchanged, and -32768 becomes -32767.
int32_t PastDeadZone(int axis) {
    if (axis > -kStickDeadZone && axis < kStickDeadZone) return 0;
    return axis < -kPadStickMax ? -kPadStickMax : (axis > kPadStickMax ? kPadStickMax : axis);
}
}  // namespace

namespace {

// Whether a pad button's own scene key, or the button itself, is routed: then the route
// decides, not kPadKeys.
bool Routed(const InputRoutes& r, int sceneKey, int button) {
    for (int i = 0; i < r.count; ++i) {
        const KeyRoute& k = r.routes[i];
        if (k.sceneKey == sceneKey || (k.padButtons & button) != 0) return true;
    }
    return false;
}

}  // namespace

InputSnapshot ReadKitInput(const InputRoutes* routes) {
    InputSnapshot s;
    GetKeyStates(s.keys);
    int x = 0, y = 0;
    GetMousePos(&x, &y);
    s.mouseX = x;
    s.mouseY = y;
    s.mouseButtons = GetMouseButtons();
    int buttons = 0, stickX = 0, stickY = 0;
    GetPadState(&buttons, &stickX, &stickY);
    s.padButtons = buttons;
    // Routes apply only when the count is 1..16; any other count falls back to the plain kPadKeys
    // mapping.
    if (routes && routes->count > 0 && routes->count <= 16) {
        // The keyboard is copied first because the clearing loop below would otherwise erase the
        // states that routes read.
        uint8_t keyboard[256];
        for (int k = 0; k < 256; ++k) keyboard[k] = s.keys[k];
        for (int i = 0; i < routes->count; ++i) {
            const KeyRoute& r = routes->routes[i];
            // Both the scene key and its source key are cleared, so a key routed elsewhere no
            // longer acts as itself.
            if (r.sceneKey > 0 && r.sceneKey < 256) s.keys[r.sceneKey] = 0;
            if (r.key > 0 && r.key < 256) s.keys[r.key] = 0;
        }
        for (const PadKey& p : kPadKeys)
            if ((buttons & p.button) && !Routed(*routes, p.key, p.button)) s.keys[p.key] = 1;
        for (int i = 0; i < routes->count; ++i) {
            const KeyRoute& r = routes->routes[i];
            if (r.sceneKey <= 0 || r.sceneKey >= 256) continue;
            const bool key = r.key > 0 && r.key < 256 && keyboard[r.key] != 0;
            // For example, with {sceneKey Z, key A, padButtons kPadB}, Z is down while A (from the
            // copy) or B is held. Pressing Z alone sets nothing.
            if (key || (buttons & r.padButtons) != 0) s.keys[r.sceneKey] = 1;
        }
    } else {
        for (const PadKey& p : kPadKeys)
            if (buttons & p.button) s.keys[p.key] = 1;
    }
    s.stickX = PastDeadZone(stickX);
    s.stickY = PastDeadZone(stickY);
    s.padLastUsed = PadLastUsed() ? 1 : 0;
    return s;
}

bool SoundStillPlaying(int sound) {
    // A replayed pass keeps the recorded answer, so playback waits exactly as long as the recorded
    // run did.
    if (!Input.fromReplay) Input.soundPlaying = IsSoundPlaying(sound) ? 1 : 0;
    return Input.soundPlaying == 1;
}
