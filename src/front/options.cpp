// The options screen: window mode and character, kept in the save record.
#include "app/shell.h"
#include "front/assets.h"
#include "front/front_state.h"
#include "front/scenes.h"
#include "front/system_files.h"
#include "kit/kit.h"

namespace {

enum OptionsStep { kOptionsFadeIn = 0, kOptionsEdit = 1, kOptionsToTitle = 3 };

// A character from an old or damaged save shows as the first one until it is changed.
int ShownCharacter() {
    const int c = save.character;
    return c >= 0 && c <= 2 ? c : 0;
}

void DrawRowsAndFooter() {
    const int level0 = front.optionsRow == 0 ? 255 : 100;
    const int level1 = front.optionsRow == 1 ? 255 : 100;
    SetBlend(1, level0);
    DrawImage(50, 264, EffectImage[45], 0);
    DrawImage(220, 240, EffectImage[save.fullScreen == 0 ? 40 : 41], 0);
    SetBlend(1, level1);
    DrawImage(50, 464, EffectImage[46], 0);
    DrawImage(220, 440, EffectImage[42 + ShownCharacter()], 0);
    SetBlend(0, 0);
    DrawImageRotated(512, 600, 1.0, 0.0, EffectImage[47], 0);
}

void Edit() {
    if (KeyHold[kKeyUp] == 1) {
        front.optionsRow = 0;
    } else if (KeyHold[kKeyDown] == 1) {
        front.optionsRow = 1;
    }
    // Left wins over Right in the same frame.
    if (KeyHold[kKeyLeft] == 1) {
        if (front.optionsRow == 0) {
            save.fullScreen = 0;
        } else {
            save.character = ShownCharacter() > 0 ? ShownCharacter() - 1 : 0;
        }
    } else if (KeyHold[kKeyRight] == 1) {
        if (front.optionsRow == 0) {
            save.fullScreen = 1;
        } else {
            save.character = ShownCharacter() < 2 ? ShownCharacter() + 1 : 2;
        }
    }
    if (KeyHold[kKeyX] == 1) {
        PlaySound(SoundEffect[2], kPlayOnce, 1);
        front.optionsStep = kOptionsToTitle;
    }
}

}  // namespace

void RunOptions() {
    DrawRect(0, 0, 1024, 768, GetColour(255, 255, 255), 1);
    DrawImage(600, 50, EffectImage[32 + ShownCharacter()], 1);

    switch (front.optionsStep) {
        case kOptionsFadeIn:
            DrawRowsAndFooter();
            DrawFadeVeil(TransitionAlpha);
            if (TransitionAlpha > 0) {
                TransitionAlpha -= 10;
            } else {
                front.optionsStep = kOptionsEdit;
                front.optionsRow = 0;
            }
            break;
        case kOptionsEdit:
            DrawRowsAndFooter();
            Edit();
            break;
        case kOptionsToTitle:
            DrawRowsAndFooter();
            DrawFadeVeil(TransitionAlpha);
            if (TransitionAlpha < 255) {
                TransitionAlpha += 10;
                break;
            }
            DrawFadeVeil(TransitionAlpha);
            EntryVeilAlpha = 255;
            SceneId = kSceneTitle;
            front.optionsStep = kOptionsFadeIn;
            break;
        default:
            break;  // 2 does nothing
    }
}
