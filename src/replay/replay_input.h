// One frame's input as a replay keeps it: the stage's buttons and keys to and from one byte.
#pragma once
#include <cstdint>

// The byte of button bits and the three keys' states.
uint8_t ReplayInputOf(int32_t buttons, bool p, bool f12, bool esc);
// The byte of the latest input sample (g_buttons and the keys P, F12 and Esc).
uint8_t ReplayInputNow();
// Makes the byte the latest input sample: the five buttons the stage reads and the three keys
// (every other button bit is cleared, every other key left as it is).
void SetReplayInputNow(uint8_t input);
// What UpdateInput does, with the byte in place of the devices: the latest sample becomes the
// previous one, then the byte the latest.
void SampleReplayInput(uint8_t input);
