// The window and key settings of config.ini.
#include "settings/player_settings.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/key_bindings.h"
#include "settings/ini_file.h"
#include "settings/terminal_text.h"

namespace {

// Turns the text of config.ini into bounded window settings and key bindings, and writes the
// window settings back. Each load or save works out the path anew and stops early when there is
// none, so a load then leaves the defaults in place. Sizes and places pass through ReadNumber
// before they reach a setting, and values that belong in pairs are taken or dropped together. Key
// names go to BindGameInput, and those it hands back are escaped and reported on stderr up to a
// limit.
constexpr const char* kVideo = "Video";
constexpr const char* kKeys = "Keys";
constexpr int kMinSize = 160;
constexpr int kMaxSize = 16384;
constexpr int kMaxPlace = 65535;
// Warnings of one kind printed before the rest are only counted.
constexpr int kMaxWarningsOfAKind = 10;

// config.ini in the current directory; empty when the current directory cannot be had.
std::string ConfigPath() {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::current_path(ec);
  if (ec) return {};
  return (folder / "config.ini").string();
}

// A plain decimal number (an optional minus sign, then 1 to 6 digits) within min..max.
std::optional<int> ReadNumber(const std::optional<std::string>& text, int min, int max) {
  // The length is checked before any digit is read: seven characters give at most 9999999, so n
  // cannot overflow an int below.
  if (!text || text->empty() || text->size() > 7) return std::nullopt;
  size_t i = (*text)[0] == '-' ? 1 : 0;
  // A lone "-" has no digits and would otherwise come out of the loop as 0.
  if (i == text->size()) return std::nullopt;
  int n = 0;
  for (size_t j = i; j < text->size(); ++j) {
    const char c = (*text)[j];
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (i == 1) n = -n;
  // Out-of-range numbers are rejected, not clamped: with a minimum of 160, "100" gives no value
  // instead of 160.
  if (n < min || n > max) return std::nullopt;
  return n;
}

// Folds only the letters of a, so b must be given in lower case: "FIT" matches "fit".
bool SameAscii(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  // Both texts must end together, which keeps "fi" and "fits" from matching "fit".
  return i == a.size() && !b[i];
}

}  // namespace

VideoSettings LoadVideoSettings() {
  VideoSettings settings;
  const std::string path = ConfigPath();
  if (path.empty()) return settings;
  auto read = [&](const char* key) { return IniReadString(path, kVideo, key); };
  const std::optional<int> width = ReadNumber(read("Width"), kMinSize, kMaxSize);
  const std::optional<int> height = ReadNumber(read("Height"), kMinSize, kMaxSize);
  // One bad half drops both: Width=1280 with Height=100 keeps the default size, as 100 is below
  // kMinSize.
  if (width && height) {
    settings.width = *width;
    settings.height = *height;
  }
  const std::optional<int> x = ReadNumber(read("X"), -kMaxPlace, kMaxPlace);
  const std::optional<int> y = ReadNumber(read("Y"), -kMaxPlace, kMaxPlace);
  if (x && y) {
    settings.placed = true;
    settings.x = *x;
    settings.y = *y;
  }
  const std::optional<std::string> scaling = read("Scaling");
  // Set before the comparisons, so a missing or unknown word keeps this default.
  settings.scaling = DefaultScalingMode();
  if (scaling && SameAscii(*scaling, "fit")) settings.scaling = ScalingMode::kFit;
  if (scaling && SameAscii(*scaling, "sharp")) settings.scaling = ScalingMode::kSharp;
  // A missing key is an empty optional and compares unequal, so anything but exactly "1" means
  // windowed.
  settings.fullscreen = read("Fullscreen") == std::optional<std::string>("1");
  return settings;
}

void SaveVideoSettings(const VideoSettings& settings, bool keepSize, bool keepFullscreen) {
  const std::string path = ConfigPath();
  if (path.empty()) return;
  std::vector<std::pair<std::string, std::string>> values;
  // A width or height of zero or less is no usable size, and then neither key is handed to the
  // writer.
  if (!keepSize && settings.width > 0 && settings.height > 0) {
    values.emplace_back("Width", std::to_string(settings.width));
    values.emplace_back("Height", std::to_string(settings.height));
  }
  if (settings.placed) {
    values.emplace_back("X", std::to_string(settings.x));
    values.emplace_back("Y", std::to_string(settings.y));
  }
  values.emplace_back("Scaling", ScalingModeName(settings.scaling));
  if (!keepFullscreen) values.emplace_back("Fullscreen", settings.fullscreen ? "1" : "0");
  IniWriteStrings(path, kVideo, values);
}

void LoadKeyBindings() {
  // Comes before the path check, so bindings from an earlier load are dropped even when there is
  // no path.
  ResetKeyBindings();
  const std::string path = ConfigPath();
  if (path.empty()) return;
  // The names come from a file anyone may have written: printed escaped, and only the first
  // few of each kind.
  int unknownCount = 0;
  int refusedCount = 0;
  for (int i = 0; i < kGameInputCount; ++i) {
    const std::optional<std::string> value = IniReadString(path, kKeys, kGameInputNames[i]);
    if (!value) continue;
    std::vector<std::string> refused;
    // The call runs once, before the first pass, and its refused names are ready for the second
    // loop.
    for (const std::string& name : BindGameInput(i, *value, &refused)) {
      // Counting goes on past the limit and across all inputs: 13 unknown names print 10 lines,
      // then "3 more".
      if (++unknownCount > kMaxWarningsOfAKind) continue;
      std::fprintf(stderr, "config.ini: [Keys] %s: unknown key name \"%s\" ignored\n",
                   kGameInputNames[i], EscapeForTerminal(name).c_str());
    }
    for (const std::string& name : refused) {
      if (++refusedCount > kMaxWarningsOfAKind) continue;
      std::fprintf(stderr,
                   "config.ini: [Keys] %s: \"%s\" belongs to the window and never reaches the "
                   "game; ignored (the default key stays when no other is given)\n",
                   kGameInputNames[i], EscapeForTerminal(name).c_str());
    }
  }
  if (unknownCount > kMaxWarningsOfAKind) {
    std::fprintf(stderr, "config.ini: [Keys] %d more unknown key names left out\n",
                 unknownCount - kMaxWarningsOfAKind);
  }
  if (refusedCount > kMaxWarningsOfAKind) {
    std::fprintf(stderr, "config.ini: [Keys] %d more keys of the window left out\n",
                 refusedCount - kMaxWarningsOfAKind);
  }
}
