// Sound effects mixed into the device buffer with SDL's own mixing step.
#include "platform/sound/effect_mix.h"

#include <SDL.h>

#include <algorithm>

namespace {

constexpr int kScratchFrames = 256;

// Adds `count` frames of the voice from `from` to `out` (stereo), through a stereo scratch so
// that SDL scales and saturates exactly as for a stereo chunk.
void AddFrames(const EffectVoice& voice, int from, int count, int16_t* out) {
  int16_t scratch[kScratchFrames * 2];
  while (count > 0) {
    const int n = std::min(count, kScratchFrames);
    const int16_t* in = voice.samples + static_cast<ptrdiff_t>(from) * voice.channels;
    if (voice.channels == 1) {
      for (int i = 0; i < n; ++i) scratch[2 * i] = scratch[2 * i + 1] = in[i];
    } else {
      std::copy(in, in + 2 * n, scratch);
    }
    SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out), reinterpret_cast<const Uint8*>(scratch),
                       AUDIO_S16SYS, static_cast<Uint32>(n * 2 * sizeof(int16_t)), voice.volume);
    out += 2 * n;
    from += n;
    count -= n;
  }
}

}  // namespace

void StartVoice(EffectVoice& voice, bool looping) {
  voice.position = 0;
  voice.looping = looping;
  voice.playing = voice.samples && voice.frames > 0;
}

void MixVoices(std::span<EffectVoice> voices, int16_t* stream, int frames) {
  for (EffectVoice& voice : voices) {
    int done = 0;
    while (voice.playing && done < frames) {
      const int n = std::min(frames - done, voice.frames - voice.position);
      AddFrames(voice, voice.position, n, stream + 2 * static_cast<ptrdiff_t>(done));
      voice.position += n;
      done += n;
      if (voice.position == voice.frames) {
        voice.position = 0;
        voice.playing = voice.looping;
      }
    }
  }
}
