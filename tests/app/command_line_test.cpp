// The command line: each option, values, and what is refused.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks ParseCommandLine against a table of command lines, then the usage and version texts. Each
// Case holds the arguments, whether they are accepted and the options expected; members left out
// keep their defaults. In these, fullscreen -1 and scale 0 mean that the option was not given,
// while fullscreen 0 comes from --window and 1 from --fullscreen.
struct Case {
  std::vector<const char*> args;  // after the program's name
  bool ok;
  bool help = false, version = false;
  int fullscreen = -1, scale = 0;
  const char* replay = "";
};

TEST(CommandLine, ReadsOptionsAndRefusesTheRest) {
  // The scale rows test both sides of the limits: 16 is accepted, while 0 and 17 are refused.
  const Case cases[] = {
      {{}, true, false, false, -1, 0},
      {{"--help"}, true, true, false, -1, 0},
      {{"--version"}, true, false, true, -1, 0},
      {{"--fullscreen"}, true, false, false, 1, 0},
      {{"--fullscreen", "--window"}, true, false, false, 0, 0},  // the last one counts
      {{"--scale", "3", "--window"}, true, false, false, 0, 3},
      {{"--scale", "16"}, true, false, false, -1, 16},
      {{"--scale"}, false},
      {{"--scale", "0"}, false},
      {{"--scale", "17"}, false},
      {{"--scale", "2x"}, false},
      {{"--scale", "-1"}, false},
      {{"--scale="}, false},
      {{"--bogus"}, false},
      {{"-h"}, false},
      {{"game.ini"}, false},
      {{"--window", ""}, false},
      {{"--replay", "a.krp", "--scale", "2"}, true, false, false, -1, 2, "a.krp"},
      {{"--replay"}, false},
      {{"--replay", ""}, false},
  };
  for (const Case& c : cases) {
    // The parser gets the program's name first, as main would, so the real arguments start at
    // index 1.
    std::vector<const char*> argv{"kessaria"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    CommandLine options;
    std::string error;
    const bool ok = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, error);
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    EXPECT_EQ(ok, c.ok) << shown;
    // The error text must be empty exactly when the line is accepted, so a refusal without a
    // reason fails too.
    EXPECT_EQ(error.empty(), c.ok) << shown;
    // After a refusal the options are not compared.
    if (!ok || !c.ok) continue;
    EXPECT_EQ(options.help, c.help) << shown;
    EXPECT_EQ(options.version, c.version) << shown;
    EXPECT_EQ(options.fullscreen, c.fullscreen) << shown;
    EXPECT_EQ(options.scale, c.scale) << shown;
    EXPECT_EQ(options.replay, c.replay) << shown;
  }
}

TEST(CommandLine, UsageNamesEveryOption) {
  const std::string usage = CommandLineUsage();
  for (const char* option :
       {"--help", "--version", "--fullscreen", "--window", "--scale N", "--replay FILE"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  // rfind at position 0 matches only a text that begins with the name and a space; what follows is
  // left open.
  EXPECT_EQ(VersionText().rfind("kessaria ", 0), 0u);
}

}  // namespace
