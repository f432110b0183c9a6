// Sound effects with several playback buffers, looped background music, and the volume keys.
#pragma once
#include <cstdint>

// Loads a WAV or MP3 with `buffers` playback buffers (1 to 10): a handle >= 0, or -1.
// Loading a path and buffer count whose handle is still held returns that handle.
int LoadSound(const char* path, int buffers);
// Starts the handle's next buffer in rotation from its beginning, stopping it first if it is
// busy; returns at once. The game always calls StartSound(h, 1, 1).
int StartSound(int sound, int playOnce, int fromStart);
// Volume 0..255: gain 1000*log10(v/255) hundredths of a decibel; v <= 0 silent, above 255 as 255.
int SetSoundVolume(int volume, int sound);
// Replaces any music with the MP3 at path, looped (playType 3); -1 if it cannot be read. Music
// whose file is still on its way (the page's, which comes after the game's other files) starts
// from its beginning once the file is in; until then the game goes on without it.
int StartMusic(const char* path, int playType);
// Stops the music (and music waiting for its file).
int HaltMusic();
// 1 while music plays or waits for its file, else 0.
int IsMusicPlaying();

// The volume keys (F5 / F6 lower / raise the sound effects, F7 / F8 the music) change the game's
// two volume values, which every later load uses; the music volume is applied to the music at
// once. Either may be null (that key then does nothing).
void SetVolumeTargets(int32_t* wavVolume, int32_t* musicVolume);
