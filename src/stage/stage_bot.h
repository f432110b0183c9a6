// A player for tests and tools that never misses: it reads the record and presses buttons.
#pragma once
#include <cstdint>

#include "stage/stage_state.h"

// Button bits to hold in this frame during play, given the bits held in the previous frame.
// It stands under every jumper and rosario at its bounce step and lets every skull fall.
int32_t BotButtons(const StageState& s, int32_t heldBefore);
