// The input snapshot of the current pass and how it is read from the kit.
// SPDX-License-Identifier: MIT
#include "kit/input.h"

#include "kit/kit.h"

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
int32_t PastDeadZone(int axis) {
    if (axis > -kStickDeadZone && axis < kStickDeadZone) return 0;
    return axis < -kPadStickMax ? -kPadStickMax : (axis > kPadStickMax ? kPadStickMax : axis);
}
}  // namespace

InputSnapshot ReadKitInput() {
    InputSnapshot s;
    GetKeyStates(s.keys);
    int x = 0, y = 0;
    GetMousePos(&x, &y);
    s.mouseX = x;
    s.mouseY = y;
    s.mouseButtons = GetMouseButtons();
    int buttons = 0, stickX = 0, stickY = 0;
    GetPadState(&buttons, &stickX, &stickY);
    for (const PadKey& p : kPadKeys)
        if (buttons & p.button) s.keys[p.key] = 1;
    s.stickX = PastDeadZone(stickX);
    s.stickY = PastDeadZone(stickY);
    s.padLastUsed = PadLastUsed() ? 1 : 0;
    return s;
}

bool SoundStillPlaying(int sound) {
    if (!Input.fromReplay) Input.soundPlaying = IsSoundPlaying(sound) ? 1 : 0;
    return Input.soundPlaying == 1;
}
