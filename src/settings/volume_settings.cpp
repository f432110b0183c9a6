// The volume settings in config.ini, read at start-up and written back at exit.
#include "settings/volume_settings.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "settings/ini_file.h"

int32_t g_wavVolume = 255;
int32_t g_musicVolume = 255;

namespace {

constexpr int kDefaultVolume = 255;

// config.ini in the current directory at the moment of the call; empty when the current
// directory cannot be had (the file then reads as missing and is not written).
std::string ConfigPath() {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::current_path(ec);
  if (ec) return {};
  return (folder / "config.ini").string();
}

int32_t LoadVolume(const char* key) {
  std::string path = ConfigPath();
  if (path.empty()) return kDefaultVolume;
  return IniReadInt(path, "Volume", key, kDefaultVolume);
}

// The value goes back exactly as it is, unclamped; a file that cannot be written is ignored.
void SaveVolume(const char* key, int32_t value) {
  std::string path = ConfigPath();
  if (path.empty()) return;
  IniWriteString(path, "Volume", key, std::to_string(value));
}

}  // namespace

void LoadMusicVolume() {
  g_musicVolume = LoadVolume("Music");
}
void LoadWavVolume() {
  g_wavVolume = LoadVolume("Wav");
}
void SaveMusicVolume() {
  SaveVolume("Music", g_musicVolume);
}
void SaveWavVolume() {
  SaveVolume("Wav", g_wavVolume);
}
