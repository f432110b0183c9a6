// Inside the platform: the sound device's lifetime, and what tests may ask about it.
#pragma once

// Opens the mixer (PlatformInit); without a device, sound calls do nothing.
void OpenAudio();
// Leaves the mixer closed until OpenDeferredAudio (PlatformInit, where sound must wait for the
// player's first key press or click): sounds loaded and music started meanwhile are recorded.
void DeferAudio();
// Opens the mixer put off by DeferAudio, decodes the sounds recorded so far with their volumes,
// and starts the recorded music from its beginning; does nothing when nothing was put off.
void OpenDeferredAudio();
// Stops all sound and music and releases every sound handle (PlatformEnd).
void CloseAudio();
// True while a mixer device is open.
bool AudioOpened();
// The mixer channel of buffer b of a sound handle, or -1.
int SoundChannel(int sound, int buffer);
// The mixer volume (0..128) that SetSoundVolume gives for volume v.
int MixerVolumeFor(int volume);
// Applies volume v (0..255, as SetSoundVolume) to every loaded sound.
void SetAllSoundsLevel(int volume);
// Sets the music's volume (0..255, as SetSoundVolume): at once, and for music started later.
void SetMusicLevel(int volume);
// The music volume last set (255 until SetMusicLevel).
int MusicLevel();
