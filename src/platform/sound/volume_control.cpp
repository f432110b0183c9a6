// The volume keys' steps and their targets, the game's own volume values.
#include "platform/sound/volume_control.h"

#include <algorithm>
#include <cstdint>

#include "platform/sound.h"
#include "platform/sound/sound_device.h"

namespace {

// Both pointers refer to the caller's integers, which must outlive their use here; null means no
// target.
int32_t* g_wav = nullptr;
int32_t* g_music = nullptr;

}  // namespace

void SetVolumeTargets(int32_t* wavVolume, int32_t* musicVolume) {
  g_wav = wavVolume;
  g_music = musicVolume;
  if (g_music) SetMusicLevel(*g_music);
}

int StepVolume(int current, int delta) {
  // Without the inner clamp, 300 stepped by -32 would give 268, cut to 255; with it the result is
  // 223.
  return std::clamp(std::clamp(current, 0, 255) + delta, 0, 255);
}

int ChangeWavVolume(int delta) {
  if (!g_wav) return -1;
  *g_wav = StepVolume(*g_wav, delta);
  SetAllSoundsLevel(*g_wav);
  return *g_wav;
}

int ChangeMusicVolume(int delta) {
  if (!g_music) return -1;
  *g_music = StepVolume(*g_music, delta);
  // Reads back the stored value, so the level applied is the clamped one.
  SetMusicLevel(*g_music);
  return *g_music;
}
