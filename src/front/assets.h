// The asset catalogue: handle tables of every picture, sound and the model, image sets, music.
#pragma once

extern int BackgroundModel;
extern int EffectImage[51];      // slots 1..50 (9 never loaded)
extern int BlockImage[200];
extern int DigitImage[13];       // 0..9 digits, 10 minus, 11 point, 12 unit sign
extern int ClearImage[3];
extern int BulletImage[21];      // slots 1..20
extern int SoundEffect[14];      // slots 1..13
extern int AreaImage[100];
extern int StageCardImage[11];
extern int BallImage;
extern int PaddleImage[3];       // slots 1, 2
extern int StageBackdrop;
extern int MusicHandle;

void LoadAssets();
void SwapImageSet(int code);
void PlayMusic(int track);
// The backdrop and music of stage (kind, area, stageNo) as image set 12 loads them; numbers
// outside the catalogue do nothing.
void EnterStageImageSet(int kind, int area, int stageNo);
// Zeroes every table (tests).
void ResetAssetTables();
