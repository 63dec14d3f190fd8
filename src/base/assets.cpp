// The asset catalogue: what is loaded at start-up, the swappable image sets and the music track.
// SPDX-License-Identifier: MIT
#include "base/assets.h"

#include <string>

#include "base/asset_files.h"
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

// Reads one row of the asset files into its slots; a row of a single handle (the backdrop, the
// field, the music) fills that handle, whatever number it has.
int LoadAssetFile(const AssetFile& f) {
    const AssetTable& table = kAssetTables[f.table];
    const int slot = table.count == 1 ? 0 : f.slot;
    if (slot < 0 || slot + AssetCells(f) > table.count) return 0;
    const std::string path = AssetGamePath(f);
    int& handle = table.handles[slot];
    switch (f.kind) {
        case AssetKind::Picture:
            handle = LoadImage(path.c_str());
            break;
        case AssetKind::Cells:
            LoadImageCells(path.c_str(), AssetCells(f), f.across, f.down, f.width, f.height,
                           &handle);
            break;
        case AssetKind::Sound:
            handle = LoadSound(path.c_str(), kSoundBuffers);
            break;
        case AssetKind::Model:
            handle = LoadModel(path.c_str());
            break;
    }
    return handle;
}

// Reads the row of (table, number), if there is one.
int LoadNumbered(AssetTableId table, int number) {
    const AssetFile* f = FindAssetFile(table, number);
    return f ? LoadAssetFile(*f) : 0;
}

// The row read for a start-up row: its English form (a row of AssetSet::English for the same
// slot) when the player reads English, else the row itself.
const AssetFile& InPlayersLanguage(const AssetFile& f) {
    const AssetFile* english =
        settings.language == "en" ? FindAssetFile(f.table, f.slot, true) : nullptr;
    return english ? *english : f;
}

void FreeEffect(int slot) { FreeImage(EffectImage[slot]); }

void LoadBackdrop(int number) {
    if (backdropHeld) FreeImage(StageBackdrop);
    StageBackdrop = 0;
    LoadNumbered(kTableBackdrop, number);
    backdropHeld = StageBackdrop > 0;
}

// Each place of the campaign has its own field behind the blocks, with the panel picture of the
// same number.
void LoadField(int number) {
    if (StageField > 0) FreeImage(StageField);
    StageField = 0;
    LoadNumbered(kTableField, number);
}

void FreeField() {
    if (StageField > 0) FreeImage(StageField);
    StageField = 0;
}

// The effect pictures of a swappable set, in the order they load.
void LoadEffectSet(AssetSet set) {
    for (const AssetFile& f : kAssetFiles)
        if (f.set == set && f.table == kTableEffect) LoadAssetFile(f);
}
void FreeEffectSet(AssetSet set, bool toZero) {
    for (const AssetFile& f : kAssetFiles) {
        if (f.set != set || f.table != kTableEffect) continue;
        if (toZero && EffectImage[f.slot] == 0) continue;
        FreeEffect(f.slot);
        if (toZero) EffectImage[f.slot] = 0;
    }
}

}  // namespace

void LoadAssets() {
    for (const AssetFile& f : kAssetFiles)
        if (f.set == AssetSet::Start) LoadAssetFile(InPlayersLanguage(f));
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
            FreeEffectSet(AssetSet::Editor, true);
            break;
        case kSetFreeOpening:
            FreeEffectSet(AssetSet::Opening, false);
            break;
        case kSetOpening:
            LoadEffectSet(AssetSet::Opening);
            break;
        case kSetEditor:
            // Entering the editor twice without leaving it must not leak the first set.
            for (const AssetFile& f : kAssetFiles) {
                if (f.set != AssetSet::Editor || f.table != kTableEffect) continue;
                if (EffectImage[f.slot] > 0) FreeEffect(f.slot);
                LoadAssetFile(f);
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
    if (track < 1 || track > kLastMusicTrack) return;
    if (MusicHandle == 0) LoadNumbered(kTableMusic, track);
    PlaySound(MusicHandle, kPlayLoop, 1);
}

void ResetAssetTables() {
    for (const AssetTable& table : kAssetTables)
        for (int i = 0; i < table.count; ++i) table.handles[i] = 0;
    backdropHeld = false;
}
