// The stage record (placeholder until stage files land).
#include "stage/stage_record.h"

StageRecord stage;
const int32_t BlockClass[kBlockTypes] = {};
int BlockClassOf(int32_t) { return 1; }
void ComputeNeighbours() {}
int32_t ComputeCheckSum() { return 0; }
void ResetStageRecord() {}
long ReadStageFile(const std::string&) { return -1; }
bool WriteStageFile(const std::string&) { return false; }
int StageFileDialog(int) { return 0; }
int ChooseStageFile(int, std::string*) { return 0; }
