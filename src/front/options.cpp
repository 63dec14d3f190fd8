// The options screen: window mode, character and the plain look, kept in the save record.
#include "base/assets.h"
#include "base/scene.h"
#include "base/system_files.h"
#include "front/front_state.h"
#include "front/scenes.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/pad_hints.h"

namespace {

enum OptionsStep { kOptionsFadeIn = 0, kOptionsEdit = 1, kOptionsToTitle = 3 };
enum OptionsRow { kRowWindow = 0, kRowCharacter = 1, kRowEffects = 2, kLastRow = kRowEffects };

// The chosen character stands large in the left half; the rows sit in the right half, each a
// caption above its value.
constexpr int kCharacterX = 40, kCharacterY = 70;
constexpr int kHeadingX = 520, kHeadingY = 36;
constexpr int kCaptionX = 520, kValueX = 570;
constexpr int kRowY[3] = {150, 316, 482};  // caption top; the value 48 pixels lower
constexpr int kFooterX = 750, kFooterY = 672;

// A character from an old or damaged save shows as the first one until it is changed.
int ShownCharacter() {
    const int c = save.character;
    return c >= 0 && c <= 2 ? c : 0;
}

// The footer picture names the keyboard's keys; while a pad is in use the same place names the
// pad's buttons.
void DrawPadFooter() {
    constexpr int kW = 360, kH = 60;
    const char* keys = "[十字] 項目・変更   [B] 戻る";
    const char* note = "画面モードは次回の起動から反映されます";
    DrawPadHintPanel(kFooterX - kW / 2, kFooterY - kH / 2, kW, kH, HintLook::Light);
    DrawPadHintLine(kFooterX - PadHintLineWidth(keys) / 2, kFooterY - kH / 2 + 8, keys,
                    HintLook::Light);
    DrawPadHintLine(kFooterX - PadHintLineWidth(note, 13) / 2, kFooterY + 10, note, HintLook::Light,
                    13);
}

void DrawRow(int row, int caption, int value) {
    SetBlend(kBlendAlpha, front.optionsRow == row ? 255 : 100);
    DrawImage(kCaptionX, kRowY[row], caption, 0);
    DrawImage(kValueX, kRowY[row] + 48, value, 0);
}

void DrawRowsAndFooter() {
    DrawRow(kRowWindow, EffectImage[kEffectOptionWindowCaption],
            EffectImage[save.fullScreen == 0 ? kEffectOptionWindowed : kEffectOptionFullScreen]);
    DrawRow(kRowCharacter, EffectImage[kEffectOptionCharacterCaption],
            EffectImage[kEffectOptionCharacter + ShownCharacter()]);
    DrawRow(kRowEffects, OptionImage[kOptionEffectsCaption],
            OptionImage[save.plainLook == 1 ? kOptionEffectsPlain : kOptionEffectsOn]);
    SetBlend(kBlendNone, 0);
    if (Input.padLastUsed)
        DrawPadFooter();
    else
        DrawImageRotated(kFooterX, kFooterY, 1.0, 0.0, EffectImage[kEffectOptionFooter], 0);
}

void Edit() {
    if (KeyHold[kKeyUp] == 1) {
        if (front.optionsRow > 0) front.optionsRow -= 1;
    } else if (KeyHold[kKeyDown] == 1) {
        if (front.optionsRow < kLastRow) front.optionsRow += 1;
    }
    // Left wins over Right in the same frame.
    const bool left = KeyHold[kKeyLeft] == 1;
    const bool right = !left && KeyHold[kKeyRight] == 1;
    if (left || right) {
        switch (front.optionsRow) {
            case kRowWindow:
                save.fullScreen = left ? 0 : 1;
                break;
            case kRowCharacter:
                if (left) save.character = ShownCharacter() > 0 ? ShownCharacter() - 1 : 0;
                if (right) save.character = ShownCharacter() < 2 ? ShownCharacter() + 1 : 2;
                break;
            case kRowEffects:
                save.plainLook = left ? 0 : 1;
                break;
            default:
                break;
        }
    }
    if (KeyHold[kKeyX] == 1) {
        PlaySound(SoundEffect[kSoundConfirm], kPlayOnce, 1);
        front.optionsStep = kOptionsToTitle;
    }
}

}  // namespace

void RunOptions() {
    DrawRect(0, 0, 1024, 768, GetColour(255, 255, 255), 1);
    DrawImage(0, 0, OptionImage[kOptionBackdrop], 1);
    DrawImage(kHeadingX, kHeadingY, OptionImage[kOptionHeading], 1);
    DrawImage(kCharacterX, kCharacterY, EffectImage[kEffectCharacter + ShownCharacter()], 1);

    switch (front.optionsStep) {
        case kOptionsFadeIn:
            DrawRowsAndFooter();
            if (LowerVeil()) {
                front.optionsStep = kOptionsEdit;
                front.optionsRow = kRowWindow;
            }
            break;
        case kOptionsEdit:
            DrawRowsAndFooter();
            Edit();
            break;
        case kOptionsToTitle:
            DrawRowsAndFooter();
            if (!RaiseVeil()) break;
            DrawFadeVeil(TransitionAlpha);
            EntryVeilAlpha = 255;
            SceneId = kSceneTitle;
            front.optionsStep = kOptionsFadeIn;
            break;
        default:
            break;  // 2 does nothing
    }
}
