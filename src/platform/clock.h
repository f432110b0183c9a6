// The millisecond clock and waits.
#pragma once

// Milliseconds since the platform started.
int NowMillis();
// Waits until ms milliseconds have passed, sleeping 1 ms between checks; ends early once
// the window is closed.
int WaitMillis(int ms);
