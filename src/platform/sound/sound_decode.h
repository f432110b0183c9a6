// Inside the platform: a sound file decoded into the samples the device plays, once.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

// A sound's samples as decoded for the device (16-bit at its rate), interleaved.
struct DecodedSound {
  std::unique_ptr<int16_t[]> samples;
  int frames = 0;
  int channels = 1;  // 1, or 2 (left, right)
};

// Decodes the sound file at path (a plain file or an archive member, within the sound size cap)
// into samples that play exactly as the mixer's chunk of it would on a device of 16-bit stereo
// at deviceRate: a 16-bit mono WAV at that rate (every effect of the game) converted a block at
// a time, anything else (other WAVs, MP3) through the mixer's own loader, kept as mono when its
// left and right are the same. False, with out untouched, when it cannot be read or decoded.
// Anything but the game's own WAVs needs the mixer open.
bool DecodeSoundFile(const std::string& path, int deviceRate, DecodedSound& out);
