// The front end's shared state and the loading picture the scenes show before slow loads.
#include "front/front_state.h"

#include "base/assets.h"
#include "front/scenes.h"
#include "kit/kit.h"

FrontState front;

int CurrentSelectRow() { return front.selectRow; }

void ShowLoadingPicture() {
    DrawImage(5, 705, EffectImage[kEffectLoading], 1);
    PresentFrame();
}
