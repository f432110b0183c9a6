// Inside the platform: lifetime flags shared by the platform's own files.
#pragma once

// True from a successful PlatformInit until PlatformEnd.
bool PlatformStarted();
// True once the window has been closed (a quit event, or the script closed it).
bool WindowClosed();
// Records that the window has been closed; PumpMessages reports -1 from then on.
void MarkWindowClosed();
// Forgets a closed window (a new platform run starts).
void ClearWindowClosed();
