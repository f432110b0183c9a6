// Inside the platform: the held keys, kept from the key events that PumpMessages handles.
#pragma once

// Marks a DirectInput scan code held (true) or released.
void SetKeyHeld(int code, bool held);
// Releases every key (focus lost, platform ended).
void ReleaseAllKeys();
