// Inside the platform: opening and closing joypads as they come and go, and button taps.
#pragma once

// Adds the community controller mappings of gamecontrollerdb.txt, from the data folder (res/,
// or its archive) and then from the current directory, beside config.ini (PlatformInit).
void LoadPadMappings();
// Opens every connected pad (PlatformInit).
void OpenPads();
// Closes every pad (PlatformEnd).
void ClosePads();
// A device was plugged in: joystick device index.
void PadAdded(int deviceIndex);
// A device was unplugged: joystick instance id.
void PadRemoved(int instanceId);
// A game controller's button went down (an SDL_GameControllerButton): it reads as held until
// the next StartPadFrame, even if it is released before then.
void PadControllerButtonPressed(int instanceId, int button);
// A raw joystick's button went down: as PadControllerButtonPressed.
void PadJoystickButtonPressed(int instanceId, int button);
// A new frame's events begin: buttons pressed and already released no longer read as held.
void StartPadFrame();
