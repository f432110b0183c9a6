// Inside the platform: where the millisecond clock starts.
#pragma once

// Makes NowMillis count from now (PlatformInit calls it).
void RestartClock();
// True if a quit request is waiting in the event queue (left there for PumpMessages).
bool QuitPending();
