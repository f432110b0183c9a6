// The platform's lifetime: starting and ending it, and the window message pump.
#pragma once

// Starts window, screen, sound and input: 0, or -1 on failure.
int PlatformInit();
// Releases everything PlatformInit started (and every archive); safe to call after a failed init.
int PlatformEnd();
// Handles window messages: -1 once the window is closed, else 0. While the window is inactive
// it waits, checking for messages at least every 100 ms, until the window is active again (or
// closed). A key or pad button pressed and released since the last call counts as held until
// the next call.
int PumpMessages();
