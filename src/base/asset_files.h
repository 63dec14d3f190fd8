// The game's asset files, one row each: where a file lies under the image folder, the handle
// slot it fills and how it is read. The loader (base/assets.cpp) walks it, the asset generator
// writes its pictures by it and the tests hold the generated folder against it, so a new picture
// is one row here (and its painter in the generator).
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "base/assets.h"

// How LoadAssetFile reads a row: a Picture fills one handle with LoadImage, Cells hands the cell
// count, across, down and cell size to LoadImageCells with the first slot's handle, a Sound is
// read with three buffers and a Model with LoadModel. A row whose slot plus its cell count would
// run past its table is not read at all, and its load returns 0.
enum class AssetKind : uint8_t {
    // The loader passes only the path to LoadImage, so the width and height of a Picture row are
    // not used when the game reads it.
    Picture,  // one picture into one slot
    // The Cells maker always puts a sheet at slot 0, so it fills its table from the start. For
    // example, BlockData01 gives 10 x 20 = 200 cells, which exactly fills BlockImage[200], and
    // Num1 gives 10 cells in DigitImage 0..9, leaving 10..12 for the Mai pictures.
    Cells,    // a sheet cut into equal cells, row by row, into slots 0, 1, ...
    // Sound rows hold both the effects and the music tracks; which one a row is depends only on
    // its table and its set.
    Sound,
    // The one model goes into the single handle of kTableModel. A table of one always writes
    // handle 0, whatever the row's slot says.
    Model,
};

// When a file is read.
enum class AssetSet : uint8_t {
    // LoadAssets walks every Start row in array order and passes each through InPlayersLanguage
    // first. A row that must be on screen before a slow load finishes therefore has to sit near
    // the top of kRows.
    Start,     // at start-up, in the order of the rows
    // These rows are read by SwapImageSet(kSetOpening) and freed by kSetFreeOpening. That free
    // leaves the old handle numbers in EffectImage instead of zeroing them.
    Opening,   // image set kSetOpening
    // kSetEditor frees any live handle in these slots before reading them again, and
    // kSetFreeEditor frees them and sets the slots to 0. This is why the check for a live handle
    // (above 0) works.
    Editor,    // image set kSetEditor
    // These rows are found by number through LoadNumbered. For example, backdrop number 2 in
    // EnterStageImageSet calls LoadBackdrop(3) and LoadField(3), which find Back03 and Field03 and
    // write the single StageBackdrop and StageField handles. A stage file uses Back00 and no
    // field.
    Backdrop,  // with a stage: the backdrop and field of its number (the slot)
    // PlayMusic(track) reads the row whose slot equals the track, and only while MusicHandle is 0.
    // A second track therefore plays only after kMusicStop has freed the first one.
    Music,     // PlayMusic: the track of its number (the slot)
    // Only rows of this set are found when FindAssetFile is asked for English, and only
    // InPlayersLanguage asks, when settings.language is "en". They are never read on their own:
    // EF39en replaces EF39 in slot kEffectPicturePages only if its table and slot match the
    // start-up row.
    English,   // read in place of the start-up row of its slot when the player reads English
};

// One row of the catalogue. The makers below fill it so that each kind keeps its own defaults.
struct AssetFile {
    // Written with backslashes as the game writes paths; AssetGamePath adds "image\\" in front
    // when the file is read.
    const char* path;  // under the image folder, as the game writes paths
    // An index into kAssetTables, which gives the handle array and its length that the row writes
    // into.
    AssetTableId table;
    // In a table of more than one handle, this is the index written to, and a negative value means
    // the row is skipped. In a table of one, the loader always writes handle 0, so the number here
    // serves only as the key LoadNumbered and FindAssetFile match on.
    int slot;  // the first slot it fills; a backdrop's, field's or track's number
    AssetKind kind;
    AssetSet set;
    // Passed on by the loader only for a sheet, as the size of each cell.
    int width, height;  // a picture's size, or a cell's; 0 for sounds and the model
    // Only AssetCells reads these, and only for a Cells row. Pictures carry 1 x 1, and sounds and
    // the model carry 0 x 0.
    int across, down;   // cells to a row and rows of a sheet
};

// The rows' makers, in a namespace of their own: their short names are taken elsewhere.
namespace assetfile {

// A single picture; it loads at start-up unless a swappable set is given.
constexpr AssetFile Picture(const char* path, AssetTableId table, int slot, int width, int height,
                            AssetSet set = AssetSet::Start) {
    // across and down are 1, so even if the kind check were bypassed, a picture would count as one
    // cell.
    return {path, table, slot, AssetKind::Picture, set, width, height, 1, 1};
}
// The rows and columns come before the cell size, matching the order LoadImageCells takes them in.
constexpr AssetFile Cells(const char* path, AssetTableId table, int across, int down, int width,
                          int height) {
    // The slot is always 0 and the set always Start; a sheet cannot be swapped or replaced by an
    // English form.
    return {path, table, 0, AssetKind::Cells, AssetSet::Start, width, height, across, down};
}
// The slot is the effect's SoundSlot, or the track number when the set is Music.
constexpr AssetFile Sound(const char* path, AssetTableId table, int slot,
                          AssetSet set = AssetSet::Start) {
    // The size and the cell counts are all 0, since a sound has none.
    return {path, table, slot, AssetKind::Sound, set, 0, 0, 0, 0};
}
// No slot and no set parameter: the model is always a start-up row at slot 0.
constexpr AssetFile Model(const char* path, AssetTableId table) {
    // A model row needs only its path and table; every other field is 0 or Start.
    return {path, table, 0, AssetKind::Model, AssetSet::Start, 0, 0, 0, 0};
}

// Start-up rows come in load order: the loading picture and the veil first, so that a slow load
// can show them.
// clang-format off
inline constexpr AssetFile kRows[] = {
    Model("3D\\back01.mqo", kTableModel),
    Picture("Effect\\EF03.png", kTableEffect, kEffectLoading, 240, 56),
    Picture("Effect\\EF10.png", kTableEffect, kEffectVeil, 1024, 768),
    Cells("MainGame\\Block\\BlockData01.png", kTableBlock, 10, 20, 32, 32),
    Cells("Effect\\Num1.png", kTableDigit, 10, 1, 24, 32),
    Picture("Effect\\Mai1.png", kTableDigit, 10, 24, 32),
    Picture("Effect\\Mai2.png", kTableDigit, 11, 24, 32),
    Picture("Effect\\Mai3.png", kTableDigit, 12, 24, 32),
    Picture("Effect\\Clear01.png", kTableClear, 0, 224, 160),
    Picture("Effect\\Clear02.png", kTableClear, 1, 224, 160),
    Picture("Effect\\Clear03.png", kTableClear, 2, 224, 160),
    Picture("MainGame\\Danmaku\\Danmaku001.png", kTableBullet, 1, 24, 24),
    Picture("MainGame\\Danmaku\\Danmaku002.png", kTableBullet, 2, 24, 24),
    Picture("MainGame\\Danmaku\\Danmaku003.png", kTableBullet, 3, 24, 24),
    Picture("MainGame\\Danmaku\\Danmaku004.png", kTableBullet, 4, 24, 24),
    Picture("MainGame\\Danmaku\\Danmaku005.png", kTableBullet, 5, 24, 24),
    Picture("MainGame\\Danmaku\\Danmaku006.png", kTableBullet, 6, 24, 24),
    Picture("MainGame\\Danmaku\\Danmaku007.png", kTableBullet, 7, 24, 24),
    Picture("MainGame\\Danmaku\\Danmaku008.png", kTableBullet, 8, 24, 24),
    Picture("MainGame\\Danmaku\\Danmaku009.png", kTableBullet, 9, 24, 24),
    Picture("MainGame\\Danmaku\\Danmaku010.png", kTableBullet, 10, 24, 24),
    Picture("MainGame\\Danmaku\\Danmaku011.png", kTableBullet, 11, 32, 32),
    Picture("MainGame\\Danmaku\\Danmaku012.png", kTableBullet, 12, 32, 32),
    Picture("MainGame\\Danmaku\\Danmaku013.png", kTableBullet, 13, 32, 32),
    Picture("MainGame\\Danmaku\\Danmaku014.png", kTableBullet, 14, 32, 32),
    Picture("MainGame\\Danmaku\\Danmaku015.png", kTableBullet, 15, 32, 32),
    Picture("MainGame\\Danmaku\\Danmaku016.png", kTableBullet, 16, 32, 32),
    Picture("MainGame\\Danmaku\\Danmaku017.png", kTableBullet, 17, 32, 32),
    Picture("MainGame\\Danmaku\\Danmaku018.png", kTableBullet, 18, 32, 32),
    Picture("MainGame\\Danmaku\\Danmaku019.png", kTableBullet, 19, 32, 32),
    Picture("MainGame\\Danmaku\\Danmaku020.png", kTableBullet, 20, 32, 32),
    Picture("MainGame\\Danmaku\\DanmakuRim001.png", kTableBulletRim, 1, 30, 30),
    Picture("MainGame\\Danmaku\\DanmakuRim002.png", kTableBulletRim, 2, 30, 30),
    Picture("MainGame\\Danmaku\\DanmakuRim003.png", kTableBulletRim, 3, 30, 30),
    Picture("MainGame\\Danmaku\\DanmakuRim004.png", kTableBulletRim, 4, 30, 30),
    Picture("MainGame\\Danmaku\\DanmakuRim005.png", kTableBulletRim, 5, 30, 30),
    Picture("MainGame\\Danmaku\\DanmakuRim006.png", kTableBulletRim, 6, 30, 30),
    Picture("MainGame\\Danmaku\\DanmakuRim007.png", kTableBulletRim, 7, 30, 30),
    Picture("MainGame\\Danmaku\\DanmakuRim008.png", kTableBulletRim, 8, 30, 30),
    Picture("MainGame\\Danmaku\\DanmakuRim009.png", kTableBulletRim, 9, 30, 30),
    Picture("MainGame\\Danmaku\\DanmakuRim010.png", kTableBulletRim, 10, 30, 30),
    Picture("MainGame\\Danmaku\\DanmakuRim011.png", kTableBulletRim, 11, 38, 38),
    Picture("MainGame\\Danmaku\\DanmakuRim012.png", kTableBulletRim, 12, 38, 38),
    Picture("MainGame\\Danmaku\\DanmakuRim013.png", kTableBulletRim, 13, 38, 38),
    Picture("MainGame\\Danmaku\\DanmakuRim014.png", kTableBulletRim, 14, 38, 38),
    Picture("MainGame\\Danmaku\\DanmakuRim015.png", kTableBulletRim, 15, 38, 38),
    Picture("MainGame\\Danmaku\\DanmakuRim016.png", kTableBulletRim, 16, 38, 38),
    Picture("MainGame\\Danmaku\\DanmakuRim017.png", kTableBulletRim, 17, 38, 38),
    Picture("MainGame\\Danmaku\\DanmakuRim018.png", kTableBulletRim, 18, 38, 38),
    Picture("MainGame\\Danmaku\\DanmakuRim019.png", kTableBulletRim, 19, 38, 38),
    Picture("MainGame\\Danmaku\\DanmakuRim020.png", kTableBulletRim, 20, 38, 38),
    Sound("MSE\\SE001.wav", kTableSound, kSoundCursor),
    Sound("MSE\\SE002.mp3", kTableSound, kSoundConfirm),
    Sound("MSE\\SE003.mp3", kTableSound, kSoundEditor),
    Sound("MSE\\SE004.wav", kTableSound, kSoundBall),
    Sound("MSE\\SE005.wav", kTableSound, kSoundFire),
    Sound("MSE\\SE006.mp3", kTableSound, kSoundGlide),
    Sound("MSE\\SE007.wav", kTableSound, kSoundHurt),
    Sound("MSE\\SE008.mp3", kTableSound, kSoundClearBanner),
    Sound("MSE\\SE009.mp3", kTableSound, kSoundClearJingle),
    Sound("MSE\\SE010.mp3", kTableSound, kSoundGameOverJingle),
    Sound("MSE\\SE011.wav", kTableSound, kSoundNotice),
    Sound("MSE\\SE012.mp3", kTableSound, kSoundBomb),
    Sound("MSE\\SE013.mp3", kTableSound, kSoundBombFlash),
    Picture("Effect\\EF04.png", kTableEffect, kEffectTitleItem, 400, 110),
    Picture("Effect\\EF05.png", kTableEffect, kEffectTitleItem + 1, 400, 110),
    Picture("Effect\\EF06.png", kTableEffect, kEffectTitleItem + 2, 400, 110),
    Picture("Effect\\EF07.png", kTableEffect, kEffectTitleItem + 3, 400, 110),
    Picture("Effect\\EF08.png", kTableEffect, kEffectTitleItem + 4, 400, 110),
    Picture("Effect\\EF19.png", kTableEffect, kEffectClearFill, 440, 440),
    Picture("Effect\\EF20.png", kTableEffect, kEffectClearGlow, 440, 440),
    Picture("Effect\\EF21.png", kTableEffect, kEffectGameOver, 440, 440),
    Picture("Effect\\EF22.png", kTableEffect, kEffectClearBanner1, 640, 120),
    Picture("Effect\\EF23.png", kTableEffect, kEffectClearBanner2, 640, 120),
    Picture("Effect\\EF28.png", kTableEffect, kEffectNotice, 640, 100),
    Picture("Effect\\EF29.png", kTableEffect, kEffectNotice + 1, 640, 100),
    Picture("Effect\\EF30.png", kTableEffect, kEffectNotice + 2, 640, 100),
    Picture("Effect\\EF31.png", kTableEffect, kEffectNotice + 3, 640, 100),
    Picture("Effect\\EF32.png", kTableEffect, kEffectCharacter, 440, 640),
    Picture("Effect\\EF33.png", kTableEffect, kEffectCharacter + 1, 440, 640),
    Picture("Effect\\EF34.png", kTableEffect, kEffectCharacter + 2, 440, 640),
    Picture("Effect\\EF35.png", kTableEffect, kEffectBombOrbit, 64, 64),
    Picture("Effect\\EF36.png", kTableEffect, kEffectBombOrbit + 1, 64, 64),
    Picture("Effect\\EF37.png", kTableEffect, kEffectBombOrbit + 2, 64, 64),
    Picture("Effect\\EF38.png", kTableEffect, kEffectStarField, 800, 1536),
    Picture("Effect\\EF39.png", kTableEffect, kEffectPicturePages, 1024, 7680),
    Picture("Effect\\EF39en.png", kTableEffect, kEffectPicturePages, 1024, 7680,
            AssetSet::English),
    Picture("Effect\\EF40.png", kTableEffect, kEffectOptionWindowed, 360, 80),
    Picture("Effect\\EF41.png", kTableEffect, kEffectOptionFullScreen, 360, 80),
    Picture("Effect\\EF42.png", kTableEffect, kEffectOptionCharacter, 360, 80),
    Picture("Effect\\EF43.png", kTableEffect, kEffectOptionCharacter + 1, 360, 80),
    Picture("Effect\\EF44.png", kTableEffect, kEffectOptionCharacter + 2, 360, 80),
    Picture("Effect\\EF45.png", kTableEffect, kEffectOptionWindowCaption, 460, 44),
    Picture("Effect\\EF46.png", kTableEffect, kEffectOptionCharacterCaption, 460, 44),
    Picture("Effect\\EF47.png", kTableEffect, kEffectOptionFooter, 360, 60),
    Picture("Effect\\EF48.png", kTableEffect, kEffectIntroPage, 720, 520),
    Picture("Effect\\EF49.png", kTableEffect, kEffectIntroPage + 1, 720, 520),
    Picture("Effect\\EF50.png", kTableEffect, kEffectIntroPage + 2, 720, 520),
    Cells("Effect\\ERIA.png", kTableArea, 10, 10, 100, 100),
    Picture("MainGame\\Stage\\St0.png", kTableStageCard, 0, 300, 130),
    Picture("MainGame\\Stage\\St1.png", kTableStageCard, 1, 300, 130),
    Picture("MainGame\\Stage\\St2.png", kTableStageCard, 2, 300, 130),
    Picture("MainGame\\Stage\\St3.png", kTableStageCard, 3, 300, 130),
    Picture("MainGame\\Stage\\St4.png", kTableStageCard, 4, 300, 130),
    Picture("MainGame\\Stage\\St5.png", kTableStageCard, 5, 300, 130),
    Picture("MainGame\\Stage\\St6.png", kTableStageCard, 6, 300, 130),
    Picture("MainGame\\Stage\\St7.png", kTableStageCard, 7, 300, 130),
    Picture("MainGame\\Stage\\St8.png", kTableStageCard, 8, 300, 130),
    Picture("MainGame\\Stage\\St9.png", kTableStageCard, 9, 300, 130),
    Picture("MainGame\\Stage\\St10.png", kTableStageCard, 10, 300, 130),
    Picture("Effect\\EF14.png", kTableEffect, kEffectSelectOverlay, 1024, 768),
    Picture("Effect\\EF15.png", kTableEffect, kEffectSelectCursor, 1024, 148),
    Picture("Effect\\EF16.png", kTableEffect, kEffectSelectLocked, 300, 130),
    Picture("Effect\\EF17.png", kTableEffect, kEffectPause, 480, 220),
    Picture("Effect\\EF24.png", kTableEffect, kEffectDamageRing, 256, 256),
    Picture("Effect\\EF25.png", kTableEffect, kEffectDamageRing + 1, 256, 256),
    Picture("Effect\\EF26.png", kTableEffect, kEffectDamageRing + 2, 256, 256),
    Picture("Effect\\EF27.png", kTableEffect, kEffectDamageRing + 3, 256, 256),
    Picture("MainGame\\Stage\\ball1.png", kTableBall, 0, 18, 18),
    Picture("MainGame\\Stage\\ber01.png", kTablePaddle, 1, 100, 16),
    Picture("MainGame\\Stage\\ber02.png", kTablePaddle, 2, 100, 16),
    Picture("MainGame\\Feedback\\Spark.png", kTableFeedback, kFeedbackSpark, 12, 12),
    Picture("MainGame\\Feedback\\Burst.png", kTableFeedback, kFeedbackBurst, 52, 52),
    Picture("MainGame\\Feedback\\BlockFlash.png", kTableFeedback, kFeedbackBlockFlash, 40, 40),
    Picture("MainGame\\Feedback\\Trail.png", kTableFeedback, kFeedbackTrail, 40, 14),
    Picture("MainGame\\Feedback\\Pop.png", kTableFeedback, kFeedbackPop, 44, 28),
    Picture("MainGame\\Feedback\\PaddleCatch.png", kTableFeedback, kFeedbackPaddleCatch, 140, 44),
    Picture("MainGame\\Feedback\\PaddleHurt.png", kTableFeedback, kFeedbackPaddleHurt, 140, 44),
    Picture("Effect\\Option\\Back.png", kTableOption, kOptionBackdrop, 1024, 768),
    Picture("Effect\\Option\\Heading.png", kTableOption, kOptionHeading, 460, 80),
    Picture("Effect\\Option\\Effects.png", kTableOption, kOptionEffectsCaption, 460, 44),
    Picture("Effect\\Option\\EffectsOn.png", kTableOption, kOptionEffectsOn, 360, 80),
    Picture("Effect\\Option\\EffectsPlain.png", kTableOption, kOptionEffectsPlain, 360, 80),
    Cells("Editor\\Trigger.png", kTableTriggerMark, 4, 4, 24, 24),
    Picture("Effect\\EF01.png", kTableEffect, kEffectOpeningRing, 512, 512, AssetSet::Opening),
    Picture("Effect\\EF02.png", kTableEffect, kEffectOpeningCard, 720, 200, AssetSet::Opening),
    Picture("Effect\\EF11.png", kTableEffect, kEffectEditorScreen, 1024, 768, AssetSet::Editor),
    Picture("Effect\\EF12.png", kTableEffect, kEffectEditorGridRow, 800, 1, AssetSet::Editor),
    Picture("Effect\\EF13.png", kTableEffect, kEffectEditorGridColumn, 1, 768, AssetSet::Editor),
    Picture("Effect\\EF18.png", kTableEffect, kEffectEditorSettings, 224, 768, AssetSet::Editor),
    Picture("MainGame\\StageBack\\Back00.png", kTableBackdrop, 0, 224, 768, AssetSet::Backdrop),
    Picture("MainGame\\StageBack\\Back01.png", kTableBackdrop, 1, 224, 768, AssetSet::Backdrop),
    Picture("MainGame\\StageBack\\Back02.png", kTableBackdrop, 2, 224, 768, AssetSet::Backdrop),
    Picture("MainGame\\StageBack\\Back03.png", kTableBackdrop, 3, 224, 768, AssetSet::Backdrop),
    Picture("MainGame\\StageBack\\Back04.png", kTableBackdrop, 4, 224, 768, AssetSet::Backdrop),
    Picture("MainGame\\StageBack\\Field01.png", kTableField, 1, 800, 1536, AssetSet::Backdrop),
    Picture("MainGame\\StageBack\\Field02.png", kTableField, 2, 800, 1536, AssetSet::Backdrop),
    Picture("MainGame\\StageBack\\Field03.png", kTableField, 3, 800, 1536, AssetSet::Backdrop),
    Picture("MainGame\\StageBack\\Field04.png", kTableField, 4, 800, 1536, AssetSet::Backdrop),
    Sound("BGM\\BGM01.mp3", kTableMusic, kMusicTitle, AssetSet::Music),
    Sound("BGM\\BGM02.mp3", kTableMusic, kMusicEditor, AssetSet::Music),
    Sound("BGM\\BGM03.mp3", kTableMusic, kMusicSelect, AssetSet::Music),
    Sound("BGM\\BGM04.mp3", kTableMusic, kMusicBackdrop0, AssetSet::Music),
    Sound("BGM\\BGM05.mp3", kTableMusic, kMusicBackdrop1, AssetSet::Music),
    Sound("BGM\\BGM06.mp3", kTableMusic, kMusicBackdrop2, AssetSet::Music),
    Sound("BGM\\BGM07.mp3", kTableMusic, kMusicBackdrop3, AssetSet::Music),
    Sound("BGM\\BGM08.mp3", kTableMusic, kMusicPictures, AssetSet::Music),
    Sound("BGM\\BGM09.mp3", kTableMusic, kMusicStageFile, AssetSet::Music),
};
// clang-format on

}  // namespace assetfile

// The rows seen from outside the makers' namespace. Their order is the load order both for
// start-up and for each effect set.
inline constexpr const auto& kAssetFiles = assetfile::kRows;

// The row of (table, slot); nullptr when no file fills it.
constexpr const AssetFile* FindAssetFile(AssetTableId table, int slot, bool english = false) {
    // A linear scan that returns the first match. If two rows share a table, a slot and
    // English-ness, the later one can never be found by number. English rows are skipped unless
    // `english` is set, and then only English rows match.
    for (const AssetFile& f : kAssetFiles)
        if (f.table == table && f.slot == slot && (f.set == AssetSet::English) == english)
            return &f;
    // For example, FindAssetFile(kTableField, 0) finds nothing, because fields start at 1.
    // LoadNumbered then returns 0 without reading anything.
    return nullptr;
}

// The game path of a row: "image\\" and its path.
inline std::string AssetGamePath(const AssetFile& f) { return std::string("image\\") + f.path; }

// The cells of a row: across x down for a sheet, 1 otherwise.
constexpr int AssetCells(const AssetFile& f) {
    // For example, the trigger sheet gives 4 x 4 = 16, which is kTriggerMarkCells. The loader's
    // bounds check adds this count to the row's slot.
    return f.kind == AssetKind::Cells ? f.across * f.down : 1;
}
