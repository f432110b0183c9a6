// Inside the platform: the held keys, kept from the key events that PumpMessages handles, and
// SDL scancodes mapped to DirectInput keyboard scan codes.
#pragma once

// Marks a DirectInput scan code held (true) or released. A key pressed since the last
// StartKeyFrame reads as held until the next one, even if it is released before then.
void SetKeyHeld(int code, bool held);
// A new frame's events begin: keys pressed and already released no longer read as held.
void StartKeyFrame();
// Releases every key (focus lost, platform ended).
void ReleaseAllKeys();

// The DirectInput scan code (1..255) for an SDL scancode; 0 if the key has none.
int DirectInputScanCode(int sdlScancode);
