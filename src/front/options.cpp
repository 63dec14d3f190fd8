// The options screen: window mode, character and the plain look, kept in the save record, and on
// a second page the volumes and the frame meter, kept in settings.txt.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdio>
#include <string>

#include "base/assets.h"
#include "base/scene.h"
#include "base/settings.h"
#include "base/system_files.h"
#include "front/front_state.h"
#include "front/options_controls.h"
#include "front/scenes.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/pad_hints.h"

namespace {

enum OptionsStep {
    kOptionsFadeIn = 0,
    kOptionsEdit = 1,
    kOptionsToTitle = 3,
    kOptionsControls = 4
};
enum OptionsRow {
    kRowWindow = 0,
    kRowCharacter = 1,
    kRowEffects = 2,
    kRowMusicVolume = 3,  // the second page from here on, three rows a page
    kRowEffectsVolume = 4,
    kRowMeter = 5,
    kRowGameSpeed = 6,  // the third page
    kRowBulletOutline = 7,
    kRowBackdropDim = 8,
    kRowReduceFlashing = 9,  // the fourth page
    kRowLanguage = 10,
    kRowControls = 11,
    kLastRow = kRowControls
};
constexpr int kFirstRowOfPage2 = kRowMusicVolume;
constexpr int kRowsAPage = 3;
constexpr int kPages = kLastRow / kRowsAPage + 1;
int PageOf(int row) { return row / kRowsAPage; }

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
    const std::string back = "[十字] 項目・変更   " + PadButtonCap(kControlBack) + " 戻る";
    const char* keys = back.c_str();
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

// The second page: each row a caption, its English name under it and a value between arrows,
// in the first page's places and colours.
struct TextRow {
    const char* caption;
    const char* english;
};
constexpr TextRow kTextRows[kLastRow - kFirstRowOfPage2 + 1] = {
    {"音楽の音量", "Music volume"},
    {"効果音の音量", "Sound effects volume"},
    {"フレームレート表示", "Frame rate meter"},
    {"ゲーム速度", "Game speed"},
    {"弾の縁取り", "Bullet outline"},
    {"背景を暗く", "Backdrop dimmer"},
    {"点滅を減らす", "Reduce flashing"},
    {"言語", "Language"},
    {"操作の設定", "Controls"},
};

// A text of the pages in the player's language.
const char* Say(const char* jp, const char* en) { return settings.language == "en" ? en : jp; }

std::string RowValue(int row) {
    switch (row) {
        case kRowMusicVolume:
            return std::to_string(settings.musicVolume) + " %";
        case kRowEffectsVolume:
            return std::to_string(settings.effectsVolume) + " %";
        case kRowMeter:
            return settings.frameMeter ? Say("表示する  ON", "ON") : Say("表示しない  OFF", "OFF");
        case kRowGameSpeed:
            return std::to_string(settings.gameSpeed) + " %";
        case kRowBulletOutline:
            return settings.bulletOutline ? Say("あり  ON", "ON") : Say("なし  OFF", "OFF");
        case kRowBackdropDim:
            return std::to_string(settings.backdropDim) + " %";
        case kRowReduceFlashing:
            return settings.reduceFlashing ? Say("減らす  ON", "ON") : Say("そのまま  OFF", "OFF");
        case kRowLanguage:
            return settings.language == "en" ? "English" : "日本語";
        default:
            return Say("Z / Enter で開く", "Open: Z / Enter");
    }
}

// Drawn in the first page's look: a bar and caption with its English beside it over a rule,
// the value in a blue box between two arrows.
void DrawTextRows() {
    const unsigned navy = GetColour(34, 44, 100), pale = GetColour(110, 130, 180);
    const unsigned rule = GetColour(200, 206, 222), box = GetColour(74, 118, 196);
    const unsigned boxEdge = GetColour(40, 70, 140), white = GetColour(255, 255, 255);
    const int first = PageOf(front.optionsRow) * kRowsAPage;
    for (int i = 0; i < kRowsAPage && first + i <= kLastRow; ++i) {
        const int row = first + i, y = kRowY[i];
        const TextRow& text = kTextRows[row - kFirstRowOfPage2];
        SetBlend(kBlendAlpha, front.optionsRow == row ? 255 : 100);
        DrawRect(kCaptionX, y + 4, kCaptionX + 7, y + 36, navy, 1);
        // In English the English name is the caption; in Japanese it stands small beside it.
        const bool english = settings.language == "en";
        SetFontSize(26);
        DrawText(kCaptionX + 20, y + 4, navy, "%s", english ? text.english : text.caption);
        const int captionW = TextWidth(text.caption);
        SetFontSize(13);
        if (!english) DrawText(kCaptionX + 34 + captionW, y + 16, pale, "%s", text.english);
        DrawRect(kCaptionX + 20, y + 41, 976, y + 42, rule, 1);
        DrawRect(610, y + 54, 890, y + 122, box, 1);
        DrawRect(610, y + 54, 890, y + 122, boxEdge, 0);
        SetFontSize(30);
        const std::string value = RowValue(row);
        DrawText(750 - TextWidth(value.c_str()) / 2, y + 70, white, "%s", value.c_str());
        SetFontSize(34);
        DrawText(574, y + 68, box, "◀");
        DrawText(898, y + 68, box, "▶");
    }
    SetFontSize(20);
    SetBlend(kBlendNone, 0);
}

// Which page is in view and what the next one holds; Up and Down lead on to the others.
constexpr const char* kPageContents[kPages] = {"音量・表示", "速度・弾の見え方", "点滅・言語・操作",
                                               "画面・キャラクター"};
constexpr const char* kPageContentsEn[kPages] = {
    "Volume, meter", "Speed, bullets", "Flashing, language, controls", "Window, character"};
void DrawPageMark() {
    const int page = PageOf(front.optionsRow), next = (page + 1) % kPages;
    char text[96];
    std::snprintf(text, sizeof text, "%d / %d  %s %s", page + 1, kPages, next > page ? "▼" : "▲",
                  Say(kPageContents[page], kPageContentsEn[page]));
    SetFontSize(14);
    DrawText(776, 100, GetColour(110, 130, 180), "%s", text);
    SetFontSize(20);
}

void DrawFirstPageRows();

void DrawRowsAndFooter() {
    if (front.optionsRow >= kFirstRowOfPage2)
        DrawTextRows();
    else
        DrawFirstPageRows();
    DrawPageMark();
    if (Input.padLastUsed)
        DrawPadFooter();
    else
        DrawImageRotated(kFooterX, kFooterY, 1.0, 0.0, EffectImage[kEffectOptionFooter], 0);
}

void DrawFirstPageRows() {
    DrawRow(kRowWindow, EffectImage[kEffectOptionWindowCaption],
            EffectImage[save.fullScreen == 0 ? kEffectOptionWindowed : kEffectOptionFullScreen]);
    DrawRow(kRowCharacter, EffectImage[kEffectOptionCharacterCaption],
            EffectImage[kEffectOptionCharacter + ShownCharacter()]);
    DrawRow(kRowEffects, OptionImage[kOptionEffectsCaption],
            OptionImage[save.plainLook == 1 ? kOptionEffectsPlain : kOptionEffectsOn]);
    SetBlend(kBlendNone, 0);
}

// A settings change is heard at once and kept at once.
void ChangeSetting(int row, bool left) {
    const int step = left ? -10 : 10;
    auto clampVolume = [](int v) { return v < 0 ? 0 : v > 100 ? 100 : v; };
    switch (row) {
        case kRowMusicVolume:
            settings.musicVolume = clampVolume(settings.musicVolume + step);
            break;
        case kRowEffectsVolume:
            settings.effectsVolume = clampVolume(settings.effectsVolume + step);
            break;
        case kRowMeter:
            settings.frameMeter = !left;
            break;
        case kRowGameSpeed:
            settings.gameSpeed = left ? std::max(kSlowestGameSpeed, settings.gameSpeed - 10)
                                      : std::min(100, settings.gameSpeed + 10);
            break;
        case kRowBulletOutline:
            settings.bulletOutline = !left;
            break;
        case kRowBackdropDim:
            settings.backdropDim = left ? std::max(0, settings.backdropDim - 10)
                                        : std::min(kDarkestBackdropDim, settings.backdropDim + 10);
            break;
        case kRowReduceFlashing:
            settings.reduceFlashing = !left;
            break;
        case kRowLanguage:
            settings.language = left ? "ja" : "en";
            break;
        default:
            return;
    }
    ApplySettings();
    SaveSettings();
    if (row == kRowEffectsVolume) PlaySound(SoundEffect[kSoundCursor], kPlayOnce, 1);
}

// The screen is silent, but for the music volume's row, where the title's music plays at the
// chosen level while the row is chosen.
void MusicForRow() {
    const bool wanted = front.optionsStep == kOptionsEdit && front.optionsRow == kRowMusicVolume;
    if (wanted && MusicHandle == 0) PlayMusic(kMusicTitle);
    if (!wanted && MusicHandle != 0) PlayMusic(kMusicStop);
}

// The row of the page in view under the mouse, or -1: its caption and value, across the panel.
int RowUnderMouse() {
    if (Input.mouseX < 510 || Input.mouseX > 990) return -1;
    const int first = PageOf(front.optionsRow) * kRowsAPage;
    for (int i = 0; i < kRowsAPage && first + i <= kLastRow; ++i)
        if (Input.mouseY >= kRowY[i] - 6 && Input.mouseY < kRowY[i] + 130) return first + i;
    return -1;
}

// The mouse: a pointer that moves onto a row chooses it; a click on the left or right half of
// a value steps it as Left and Right do; a click on the page mark turns the page; the right
// button goes back. Sets *left or *right for a value click.
void MouseOnRows(bool* left, bool* right) {
    const MenuMouse mouse = TakeMenuMouse();
    if (mouse.rightClicked) {
        PlaySound(SoundEffect[kSoundConfirm], kPlayOnce, 1);
        front.optionsStep = kOptionsToTitle;
        return;
    }
    if (mouse.clicked && Input.mouseX >= 760 && Input.mouseY >= 92 && Input.mouseY < 126) {
        front.optionsRow = (PageOf(front.optionsRow) + 1) % kPages * kRowsAPage;
        return;
    }
    const int row = RowUnderMouse();
    if (row < 0 || !(mouse.moved || mouse.clicked)) return;
    front.optionsRow = row;
    const int i = row % kRowsAPage;
    if (mouse.clicked && Input.mouseY >= kRowY[i] + 48) {
        *left = Input.mouseX < 750;
        *right = !*left;
    }
}

void Edit() {
    if (KeyHold[kKeyUp] == 1) {
        if (front.optionsRow > 0) front.optionsRow -= 1;
    } else if (KeyHold[kKeyDown] == 1) {
        if (front.optionsRow < kLastRow) front.optionsRow += 1;
    }
    // Left wins over Right in the same frame.
    bool left = KeyHold[kKeyLeft] == 1;
    bool right = !left && KeyHold[kKeyRight] == 1;
    const bool arrows = left || right;
    if (!left && !right && KeyHold[kKeyUp] != 1 && KeyHold[kKeyDown] != 1) {
        MouseOnRows(&left, &right);
        if (front.optionsStep != kOptionsEdit) return;
    }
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
                ChangeSetting(front.optionsRow, left);
                break;
        }
    }
    // The controls row opens its page with the menus' choose key, Enter or a click.
    if (front.optionsRow == kRowControls && front.optionsStep == kOptionsEdit &&
        (((left || right) && !arrows) || KeyHold[kKeyZ] == 1 || KeyHold[kKeyEnter] == 1)) {
        PlaySound(SoundEffect[kSoundConfirm], kPlayOnce, 1);
        front.optionsStep = kOptionsControls;
        front.controlsRow = 0;
        front.controlsColumn = 0;
        front.captureFrames = -1;
        return;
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
                ForgetMenuMouse();
            }
            break;
        case kOptionsEdit:
            DrawRowsAndFooter();
            Edit();
            MusicForRow();
            break;
        case kOptionsControls:
            if (RunControlsPage()) front.optionsStep = kOptionsEdit;
            break;
        case kOptionsToTitle:
            MusicForRow();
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
