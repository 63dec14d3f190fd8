// The title menu: five items over the 3D background, each fading out to its scene.
// SPDX-License-Identifier: MIT
#include <cstdlib>
#include <string>

#include "base/assets.h"
#include "base/records.h"
#include "base/scene.h"
#include "front/front_state.h"
#include "front/scenes.h"
#include "kit/input.h"
#include "kit/kit.h"
#include "play/enter_play.h"
#include "play/play_state.h"
#include "stage/stage_record.h"

namespace {

constexpr int kFadeStepBase = kTitleFadeToItem;

struct ItemPlace {
    int x, y;  // centre of effect image kEffectTitleItem + item
};

// Stacked down the left of the screen, bulging toward the middle one; in TitleItem order.
constexpr ItemPlace kItemPlaces[kTitleItemCount] = {
    // x    y
    {200, 124},  // stage select
    {230, 254},  // picture pages
    {270, 384},  // stage editor
    {230, 514},  // stage file
    {200, 644},  // options
};

void LoadingFrame() {
    DrawFadeVeil(EntryVeilAlpha);
    ShowLoadingPicture();
}

void PlayMenuSound(int slot) { PlaySound(SoundEffect[slot], kPlayOnce, 1); }

void StartFadeOut(int item) {
    TransitionAlpha = 0;
    PlayMenuSound(kSoundConfirm);
    front.titleStep = kFadeStepBase + item;
}

void DrawItems() {
    for (int i = 0; i < kTitleItemCount; ++i) {
        DrawImageRotated(kItemPlaces[i].x, kItemPlaces[i].y, front.itemScale[i],
                         front.itemAngle[i] * double(kPi) / 180.0,
                         EffectImage[kEffectTitleItem + i], 1);
        // The highlighted item grows and tilts, the others shrink back.
        if (i == front.titleCursor) {
            if (front.itemScale[i] < 1.0) front.itemScale[i] += 0.02;
            if (front.itemAngle[i] > -20) front.itemAngle[i] -= 2;
        } else {
            if (front.itemScale[i] > 0.8) front.itemScale[i] -= 0.02;
            if (front.itemAngle[i] < 0) front.itemAngle[i] += 2;
        }
    }
}

// Choose a stage file, check it and play it. A cancelled chooser leaves the menu as it
// was; a file that cannot be read or fails its check is the load failure.
void OpenStageFile() {
    const int chosen = StageFileDialog(ChooserMode::Open, &stage);
    if (chosen == 0) return;
    if (chosen < 0) {
        SceneId = kSceneLoadFailure;
        return;
    }
    StartFadeOut(kItemStageFile);
}

void ActOnCursor() {
    switch (front.titleCursor) {
        case kItemStageSelect:
            StartFadeOut(kItemStageSelect);
            break;
        case kItemStageFile:
            OpenStageFile();
            break;
        default:
            StartFadeOut(front.titleCursor);
            break;
    }
}

void FinishFadeOut(int item) {
    switch (item) {
        case kItemStageSelect:
            LoadingFrame();
            SceneId = kSceneStageSelect;
            SwapImageSet(kSetLeaveTitle);
            SwapImageSet(kSetSelect);
            PlayMusic(kMusicStop);
            PlayMusic(kMusicSelect);
            break;
        case kItemPictures:
            LoadingFrame();
            SceneId = kScenePictures;
            SwapImageSet(kSetLeaveTitle);
            PlayMusic(kMusicStop);
            PlayMusic(kMusicPictures);
            break;
        case kItemEditor:
            ShowLoadingPicture();
            SwapImageSet(kSetLeaveTitle);
            SwapImageSet(kSetEditor);
            PlayMusic(kMusicStop);
            PlayMusic(kMusicEditor);
            SceneId = kSceneEditor;
            EntryVeilAlpha = 0;
            ResetStageRecord(&stage);
            break;
        case kItemStageFile:
            ShowGameTitle("エディットステージ");
            SwapImageSet(kSetStageFile);
            LoadingFrame();
            EnterPlay(PlaySource::StageFile());
            SwapImageSet(kSetLeaveTitle);
            break;
        case kItemOptions:
            LoadingFrame();
            SceneId = kSceneOptions;
            SwapImageSet(kSetLeaveTitle);
            PlayMusic(kMusicStop);  // the options screen is silent
            break;
        default:
            break;
    }
}

// The item whose picture lies under the mouse, or -1. The pictures are 400 x 110 at a scale
// of 0.8 to 1.0, 130 pixels apart: the box of the smallest, so that no two boxes meet.
int ItemUnderMouse() {
    for (int i = 0; i < kTitleItemCount; ++i)
        if (std::abs(Input.mouseX - kItemPlaces[i].x) <= 160 &&
            std::abs(Input.mouseY - kItemPlaces[i].y) <= 44)
            return i;
    return -1;
}

// A pointer that moves onto an item highlights it; a click on an item chooses it.
void MouseOnItems() {
    const MenuMouse mouse = TakeMenuMouse();
    const bool moved = mouse.moved, clicked = mouse.clicked;
    const int item = ItemUnderMouse();
    if (item < 0 || !(moved || clicked)) return;
    if (item != front.titleCursor) {
        front.titleCursor = item;
        PlayMenuSound(kSoundCursor);
    }
    if (clicked && front.titleStep < kFadeStepBase) ActOnCursor();
}

// A records file that could not be read was put aside at the start: the player is told on the
// first visit of the title menu, and no more once a choice leads away from it.
void DrawRecordsNotice() {
    if (records.setAsideAs.empty()) return;
    const unsigned navy = GetColour(34, 44, 100), pale = GetColour(110, 130, 180);
    SetBlend(kBlendAlpha, 220);
    DrawRect(24, 700, 760, 756, GetColour(246, 248, 252), 1);
    SetBlend(kBlendNone, 0);
    SetFontSize(16);
    DrawText(36, 706, navy, "記録ファイルが読めないため、新しい記録で始めます");
    SetFontSize(12);
    DrawText(36, 730, pale, "The records could not be read; they start afresh. The old file: %s",
             records.setAsideAs.c_str());
    SetFontSize(20);
}

}  // namespace

void PlayStageFileFromTitle() {
    front.titleCursor = kItemStageFile;
    StartFadeOut(kItemStageFile);
}

void RunTitleMenu() {
    DrawMenuBackground(0);

    if (front.titleStep >= kTitleMenu) {
        DrawItems();
        DrawRecordsNotice();
        if (EntryVeilAlpha > 0) {
            EntryVeilAlpha -= 10;
            DrawFadeVeil(EntryVeilAlpha);
        }
        // The cursor moves during a fade-out too; only the choice waits for the menu.
        if (KeyHold[kKeyUp] == 1 && front.titleCursor > 0) {
            front.titleCursor--;
            PlayMenuSound(kSoundCursor);
        } else if (KeyHold[kKeyDown] == 1 && front.titleCursor < kTitleItemCount - 1) {
            front.titleCursor++;
            PlayMenuSound(kSoundCursor);
        }
        if ((KeyHold[kKeyEnter] == 1 || KeyHold[kKeyZ] == 1) && front.titleStep < kFadeStepBase)
            ActOnCursor();
        else
            MouseOnItems();
    }

    if (front.titleStep == kTitleEnter) {
        // Every visit restarts the title music from the top.
        LoadingFrame();
        PlayMusic(kMusicStop);
        PlayMusic(kMusicTitle);
        for (double& s : front.itemScale) s = 0.8;
        ForgetMenuMouse();  // where the mouse rests, or a button still held, is no choice
        SwapImageSet(kSetTitle);
        front.titleStep = kTitleMenu;
    } else if (front.titleStep >= kFadeStepBase &&
               front.titleStep < kFadeStepBase + kTitleItemCount) {
        if (!RaiseVeil()) return;
        const int item = front.titleStep - kFadeStepBase;
        front.titleStep = kTitleEnter;
        records.setAsideAs.clear();
        FinishFadeOut(item);
    }
}
