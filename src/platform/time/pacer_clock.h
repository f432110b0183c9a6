// Inside the platform: the clock and the waits that FlipScreen paces frames with on this system.
#pragma once
#include "platform/time/frame_pacer.h"

// The system's precise counter, its sleep to an absolute deadline, a coarse sleep and a short
// pause (one unit per system, chosen by CMake).
PacerClock SystemPacerClock();
