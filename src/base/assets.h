// The asset catalogue: handle tables of every picture, sound and the model, image sets, music.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

// EffectImage slots: slot n holds "image\Effect\EFnn.png". A run of pictures (the title items,
// the rings, the notices, one per character) is named by its first slot.
enum EffectSlot : int {
    kEffectOpeningRing = 1,  // the opening (image set 7)
    kEffectOpeningCard = 2,
    kEffectLoading = 3,            // drawn at (5, 705) and presented before a slow load
    kEffectTitleItem = 4,          // 4..8: title menu item i
    kEffectUnused = 9,             // no picture has this number: never loaded, stays 0
    kEffectVeil = 10,              // the full-screen veil of every fade
    kEffectEditorScreen = 11,      // the editor (image set 10)
    kEffectEditorGridRow = 12,     // one horizontal grid line
    kEffectEditorGridColumn = 13,  // one vertical grid line
    kEffectSelectOverlay = 14,
    kEffectSelectCursor = 15,  // the frame of the current row
    kEffectSelectLocked = 16,  // over a row whose first stage is locked
    kEffectPause = 17,
    kEffectEditorSettings = 18,  // the editor's settings page (image set 10)
    kEffectClearFill = 19,       // the clear picture, drawn twice: filled and glowing
    kEffectClearGlow = 20,
    kEffectGameOver = 21,
    kEffectClearBanner1 = 22,
    kEffectClearBanner2 = 23,
    kEffectDamageRing = 24,  // 24..27: the four rings of a lost life
    kEffectNotice = 28,      // 28..31: the stage select's notice banner of kind k
    kEffectCharacter = 32,   // 32..34: character c (menu slide, options, the bomb's cut-in)
    kEffectBombOrbit = 35,   // 35..37: the orbiting pictures of character c's bomb
    kEffectStarField = 38,   // play's field behind a stage without one of its own
    kEffectPicturePages = 39,
    kEffectOptionWindowed = 40,
    kEffectOptionFullScreen = 41,
    kEffectOptionCharacter = 42,  // 42..44: character c's value on the options screen
    kEffectOptionWindowCaption = 45,
    kEffectOptionCharacterCaption = 46,
    kEffectOptionFooter = 47,
    kEffectIntroPage = 48,  // 48..50: play's intro pages
    kEffectSlots = 51,
};

extern int BackgroundModel;
extern int EffectImage[kEffectSlots];  // slots 1..50
extern int BlockImage[200];
extern int DigitImage[13];  // 0..9 digits, 10 minus, 11 point, 12 unit sign
extern int ClearImage[3];
extern int BulletImage[21];  // slots 1..20
// The same bullets with a rim round them, a little larger (the bullet outline option).
extern int BulletRimImage[21];
extern int SoundEffect[14];  // slots 1..13
extern int AreaImage[100];
extern int StageCardImage[11];
extern int BallImage;
extern int PaddleImage[3];  // slots 1, 2
extern int StageBackdrop;
// The play field of the stage's backdrop number 0..3 ("Field01.png" .. "Field04.png"), loaded and
// freed with the backdrop; 0 when none is held, and play then shows kEffectStarField.
extern int StageField;
extern int MusicHandle;

// The impact feedback's pictures (start-up, "image\MainGame\Feedback\"): a spark, the burst of
// a breaking block, the flash of a struck hard block, a ball's trail, the score pop-up and the
// paddle's two flashes.
enum FeedbackPicture : int {
    kFeedbackSpark,
    kFeedbackBurst,
    kFeedbackBlockFlash,
    kFeedbackTrail,
    kFeedbackPop,
    kFeedbackPaddleCatch,
    kFeedbackPaddleHurt,
    kFeedbackPictures
};
extern int FeedbackImage[kFeedbackPictures];

// The options screen's own pictures besides effect images 40..47 (start-up,
// "image\Effect\Option\"): its backdrop, its heading and the impact feedback row.
enum OptionPicture : int {
    kOptionBackdrop,
    kOptionHeading,
    kOptionEffectsCaption,
    kOptionEffectsOn,
    kOptionEffectsPlain,
    kOptionPictures
};
extern int OptionImage[kOptionPictures];

// The editor's trigger marks (start-up, "image\Editor\Trigger.png", 16 cells of 24 x 24, four
// to a row): row 0 the badge of kinds 1..4, row 1 the same for a repeating trigger, row 2 the
// dot of each kind's arrow, row 3 its head, pointing right.
constexpr int kTriggerMarkCells = 16;
extern int TriggerMarkImage[kTriggerMarkCells];

// Sound effect slots: SoundEffect[n] holds "image\MSE\SE00n".
enum SoundSlot : int {
    kSoundCursor = 1,   // a cursor move in the menus
    kSoundConfirm = 2,  // confirm and back in the menus
    kSoundEditor = 3,
    kSoundBall = 4,   // a ball launched, a bounce, an extra ball
    kSoundFire = 5,   // a pattern fired
    kSoundGlide = 6,  // a trigger starts a glide of the view
    kSoundHurt = 7,   // the paddle is struck
    kSoundClearBanner = 8,
    kSoundClearJingle = 9,
    kSoundGameOverJingle = 10,
    kSoundNotice = 11,  // a notice banner of the stage select
    kSoundBomb = 12,
    kSoundBombFlash = 13,
};
constexpr int kLastSoundSlot = kSoundBombFlash;

// Slots 1, 4, 5, 7 and 11 are wave files ("SE00n.wav"); the rest are MP3.
constexpr bool SoundIsWave(int slot) {
    return slot == kSoundCursor || slot == kSoundBall || slot == kSoundFire || slot == kSoundHurt ||
           slot == kSoundNotice;
}

// PlayMusic tracks: track n is "image\BGM\BGM0n.mp3"; kMusicStop stops and frees the music.
enum MusicTrack : int {
    kMusicStop = 0,
    kMusicTitle = 1,
    kMusicEditor = 2,
    kMusicSelect = 3,
    kMusicBackdrop0 = 4,  // 4..7: the stages of backdrop number 0..3
    kMusicBackdrop1 = 5,
    kMusicBackdrop2 = 6,
    kMusicBackdrop3 = 7,
    kMusicPictures = 8,
    kMusicStageFile = 9,
};
constexpr int kLastMusicTrack = kMusicStageFile;

// SwapImageSet codes. The sets without pictures mark a scene change and load nothing.
enum ImageSet : int {
    kSetFreeStage = 0,  // frees the stage backdrop and play field as play hands over
    kSetLeaveSelect = 1,
    kSetFreeEditor = 2,
    kSetLeaveTitle = 3,
    kSetFreeOpening = 5,
    kSetOpening = 7,
    kSetTitle = 9,
    kSetEditor = 10,
    kSetSelect = 11,
    kSetStage = 12,      // the chosen stage's backdrop and music: EnterStageImageSet
    kSetStageFile = 13,  // a stage file's backdrop and music
};

// Every picture is loaded with this colour keyed out, so no picture may show it.
struct ColourKey {
    int red, green, blue;
};
constexpr ColourKey kColourKey{86, 56, 56};

void LoadAssets();
void SwapImageSet(int code);
void PlayMusic(int track);
// Image set 12: the backdrop and music of stage (kind, area, stageNo); numbers outside the
// catalogue do nothing.
void EnterStageImageSet(int kind, int area, int stageNo);
// Every handle table of the catalogue, one row each (a single handle is a table of one): what a
// reset clears and what the tests walk. A new table is a row here and a name in AssetTableId,
// which the asset files (base/asset_files.h) name them by.
enum AssetTableId : uint8_t {
    kTableModel,
    kTableEffect,
    kTableBlock,
    kTableDigit,
    kTableClear,
    kTableBullet,
    kTableBulletRim,
    kTableSound,
    kTableArea,
    kTableStageCard,
    kTableBall,
    kTablePaddle,
    kTableBackdrop,
    kTableField,
    kTableMusic,
    kTableFeedback,
    kTableOption,
    kTableTriggerMark,
    kAssetTableCount
};
struct AssetTable {
    const char* name;
    int* handles;
    int count;
};
template <size_t N>
constexpr AssetTable HandleTable(const char* name, int (&handles)[N]) {
    return {name, handles, int(N)};
}
inline constexpr AssetTable kAssetTables[] = {
    {"BackgroundModel", &BackgroundModel, 1},
    HandleTable("EffectImage", EffectImage),
    HandleTable("BlockImage", BlockImage),
    HandleTable("DigitImage", DigitImage),
    HandleTable("ClearImage", ClearImage),
    HandleTable("BulletImage", BulletImage),
    HandleTable("BulletRimImage", BulletRimImage),
    HandleTable("SoundEffect", SoundEffect),
    HandleTable("AreaImage", AreaImage),
    HandleTable("StageCardImage", StageCardImage),
    {"BallImage", &BallImage, 1},
    HandleTable("PaddleImage", PaddleImage),
    {"StageBackdrop", &StageBackdrop, 1},
    {"StageField", &StageField, 1},
    {"MusicHandle", &MusicHandle, 1},
    HandleTable("FeedbackImage", FeedbackImage),
    HandleTable("OptionImage", OptionImage),
    HandleTable("TriggerMarkImage", TriggerMarkImage),
};
static_assert(std::size(kAssetTables) == kAssetTableCount, "a name in AssetTableId for each table");

// Zeroes every table (tests).
void ResetAssetTables();
