// The volume keys: F5 / F6 lower / raise the sound effects, F7 / F8 the music.
#pragma once
#include <cstdint>

// The game's two volume values, which the keys change and every later load uses; the music
// volume is applied to the music at once. Either may be null (that key then does nothing).
void SetVolumeTargets(int32_t* wavVolume, int32_t* musicVolume);
