// The volume settings in config.ini (section Volume, keys Music and Wav).
#pragma once
#include <cstdint>

extern int32_t g_wavVolume;    // volume of every sound effect, 255 until read
extern int32_t g_musicVolume;  // stored and written back; applied to nothing

// Read one key of section Volume of config.ini in the current directory (default 255).
void LoadMusicVolume();
void LoadWavVolume();
// Write one global back to its key; a failure is ignored.
void SaveMusicVolume();
void SaveWavVolume();
