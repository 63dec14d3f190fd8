// The asset catalogue: handle tables of every picture, sound and the model, image sets, music.
#pragma once

extern int BackgroundModel;
extern int EffectImage[51];  // slots 1..50 (9 never loaded)
extern int BlockImage[200];
extern int DigitImage[13];  // 0..9 digits, 10 minus, 11 point, 12 unit sign
extern int ClearImage[3];
extern int BulletImage[21];  // slots 1..20
extern int SoundEffect[14];  // slots 1..13
extern int AreaImage[100];
extern int StageCardImage[11];
extern int BallImage;
extern int PaddleImage[3];  // slots 1, 2
extern int StageBackdrop;
// The play field of the stage's backdrop number 0..3 ("Field01.png" .. "Field04.png"), loaded and
// freed with the backdrop; 0 when none is held, and play then shows effect image 38.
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
    return slot == kSoundCursor || slot == kSoundBall || slot == kSoundFire ||
           slot == kSoundHurt || slot == kSoundNotice;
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
// Zeroes every table (tests).
void ResetAssetTables();
