// Inside the platform: whether the game is shown on a touch screen (a phone or a tablet), which
// picks the default scaling and the pictures that speak of taps rather than keys.
#pragma once

// True on a device whose main pointer is a finger; false on other systems.
bool IsTouchScreen();
