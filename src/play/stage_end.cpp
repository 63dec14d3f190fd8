// The stage end (placeholder until the stage end lands).
#include "play/stage_end.h"

StageEndState stageEnd;

void RunClearSequence() {}
void RunGameOverSequence() {}
void RecordClear(int) {}
