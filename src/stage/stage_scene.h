// The record of the stage that is running now, for players that read it (the bot of tests and
// tools); drawing and the rules never use it.
#pragma once
#include "stage/stage_state.h"

// The running stage's record while a StageFire::Run is under way, else nullptr.
const StageState* RunningStageState();
