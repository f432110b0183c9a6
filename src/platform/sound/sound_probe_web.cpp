// What the page (and its test) can ask about sound: whether music is playing, and how many
// sample frames with sound in them the mixer has delivered to the browser so far.
#include <SDL.h>
#include <SDL_mixer.h>
#include <emscripten.h>

#include <cstdint>

#include "platform/sound/sound_device.h"

namespace {

uint32_t g_audibleFrames = 0;
int g_frameBytes = 0;  // bytes of one sample frame (all channels); 0 until counting starts

// Runs on every mixed buffer: counts the frames that are not silent. In the signed and float
// formats the mixer delivers, silence is all zero bytes.
void CountAudibleFrames(unsigned char* stream, int length) {
  for (int at = 0; at + g_frameBytes <= length; at += g_frameBytes) {
    for (int b = 0; b < g_frameBytes; ++b) {
      if (stream[at + b] != 0) {
        ++g_audibleFrames;
        break;
      }
    }
  }
}

}  // namespace

extern "C" {

// 1 while the mixer plays music, else 0.
EMSCRIPTEN_KEEPALIVE int kessaria_music_playing() {
  return Mix_PlayingMusic() ? 1 : 0;
}

// Sample frames with sound delivered since the first call (which starts the count), or -1 when
// no mixer is open.
EMSCRIPTEN_KEEPALIVE int kessaria_audible_frames() {
  int frequency = 0;
  int channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&frequency, &format, &channels) == 0) return -1;
  if (g_frameBytes == 0 && SDL_AUDIO_ISSIGNED(format)) {
    g_frameBytes = channels * static_cast<int>(SDL_AUDIO_BITSIZE(format)) / 8;
    SetAfterMix(CountAudibleFrames);  // after the sound effects, which the game mixes itself
  }
  return static_cast<int>(g_audibleFrames);
}
}
