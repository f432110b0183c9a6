// Inside the platform: SDL scancodes to DirectInput keyboard scan codes.
#pragma once

// The DirectInput scan code (1..255) for an SDL scancode; 0 if the key has none.
int DirectInputScanCode(int sdlScancode);
