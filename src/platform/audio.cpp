// Sound effects and music on SDL2_mixer; in scripted mode only checked and logged.
#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/scripted.h"
#include "platform/scripted_state.h"
#include "platform/sound.h"

namespace {

constexpr int kSampleRate = 44100;
constexpr int kChunkSamples = 1024;
constexpr int kMaxBuffers = 10;

struct Sound {
  std::string path;
  int buffers = 1;   // as asked (the key for reuse)
  int channels = 1;  // buffers clamped to 1..10
  Mix_Chunk* chunk = nullptr;
  int firstChannel = -1;       // buffer b plays on mixer channel firstChannel + b
  int next = 0;                // buffer that plays next
  int level = MIX_MAX_VOLUME;  // mixer volume of every buffer
};

struct Music {
  std::vector<uint8_t> bytes;  // an archive member's, kept alive while the mixer streams them
  Mix_Music* music = nullptr;
  bool playing = false;  // without a device (or scripted): started and not halted
  std::string path;      // without a device: what was started, for a device opened later
  int playType = 0;
};

bool g_audio = false;
bool g_deferred = false;  // the mixer opens at OpenDeferredAudio
int g_channelsInUse = 0;
int g_musicLevel = 255;
std::vector<Sound> g_sounds;
Music g_music;

Sound* Get(int sound) {
  if (sound < 0 || sound >= static_cast<int>(g_sounds.size())) return nullptr;
  return &g_sounds[static_cast<size_t>(sound)];
}

std::string SoundName(int sound) {
  const Sound* s = Get(sound);
  return s ? s->path : std::to_string(sound);
}

bool FileReadable(const char* path) {
  const int file = FileOpenCapped(path, kMaxSoundSize);
  if (file < 0) return false;
  FileClose(file);
  return true;
}

Mix_Chunk* DecodeChunk(const char* path) {
  std::vector<uint8_t> bytes;
  if (!FileReadAll(path, bytes, kMaxSoundSize) || bytes.empty() || bytes.size() > INT_MAX)
    return nullptr;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return nullptr;
  Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);  // the chunk holds its own decoded copy
  // The mixer converts in a block sized for its widest step (for 16-bit mono to the stereo
  // device, four times the source); only the first alen bytes are played. The rest goes back.
  if (chunk && chunk->allocated && chunk->alen > 0) {
    if (void* fitted = SDL_realloc(chunk->abuf, chunk->alen)) {
      chunk->abuf = static_cast<Uint8*>(fitted);
    }
  }
  return chunk;
}

// Where the music is read from while it plays: a plain file is streamed from disk; an archive
// member is read whole into bytes, which must then outlive the music. Null if it cannot be read
// (the same checks as every resource: a regular file or member within the size cap).
SDL_RWops* OpenMusicSource(const char* path, std::vector<uint8_t>& bytes) {
  const int file = FileOpenCapped(path, kMaxSoundSize);
  if (file < 0) return nullptr;
  const bool plain = FileIsPlain(file) == 1;
  FileClose(file);
  if (plain) return SDL_RWFromFile(path, "rb");
  if (!FileReadAll(path, bytes, kMaxSoundSize) || bytes.empty() || bytes.size() > INT_MAX) {
    return nullptr;
  }
  return SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
}

// Decodes the sound and gives each of its buffers a mixer channel at its volume.
bool AttachToMixer(Sound& sound) {
  sound.chunk = DecodeChunk(sound.path.c_str());
  if (!sound.chunk) return false;
  sound.firstChannel = g_channelsInUse;
  g_channelsInUse += sound.channels;
  Mix_AllocateChannels(g_channelsInUse);
  for (int b = 0; b < sound.channels; ++b) Mix_Volume(sound.firstChannel + b, sound.level);
  return true;
}

// Loads the music from path and plays it (looped for playType 3); false when it cannot.
bool PlayMusic(const char* path, int playType) {
  SDL_RWops* rw = OpenMusicSource(path, g_music.bytes);
  g_music.music = rw ? Mix_LoadMUS_RW(rw, 1) : nullptr;
  Mix_VolumeMusic(MixerVolumeFor(g_musicLevel));
  return g_music.music && Mix_PlayMusic(g_music.music, playType == 3 ? -1 : 1) == 0;
}

void FreeMusic() {
  if (g_music.music) {
    Mix_HaltMusic();
    Mix_FreeMusic(g_music.music);
  }
  g_music = Music{};
}

}  // namespace

void OpenAudio() {
  g_audio = false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  Mix_Init(MIX_INIT_MP3);
  if (Mix_OpenAudio(kSampleRate, MIX_DEFAULT_FORMAT, 2, kChunkSamples) != 0) {
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  Mix_AllocateChannels(0);
  g_audio = true;
}

void DeferAudio() {
  g_deferred = !g_audio;
}

void OpenDeferredAudio() {
  if (!g_deferred) return;
  g_deferred = false;
  OpenAudio();
  if (!g_audio) return;
  // Sounds that no longer decode stay silent, as without a device.
  for (Sound& s : g_sounds) AttachToMixer(s);
  if (g_music.playing) {
    const Music asked = std::move(g_music);
    g_music = Music{};
    if (!PlayMusic(asked.path.c_str(), asked.playType)) FreeMusic();
  }
}

void CloseAudio() {
  if (g_audio) {
    Mix_HaltChannel(-1);
    FreeMusic();
    for (Sound& s : g_sounds) Mix_FreeChunk(s.chunk);
    Mix_AllocateChannels(0);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  g_music = Music{};
  g_sounds.clear();
  g_channelsInUse = 0;
  g_audio = false;
  g_deferred = false;
}

bool AudioOpened() {
  return g_audio;
}

int SoundChannel(int sound, int buffer) {
  const Sound* s = Get(sound);
  if (!s || s->firstChannel < 0 || buffer < 0 || buffer >= s->channels) return -1;
  return s->firstChannel + buffer;
}

void SetAllSoundsLevel(int volume) {
  const int mixerVolume = MixerVolumeFor(volume);
  for (Sound& s : g_sounds) {
    s.level = mixerVolume;
    for (int b = 0; g_audio && s.firstChannel >= 0 && b < s.channels; ++b) {
      Mix_Volume(s.firstChannel + b, mixerVolume);
    }
  }
}

void SetMusicLevel(int volume) {
  g_musicLevel = volume;
  if (g_audio) Mix_VolumeMusic(MixerVolumeFor(volume));
}

int MusicLevel() {
  return g_musicLevel;
}

int MixerVolumeFor(int volume) {
  if (volume <= 0) return 0;
  volume = std::min(volume, 255);
  // Gain in hundredths of a decibel, rounded, as the volume is specified; then linear.
  const long gain = std::lround(1000.0 * std::log10(volume / 255.0));
  return static_cast<int>(std::lround(MIX_MAX_VOLUME * std::pow(10.0, gain / 2000.0)));
}

int LoadSound(const char* path, int buffers) {
  const std::string name = path ? path : "";
  if (ScriptLogging()) ScriptLogLine("LoadSound " + name + " " + std::to_string(buffers));
  if (!path) return -1;
  for (size_t i = 0; i < g_sounds.size(); ++i) {
    if (g_sounds[i].path == name && g_sounds[i].buffers == buffers) return static_cast<int>(i);
  }
  Sound sound;
  sound.path = name;
  sound.buffers = buffers;
  sound.channels = std::clamp(buffers, 1, kMaxBuffers);
  if (g_audio) {
    if (!AttachToMixer(sound)) return -1;
  } else if (!FileReadable(path)) {
    return -1;
  }
  g_sounds.push_back(sound);
  return static_cast<int>(g_sounds.size() - 1);
}

int StartSound(int sound, int playOnce, int /*fromStart: always from the start*/) {
  // Only scripted mode builds the log line: a sound started during play allocates nothing.
  if (ScriptLogging()) ScriptLogLine("StartSound " + SoundName(sound));
  Sound* s = Get(sound);
  if (!s) return -1;
  const int buffer = s->next;
  s->next = (s->next + 1) % s->channels;
  if (!g_audio || !s->chunk) return 0;
  const int channel = s->firstChannel + buffer;
  Mix_HaltChannel(channel);
  return Mix_PlayChannel(channel, s->chunk, playOnce ? 0 : -1) < 0 ? -1 : 0;
}

int SetSoundVolume(int volume, int sound) {
  if (ScriptLogging()) {
    ScriptLogLine("SetSoundVolume " + std::to_string(volume) + " " + SoundName(sound));
  }
  Sound* s = Get(sound);
  if (!s) return -1;
  s->level = MixerVolumeFor(volume);
  if (!g_audio || s->firstChannel < 0) return 0;
  for (int b = 0; b < s->channels; ++b) Mix_Volume(s->firstChannel + b, s->level);
  return 0;
}

int StartMusic(const char* path, int playType) {
  const std::string name = path ? path : "";
  if (ScriptLogging()) ScriptLogLine("StartMusic " + name + " " + std::to_string(playType));
  FreeMusic();
  if (!path) return -1;
  if (!g_audio) {
    if (!FileReadable(path)) return -1;
    g_music.playing = true;
    g_music.path = name;
    g_music.playType = playType;
    return 0;
  }
  if (!PlayMusic(path, playType)) {
    FreeMusic();
    return -1;
  }
  return 0;
}

int HaltMusic() {
  if (ScriptLogging()) ScriptLogLine("HaltMusic");
  FreeMusic();
  return 0;
}

int IsMusicPlaying() {
  if (g_audio) return g_music.music && Mix_PlayingMusic() ? 1 : 0;
  return g_music.playing ? 1 : 0;
}
