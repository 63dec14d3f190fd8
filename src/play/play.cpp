// The play scene (placeholder until the play scene lands).
#include "play/play_state.h"

PlayState play;

void RunPlay() {}
