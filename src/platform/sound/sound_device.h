// Inside the platform: the sound device's lifetime, and what tests may ask about it.
#pragma once

#include "platform/sound/effect_mix.h"

// Opens the mixer (PlatformInit); without a device, sound calls do nothing.
void OpenAudio();
// Leaves the mixer closed until OpenDeferredAudio (PlatformInit, where sound must wait for the
// player's first key press or click): sounds loaded and music started meanwhile are recorded.
void DeferAudio();
// Opens the mixer put off by DeferAudio, decodes the sounds recorded so far with their volumes,
// and starts the recorded music from its beginning; does nothing when nothing was put off.
void OpenDeferredAudio();
// Starts, from its beginning, music that StartMusic was asked for while its file was on its way,
// once the file is in; drops it if the file was given up (every frame, PumpMessages).
void StartArrivedMusic();
// Stops all sound and music and releases every sound handle (PlatformEnd).
void CloseAudio();
// True while a mixer device is open.
bool AudioOpened();
// The voice that plays buffer b of a sound handle (voices mix in this order), or -1.
int SoundVoice(int sound, int buffer);
// How many voices the open device mixes (every buffer of every decoded sound).
int SoundVoiceCount();
// A copy of voice v as it is now (its samples stay the sound's); a stopped empty voice if none.
EffectVoice SoundVoiceNow(int voice);
// Calls hook with every mixed buffer, effects included (null: none); it runs where mixing runs.
void SetAfterMix(void (*hook)(unsigned char* stream, int length));
// The mixer volume (0..128) that SetSoundVolume gives for volume v.
int MixerVolumeFor(int volume);
// Applies volume v (0..255, as SetSoundVolume) to every loaded sound.
void SetAllSoundsLevel(int volume);
// Sets the music's volume (0..255, as SetSoundVolume): at once, and for music started later.
void SetMusicLevel(int volume);
// The music volume last set (255 until SetMusicLevel).
int MusicLevel();
