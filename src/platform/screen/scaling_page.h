// Inside the platform: tells the page around the game (on the web) the scaling the picture is
// drawn with. Other systems have no page, and the call does nothing.
#pragma once

#include "platform/screen/scaling.h"

// The picture is drawn sharp or fit: the page's scaling button says which.
void ShowScalingMode(ScalingMode mode);
