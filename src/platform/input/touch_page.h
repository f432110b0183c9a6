// Inside the platform: tells the page around the game (on the web) what its touch buttons show.
// Other systems have no page, and the calls do nothing.
#pragma once

#include "platform/screen/scaling.h"

// A game is on (true) or the title is (false): the page shows or hides pause and back.
void ShowGameButtons(bool inGame);
// The picture is drawn sharp or fit: the page's scaling button says which.
void ShowScalingMode(ScalingMode mode);
