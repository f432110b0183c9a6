// Mixing playing sound effects into the device's 16-bit stereo buffer, as the mixer mixes its
// channels: each voice in turn, from where it is, at its volume, wrapping when it loops.
#pragma once

#include <cstdint>
#include <span>

// One playback buffer of a sound effect: its samples (held elsewhere) and where it is.
struct EffectVoice {
  const int16_t* samples = nullptr;  // frames * channels interleaved samples
  int frames = 0;
  int channels = 1;  // 1 (each sample on left and right) or 2 (left, right)
  int position = 0;  // next frame to play
  int volume = 128;  // 0..128, as the mixer's channel volume
  bool playing = false;
  bool looping = false;  // wraps to its start without a gap instead of stopping
};

// Starts the voice from its first frame (looping or once); a voice with no frames stays stopped.
void StartVoice(EffectVoice& voice, bool looping);
// Adds every playing voice, in order, to `frames` stereo frames of native-endian 16-bit
// `stream` (saturating, volume-scaled as SDL_MixAudioFormat), and moves each voice on.
void MixVoices(std::span<EffectVoice> voices, int16_t* stream, int frames);
