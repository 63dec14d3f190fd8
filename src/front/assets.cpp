// The asset catalogue (placeholder tables until the asset catalogue lands).
#include "front/assets.h"

int BackgroundModel = 0;
int EffectImage[51] = {};
int BlockImage[200] = {};
int DigitImage[13] = {};
int ClearImage[3] = {};
int BulletImage[21] = {};
int SoundEffect[14] = {};
int AreaImage[100] = {};
int StageCardImage[11] = {};
int BallImage = 0;
int PaddleImage[3] = {};
int StageBackdrop = 0;
int MusicHandle = 0;

void LoadAssets() {}
void SwapImageSet(int) {}
void PlayMusic(int) {}
void ResetAssetTables() {}
