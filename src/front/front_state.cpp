// The front end's shared state and the loading picture the scenes show before slow loads.
// SPDX-License-Identifier: MIT
#include "front/front_state.h"

#include "base/assets.h"
#include "front/scenes.h"
#include "kit/input.h"
#include "kit/kit.h"

FrontState front;

int CurrentSelectRow() { return front.selectRow; }

MenuMouse TakeMenuMouse() {
    MenuMouse m;
    m.moved = Input.mouseX != front.menuMouseX || Input.mouseY != front.menuMouseY;
    const int down = Input.mouseButtons & ~front.menuMouseButtons;
    m.clicked = (down & kMouseLeft) != 0;
    m.rightClicked = (down & kMouseRight) != 0;
    ForgetMenuMouse();
    return m;
}

void ForgetMenuMouse() {
    front.menuMouseX = Input.mouseX;
    front.menuMouseY = Input.mouseY;
    front.menuMouseButtons = Input.mouseButtons;
}

void ShowLoadingPicture() {
    DrawImage(5, 705, EffectImage[kEffectLoading], 1);
    PresentFrame();
}
