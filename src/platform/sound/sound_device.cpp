// Music on SDL2_mixer, sound effects held once as decoded (sound_decode.cpp) and mixed after it;
// in scripted mode only checked and logged.
#include "platform/sound/sound_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/resource_file.h"
#include "platform/resources/later_files.h"
#include "platform/scripted.h"
#include "platform/scripted/scripted_state.h"
#include "platform/sound.h"
#include "platform/sound/effect_mix.h"
#include "platform/sound/sound_decode.h"

namespace {

constexpr int kSampleRate = 44100;
constexpr int kChunkSamples = 1024;
constexpr int kMaxBuffers = 10;

struct Sound {
  std::string path;
  int buffers = 1;  // as asked (the key for reuse)
  int voices = 1;   // buffers clamped to 1..10
  // As decoded for the device (16-bit at its rate), interleaved; voices point into it while the
  // device is open, so it is never copied (a Sound only moves).
  std::unique_ptr<int16_t[]> samples;
  int frames = 0;
  int channels = 1;            // of samples: 1, or 2 (left, right)
  int firstVoice = -1;         // buffer b plays on voice firstVoice + b
  int next = 0;                // buffer that plays next
  int level = MIX_MAX_VOLUME;  // mixer volume of every buffer
};

struct Music {
  std::vector<uint8_t> bytes;  // an archive member's, kept alive while the mixer streams them
  Mix_Music* music = nullptr;
  bool playing = false;  // without a device (or scripted): started and not halted
  // Asked for while its file was on its way (the page's music comes after the game's other
  // files): it starts, from its beginning, once the file is in.
  bool waiting = false;
  std::string path;  // without a device, or waiting: what was started
  int playType = 0;
};

bool g_audio = false;
bool g_deferred = false;  // the mixer opens at OpenDeferredAudio
int g_deviceRate = kSampleRate;
int g_musicLevel = 255;
std::vector<Sound> g_sounds;
Music g_music;

// The playback buffers of every sound, in load order, mixed after the music on the audio thread
// (the main thread on the web); g_voiceLock guards them and g_afterMix.
std::vector<EffectVoice> g_voices;
void (*g_afterMix)(unsigned char* stream, int length) = nullptr;
SDL_SpinLock g_voiceLock = 0;

class VoiceLock {
 public:
  VoiceLock() { SDL_AtomicLock(&g_voiceLock); }
  ~VoiceLock() { SDL_AtomicUnlock(&g_voiceLock); }
  VoiceLock(const VoiceLock&) = delete;
  VoiceLock& operator=(const VoiceLock&) = delete;
};

// The mixer's post-mix hook: the music is in the stream; the effects go on top.
void MixEffects(void* /*unused*/, Uint8* stream, int length) {
  VoiceLock lock;
  MixVoices(g_voices, reinterpret_cast<int16_t*>(stream), length / 4);  // 16-bit stereo frames
  if (g_afterMix) g_afterMix(stream, length);
}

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

// Decodes the sound and gives each of its buffers a voice at its volume.
bool AttachToMixer(Sound& sound) {
  DecodedSound decoded;
  if (!DecodeSoundFile(sound.path, g_deviceRate, decoded)) return false;
  sound.samples = std::move(decoded.samples);
  sound.frames = decoded.frames;
  sound.channels = decoded.channels;
  EffectVoice voice;
  voice.samples = sound.samples.get();
  voice.frames = sound.frames;
  voice.channels = sound.channels;
  voice.volume = sound.level;
  VoiceLock lock;
  sound.firstVoice = static_cast<int>(g_voices.size());
  g_voices.insert(g_voices.end(), static_cast<size_t>(sound.voices), voice);
  return true;
}

// Sets the mixer volume of every buffer of the sound.
void ApplyLevel(const Sound& sound) {
  if (sound.firstVoice < 0) return;
  VoiceLock lock;
  const auto first = static_cast<size_t>(sound.firstVoice);
  for (size_t b = 0; b < static_cast<size_t>(sound.voices); ++b) {
    g_voices[first + b].volume = sound.level;
  }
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

// Plays the music on the open device or, when its file is still on its way, keeps it asked for
// until the file is in; false (and no music) when it can be neither.
bool BeginMusic(const char* path, int playType) {
  if (PlayMusic(path, playType)) return true;
  FreeMusic();
  if (!LaterFileComing(path)) return false;
  g_music.waiting = true;
  g_music.path = path;
  g_music.playType = playType;
  return true;
}

void CloseMixer() {
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

void OpenAudio() {
  g_audio = false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  Mix_Init(MIX_INIT_MP3);
  // Always 16-bit stereo (SDL maps it to the speakers there are), so effects mix in as they are
  // held; the rate may be the device's own.
  if (Mix_OpenAudioDevice(kSampleRate, MIX_DEFAULT_FORMAT, 2, kChunkSamples, nullptr,
                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0) {
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  int rate = 0;
  int channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&rate, &format, &channels) == 0 || format != AUDIO_S16SYS || channels != 2 ||
      rate <= 0) {
    CloseMixer();
    return;
  }
  g_deviceRate = rate;
  Mix_AllocateChannels(0);
  Mix_SetPostMix(MixEffects, nullptr);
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
    BeginMusic(asked.path.c_str(), asked.playType);
  }
}

void StartArrivedMusic() {
  if (!g_music.waiting || LaterFileComing(g_music.path.c_str())) return;
  const Music asked = std::move(g_music);
  g_music = Music{};
  if (!PlayMusic(asked.path.c_str(), asked.playType)) FreeMusic();
}

void CloseAudio() {
  if (g_audio) {
    Mix_SetPostMix(nullptr, nullptr);  // the audio thread no longer reaches the voices
    FreeMusic();
    CloseMixer();
  }
  {
    VoiceLock lock;
    g_voices.clear();
  }
  g_music = Music{};
  g_sounds.clear();
  g_audio = false;
  g_deferred = false;
}

bool AudioOpened() {
  return g_audio;
}

int SoundVoice(int sound, int buffer) {
  const Sound* s = Get(sound);
  if (!s || s->firstVoice < 0 || buffer < 0 || buffer >= s->voices) return -1;
  return s->firstVoice + buffer;
}

int SoundVoiceCount() {
  VoiceLock lock;
  return static_cast<int>(g_voices.size());
}

EffectVoice SoundVoiceNow(int voice) {
  VoiceLock lock;
  if (voice < 0 || voice >= static_cast<int>(g_voices.size())) return EffectVoice{};
  return g_voices[static_cast<size_t>(voice)];
}

void SetAfterMix(void (*hook)(unsigned char* stream, int length)) {
  VoiceLock lock;
  g_afterMix = hook;
}

void SetAllSoundsLevel(int volume) {
  const int mixerVolume = MixerVolumeFor(volume);
  for (Sound& s : g_sounds) {
    s.level = mixerVolume;
    ApplyLevel(s);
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
  sound.voices = std::clamp(buffers, 1, kMaxBuffers);
  if (g_audio) {
    if (!AttachToMixer(sound)) return -1;
  } else if (!FileReadable(path)) {
    return -1;
  }
  g_sounds.push_back(std::move(sound));
  return static_cast<int>(g_sounds.size() - 1);
}

int StartSound(int sound, int playOnce, int /*fromStart: always from the start*/) {
  // Only scripted mode builds the log line: a sound started during play allocates nothing.
  if (ScriptLogging()) ScriptLogLine("StartSound " + SoundName(sound));
  Sound* s = Get(sound);
  if (!s) return -1;
  const int buffer = s->next;
  s->next = (s->next + 1) % s->voices;
  if (!g_audio || s->firstVoice < 0) return 0;
  VoiceLock lock;
  StartVoice(g_voices[static_cast<size_t>(s->firstVoice) + static_cast<size_t>(buffer)],
             playOnce == 0);
  return 0;
}

int SetSoundVolume(int volume, int sound) {
  if (ScriptLogging()) {
    ScriptLogLine("SetSoundVolume " + std::to_string(volume) + " " + SoundName(sound));
  }
  Sound* s = Get(sound);
  if (!s) return -1;
  s->level = MixerVolumeFor(volume);
  if (g_audio) ApplyLevel(*s);
  return 0;
}

int StartMusic(const char* path, int playType) {
  const std::string name = path ? path : "";
  if (ScriptLogging()) ScriptLogLine("StartMusic " + name + " " + std::to_string(playType));
  FreeMusic();
  if (!path) return -1;
  if (!g_audio) {
    if (!FileReadable(path) && !LaterFileComing(path)) return -1;
    g_music.playing = true;
    g_music.path = name;
    g_music.playType = playType;
    return 0;
  }
  return BeginMusic(path, playType) ? 0 : -1;
}

int HaltMusic() {
  if (ScriptLogging()) ScriptLogLine("HaltMusic");
  FreeMusic();
  return 0;
}

int IsMusicPlaying() {
  if (g_audio) return (g_music.music && Mix_PlayingMusic()) || g_music.waiting ? 1 : 0;
  return g_music.playing ? 1 : 0;
}
