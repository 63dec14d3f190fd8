// The input snapshot of the current pass and how it is read from the kit.
#include "kit/input.h"

#include "kit/kit.h"

InputSnapshot Input;

InputSnapshot ReadKitInput() {
    InputSnapshot s;
    GetKeyStates(s.keys);
    int x = 0, y = 0;
    GetMousePos(&x, &y);
    s.mouseX = x;
    s.mouseY = y;
    s.mouseButtons = GetMouseButtons();
    return s;
}

bool SoundStillPlaying(int sound) {
    if (!Input.fromReplay) Input.soundPlaying = IsSoundPlaying(sound) ? 1 : 0;
    return Input.soundPlaying == 1;
}
