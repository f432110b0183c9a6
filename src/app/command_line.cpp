// The command line. Each option is one entry of kOptions: its name, whether it takes a value,
// what it sets, and its line of the usage text.
#include "app/command_line.h"

#include <algorithm>
#include <cstring>

#ifndef KESSARIA_VERSION
#define KESSARIA_VERSION "unknown"
#endif

namespace {

constexpr int kMaxScale = 16;

struct Option {
  const char* name;
  const char* valueName;  // null: the option takes no value
  // Applies the option (value is null for one without); false when the value is bad.
  bool (*apply)(CommandLine& options, const char* value);
  const char* help;
};

// A whole number in 1..max, digits only.
bool ReadCount(const char* text, int max, int& out) {
  // The limit of three characters keeps n at 999 or less, so the sum below cannot overflow; "016"
  // still reads as 16, while "0016" is refused.
  if (!text || !*text || std::strlen(text) > 3) return false;
  int n = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
    n = n * 10 + (*c - '0');
  }
  if (n < 1 || n > max) return false;
  // Stored only after the range check, so a refused value leaves the caller's number as it was.
  out = n;
  return true;
}

// Both the parser and the usage text walk this table, so an entry added here is accepted and
// listed at once, in table order. The lambdas capture nothing, which lets them convert to the
// plain function pointer in Option.
constexpr Option kOptions[] = {
    {"--help", nullptr, [](CommandLine& o, const char*) { return o.help = true; },
     "print this help and exit"},
    {"--version", nullptr, [](CommandLine& o, const char*) { return o.version = true; },
     "print the version and exit"},
    {"--fullscreen", nullptr,
     [](CommandLine& o, const char*) {
       o.fullscreen = 1;
       return true;
     },
     "start in full screen (this run only)"},
    {"--window", nullptr,
     [](CommandLine& o, const char*) {
       o.fullscreen = 0;
       return true;
     },
     "start in a window (this run only)"},
    {"--scale", "N", [](CommandLine& o, const char* v) { return ReadCount(v, kMaxScale, o.scale); },
     "open the window at N times 640x480, N from 1 to 16 (this run only)"},
    {"--replay", "FILE",
     [](CommandLine& o, const char* v) {
       o.replay = v ? v : "";
       return !o.replay.empty();
     },
     "watch a recorded game (Esc leaves, F11 full screen); best scores untouched"},
};

}  // namespace

// Options take effect as they are read, so the later of two wins: --fullscreen --window leaves
// fullscreen at 0. When a later argument fails, those before it stay applied in options.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i] ? argv[i] : "";
    const Option* found = nullptr;
    for (const Option& option : kOptions) {
      if (std::strcmp(arg, option.name) == 0) found = &option;
    }
    if (!found) {
      error = std::string("unknown option: ") + arg;
      return false;
    }
    const char* value = nullptr;
    if (found->valueName) {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value " + found->valueName;
        return false;
      }
      // Takes the next argument whatever it looks like: in --scale --help, the text --help becomes
      // the value and ReadCount refuses it.
      value = argv[++i];
    }
    if (!found->apply(options, value)) {
      error = std::string("bad value for ") + arg + ": " + (value ? value : "");
      return false;
    }
  }
  return true;
}

std::string CommandLineUsage() {
  std::string text = "Usage: kessaria [options]\n";
  for (const Option& option : kOptions) {
    std::string left = std::string("  ") + option.name;
    if (option.valueName) left += std::string(" ") + option.valueName;
    // Pads to 20 columns so the help texts line up, with at least two blanks after a longer name.
    // "  --scale N" has 11 characters and gets 9 blanks.
    left.resize(std::max<size_t>(left.size() + 2, 20), ' ');
    text += left + option.help + "\n";
  }
  return text;
}

std::string VersionText() {
  return std::string("kessaria ") + KESSARIA_VERSION + "\n";
}
