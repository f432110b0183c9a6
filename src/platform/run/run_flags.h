// Inside the platform: the run flags that every platform file reads and only the lifecycle sets.
#pragma once
#include <chrono>

// True from a successful PlatformInit until PlatformEnd.
bool PlatformStarted();
// Lifecycle only: the platform has started (a new run begins) or ended.
void SetPlatformStarted(bool started);
// Number of successful starts so far; a change tells a file that a new run has begun.
int PlatformRunCount();
// True once the window has been closed (a quit event, the script, or a test's onFlip).
bool WindowClosed();
// Records that the window has been closed; PumpMessages reports -1 from then on. Safe to call
// from a signal handler.
void MarkWindowClosed();
// Forgets a closed window (a new platform run starts).
void ClearWindowClosed();
// Where the millisecond clock counts from.
std::chrono::steady_clock::time_point ClockStart();
// Lifecycle only: makes the millisecond clock count from now.
void RestartClock();
