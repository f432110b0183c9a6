// Drawing the fire stage from its record; nothing here changes the record.
#pragma once
#include "stage/stage_state.h"

// The whole stage picture of one frame.
void DrawStage(const StageState& s);
// Box, catcher and items during play.
void DrawPlayField(const StageState& s);
// Box, catcher and missed jumper during a miss sequence and after the third miss.
void DrawMissScene(const StageState& s);
