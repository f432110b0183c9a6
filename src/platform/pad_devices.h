// Inside the platform: opening and closing joypads as they come and go.
#pragma once

// Opens every connected pad (PlatformInit).
void OpenPads();
// Closes every pad (PlatformEnd).
void ClosePads();
// A device was plugged in: joystick device index.
void PadAdded(int deviceIndex);
// A device was unplugged: joystick instance id.
void PadRemoved(int instanceId);
