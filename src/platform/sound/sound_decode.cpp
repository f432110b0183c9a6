// Sound files decoded once into the samples the device plays: the game's own mono WAVs by SDL's
// converter a block at a time, anything else through the mixer's loader.
#include "platform/sound/sound_decode.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/resource_file.h"

namespace {

int16_t SampleAt(const Uint8* pcm, size_t i) {
  int16_t value;
  std::memcpy(&value, pcm + i * sizeof(int16_t), sizeof value);
  return value;
}

// Holds the mixer's chunk of a sound once: as mono when left and right are the same in every
// frame (every mono source), else as stereo.
void HoldChunk(DecodedSound& sound, const Mix_Chunk& chunk) {
  const size_t frames = chunk.alen / (2 * sizeof(int16_t));
  bool mono = true;
  for (size_t i = 0; mono && i < frames; ++i) {
    mono = SampleAt(chunk.abuf, 2 * i) == SampleAt(chunk.abuf, 2 * i + 1);
  }
  sound.channels = mono ? 1 : 2;
  sound.frames = static_cast<int>(frames);
  const size_t count = frames * static_cast<size_t>(sound.channels);
  sound.samples = std::make_unique<int16_t[]>(count);
  for (size_t i = 0; i < count; ++i) sound.samples[i] = SampleAt(chunk.abuf, mono ? 2 * i : i);
}

// A 16-bit mono WAV at the device rate (every effect of the game), converted by SDL to the
// device's stereo as the mixer converts a chunk, but a block at a time, keeping the left of each
// frame: without a rate change SDL converts sample by sample, and whole blocks of 4096 frames
// split the work exactly where one conversion of everything would (its vector steps), so the
// samples are the same while no stereo copy of the whole sound is ever made.
bool HoldMonoWav(DecodedSound& sound, const Uint8* pcm, Uint32 length, int deviceRate) {
  constexpr size_t kBlockFrames = 4096;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, deviceRate, AUDIO_S16SYS, 2, deviceRate) < 0) {
    return false;
  }
  const size_t frames = length / sizeof(int16_t);
  std::vector<float> block(kBlockFrames * sizeof(int16_t) * static_cast<size_t>(cvt.len_mult) /
                           sizeof(float));
  auto* bytes = reinterpret_cast<Uint8*>(block.data());
  sound.channels = 1;
  sound.frames = static_cast<int>(frames);
  sound.samples = std::make_unique<int16_t[]>(frames);
  for (size_t at = 0; at < frames; at += kBlockFrames) {
    const size_t n = std::min(kBlockFrames, frames - at);
    std::memcpy(bytes, pcm + at * sizeof(int16_t), n * sizeof(int16_t));
    cvt.buf = bytes;
    cvt.len = static_cast<int>(n * sizeof(int16_t));
    if (SDL_ConvertAudio(&cvt) < 0) return false;
    for (size_t i = 0; i < n; ++i) sound.samples[at + i] = SampleAt(bytes, 2 * i);
  }
  return true;
}

}  // namespace

bool DecodeSoundFile(const std::string& path, int deviceRate, DecodedSound& out) {
  std::vector<uint8_t> bytes;
  if (!FileReadAll(path.c_str(), bytes, kMaxSoundSize) || bytes.empty() || bytes.size() > INT_MAX) {
    return false;
  }
  SDL_AudioSpec wav;
  Uint8* pcm = nullptr;
  Uint32 length = 0;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (rw && SDL_LoadWAV_RW(rw, 1, &wav, &pcm, &length)) {
    if (wav.format == AUDIO_S16SYS && wav.channels == 1 && wav.freq == deviceRate) {
      bytes = {};
      DecodedSound sound;
      const bool held = HoldMonoWav(sound, pcm, length, deviceRate);
      SDL_FreeWAV(pcm);
      if (held) out = std::move(sound);
      return held;
    }
    SDL_FreeWAV(pcm);
  }
  rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
  if (!chunk) return false;
  HoldChunk(out, *chunk);
  Mix_FreeChunk(chunk);
  return true;
}
