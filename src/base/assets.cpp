// The asset catalogue: what is loaded at start-up, the swappable image sets and the music track.
// SPDX-License-Identifier: MIT
#include "base/assets.h"

#include <cstdio>

#include "base/settings.h"
#include "base/system_files.h"
#include "kit/kit.h"

int BackgroundModel = 0;
int EffectImage[kEffectSlots] = {};
int BlockImage[200] = {};
int DigitImage[13] = {};
int ClearImage[3] = {};
int BulletImage[21] = {};
int BulletRimImage[21] = {};
int SoundEffect[14] = {};
int AreaImage[100] = {};
int StageCardImage[11] = {};
int BallImage = 0;
int PaddleImage[3] = {};
int StageBackdrop = 0;
int StageField = 0;
int MusicHandle = 0;
int FeedbackImage[kFeedbackPictures] = {};
int OptionImage[kOptionPictures] = {};
int TriggerMarkImage[kTriggerMarkCells] = {};

namespace {

// Whether the stage backdrop slot still owns a live picture. Freeing leaves the old handle in
// the slot, and the kit may hand that number out again, so the slot value alone cannot tell.
bool backdropHeld = false;

constexpr int kSoundBuffers = 3;

void LoadEffect(int slot) {
    if (slot < 1 || slot >= kEffectSlots || slot == kEffectUnused) return;
    char path[64];
    // The picture pages explain the game: they come in the player's language.
    const bool english = slot == kEffectPicturePages && settings.language == "en";
    std::snprintf(path, sizeof path, "image\\Effect\\EF%02d%s.png", slot, english ? "en" : "");
    EffectImage[slot] = LoadImage(path);
}

void FreeEffect(int slot) { FreeImage(EffectImage[slot]); }

void LoadBackdrop(int number) {
    if (backdropHeld) FreeImage(StageBackdrop);
    char path[64];
    std::snprintf(path, sizeof path, "image\\MainGame\\StageBack\\Back%02d.png", number);
    StageBackdrop = LoadImage(path);
    backdropHeld = StageBackdrop > 0;
}

// Each place of the campaign has its own field behind the blocks, with the panel picture of the
// same number.
void LoadField(int number) {
    if (StageField > 0) FreeImage(StageField);
    char path[64];
    std::snprintf(path, sizeof path, "image\\MainGame\\StageBack\\Field%02d.png", number);
    StageField = LoadImage(path);
}

void FreeField() {
    if (StageField > 0) FreeImage(StageField);
    StageField = 0;
}

// Start-up effect pictures of step 7 and step 10 of the load order.
constexpr int kEffectsStep7[] = {kEffectTitleItem,     kEffectTitleItem + 1, kEffectTitleItem + 2,
                                 kEffectTitleItem + 3, kEffectTitleItem + 4, kEffectClearFill,
                                 kEffectClearGlow,     kEffectGameOver,      kEffectClearBanner1,
                                 kEffectClearBanner2};
constexpr int kEffectsStep10[] = {
    kEffectSelectOverlay, kEffectSelectCursor,   kEffectSelectLocked,   kEffectPause,
    kEffectDamageRing,    kEffectDamageRing + 1, kEffectDamageRing + 2, kEffectDamageRing + 3};
// The editor's set (image sets 10 and 2).
constexpr int kEditorEffects[] = {kEffectEditorScreen, kEffectEditorGridRow,
                                  kEffectEditorGridColumn, kEffectEditorSettings};

}  // namespace

void LoadAssets() {
    BackgroundModel = LoadModel("image\\3D\\back01.mqo");

    LoadEffect(kEffectLoading);
    LoadEffect(kEffectVeil);

    LoadImageCells("image\\MainGame\\Block\\BlockData01.png", 200, 10, 20, 32, 32, BlockImage);
    LoadImageCells("image\\Effect\\Num1.png", 10, 10, 1, 24, 32, DigitImage);

    char path[64];
    for (int i = 0; i < 3; ++i) {
        std::snprintf(path, sizeof path, "image\\Effect\\Mai%d.png", i + 1);
        DigitImage[10 + i] = LoadImage(path);
    }
    for (int i = 0; i < 3; ++i) {
        std::snprintf(path, sizeof path, "image\\Effect\\Clear%02d.png", i + 1);
        ClearImage[i] = LoadImage(path);
    }

    for (int n = 1; n <= 20; ++n) {
        std::snprintf(path, sizeof path, "image\\MainGame\\Danmaku\\Danmaku%03d.png", n);
        BulletImage[n] = LoadImage(path);
        std::snprintf(path, sizeof path, "image\\MainGame\\Danmaku\\DanmakuRim%03d.png", n);
        BulletRimImage[n] = LoadImage(path);
    }

    for (int n = 1; n <= kLastSoundSlot; ++n) {
        std::snprintf(path, sizeof path, "image\\MSE\\SE%03d.%s", n,
                      SoundIsWave(n) ? "wav" : "mp3");
        SoundEffect[n] = LoadSound(path, kSoundBuffers);
    }

    for (int slot : kEffectsStep7) LoadEffect(slot);
    for (int slot = kEffectNotice; slot < kEffectSlots; ++slot) LoadEffect(slot);

    LoadImageCells("image\\Effect\\ERIA.png", 100, 10, 10, 100, 100, AreaImage);

    for (int n = 0; n <= 10; ++n) {
        std::snprintf(path, sizeof path, "image\\MainGame\\Stage\\St%d.png", n);
        StageCardImage[n] = LoadImage(path);
    }

    for (int slot : kEffectsStep10) LoadEffect(slot);

    BallImage = LoadImage("image\\MainGame\\Stage\\ball1.png");
    PaddleImage[1] = LoadImage("image\\MainGame\\Stage\\ber01.png");
    PaddleImage[2] = LoadImage("image\\MainGame\\Stage\\ber02.png");

    static const char* const kFeedbackFiles[kFeedbackPictures] = {
        "Spark", "Burst", "BlockFlash", "Trail", "Pop", "PaddleCatch", "PaddleHurt"};
    for (int k = 0; k < kFeedbackPictures; ++k) {
        std::snprintf(path, sizeof path, "image\\MainGame\\Feedback\\%s.png", kFeedbackFiles[k]);
        FeedbackImage[k] = LoadImage(path);
    }
    static const char* const kOptionFiles[kOptionPictures] = {"Back", "Heading", "Effects",
                                                              "EffectsOn", "EffectsPlain"};
    for (int k = 0; k < kOptionPictures; ++k) {
        std::snprintf(path, sizeof path, "image\\Effect\\Option\\%s.png", kOptionFiles[k]);
        OptionImage[k] = LoadImage(path);
    }
    LoadImageCells("image\\Editor\\Trigger.png", kTriggerMarkCells, 4, 4, 24, 24, TriggerMarkImage);
}

void EnterStageImageSet(int kind, int area, int stageNo) {
    if (area < 0 || area > 99 || stageNo < 0 || stageNo > 9) return;
    int flat = StageFlatIndex(kind, area, stageNo);
    if (!ValidFlatIndex(flat)) return;
    // Backdrop number b shows Back0(b+1) and plays track 4 + b; the fourth theme starts its
    // music before the picture loads, as it always has.
    // clang-format off
    switch (catalogue.stageBackdrop[flat]) {
        case 0: LoadBackdrop(1); LoadField(1); PlayMusic(kMusicStop); PlayMusic(kMusicBackdrop0); break;
        case 1: LoadBackdrop(2); LoadField(2); PlayMusic(kMusicStop); PlayMusic(kMusicBackdrop1); break;
        case 2: LoadBackdrop(3); LoadField(3); PlayMusic(kMusicStop); PlayMusic(kMusicBackdrop2); break;
        case 3: PlayMusic(kMusicStop); PlayMusic(kMusicBackdrop3); LoadBackdrop(4); LoadField(4); break;
        default: break;
    }
    // clang-format on
}

void SwapImageSet(int code) {
    switch (code) {
        case kSetFreeStage:
            if (backdropHeld) FreeImage(StageBackdrop);
            backdropHeld = false;
            FreeField();
            break;
        case kSetFreeEditor:
            for (int slot : kEditorEffects) {
                if (EffectImage[slot] != 0) {
                    FreeEffect(slot);
                    EffectImage[slot] = 0;
                }
            }
            break;
        case kSetFreeOpening:
            FreeEffect(kEffectOpeningRing);
            FreeEffect(kEffectOpeningCard);
            break;
        case kSetOpening:
            LoadEffect(kEffectOpeningRing);
            LoadEffect(kEffectOpeningCard);
            break;
        case kSetEditor:
            for (int slot : kEditorEffects) {
                // Entering the editor twice without leaving it must not leak the first set.
                if (EffectImage[slot] > 0) FreeEffect(slot);
                LoadEffect(slot);
            }
            break;
        case kSetStageFile:
            PlayMusic(kMusicStop);
            PlayMusic(kMusicStageFile);
            LoadBackdrop(0);
            FreeField();  // a stage file plays over the star field
            break;
        // 12, the chosen stage's backdrop and music, needs the stage: EnterStageImageSet.
        default:  // 1, 3, 4, 6, 8, 9, 11: sets without pictures
            break;
    }
}

void PlayMusic(int track) {
    if (track == 0) {
        StopSound(MusicHandle);
        FreeSound(MusicHandle);
        MusicHandle = 0;
        return;
    }
    if (track < 1 || track > 9) return;
    if (MusicHandle == 0) {
        char path[64];
        std::snprintf(path, sizeof path, "image\\BGM\\BGM%02d.mp3", track);
        MusicHandle = LoadSound(path, kSoundBuffers);
    }
    PlaySound(MusicHandle, kPlayLoop, 1);
}

void ResetAssetTables() {
    for (const AssetTable& table : kAssetTables)
        for (int i = 0; i < table.count; ++i) table.handles[i] = 0;
    backdropHeld = false;
}
