// Inside the platform: the volume keys' steps, applied to every loaded sound and the music.
#pragma once

// Size of one step of a volume key.
constexpr int kVolumeStep = 32;

// A volume after one step of delta: the value is first taken into 0..255 (a hand-typed value
// outside it stands until a key changes it), then moved by delta and kept within 0..255.
int StepVolume(int current, int delta);
// Moves the sound-effect volume by delta and applies it to every loaded sound: the new value,
// or -1 when there is no target.
int ChangeWavVolume(int delta);
// Moves the music volume by delta and applies it to the music: the new value, or -1.
int ChangeMusicVolume(int delta);
