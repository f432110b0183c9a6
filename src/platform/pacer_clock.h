// Inside the platform: the clock and the waits that FlipScreen paces frames with on this system.
#pragma once
#include "platform/frame_pacer.h"

// The performance counter, a coarse sleep and a short pause (the web build waits for the
// browser's next animation frame instead of sleeping).
PacerClock SystemPacerClock();
