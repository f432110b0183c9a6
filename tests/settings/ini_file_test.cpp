// config.ini: the volumes read at start-up and the file as written back at exit.
#include "settings/ini_file.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "gtest/gtest.h"
#include "settings/volume_settings.h"
#include "support/scene_fixture.h"
#include "support/test_env.h"

namespace {

using scene_test::OtherFiles;
using scene_test::ReadFile;
using scene_test::WriteFile;

// One start and orderly exit: the file before, the volumes read, the file after.
struct ConfigCase {
  const char* name;
  // An empty string would be a different case: a file that exists but holds nothing.
  std::optional<std::string> before;  // nullopt: no config.ini
  // The volumes are compared as read, with no clamping: the table expects 300 and -40 to come
  // through.
  int32_t music;
  int32_t wav;
  // Compared byte for byte, line breaks included. It shows the values as re-written from the
  // parsed numbers, so Music=0x1F, read as 0, ends as Music=0.
  std::string after;
};

// Test output names the case.
void PrintTo(const ConfigCase& c, std::ostream* os) {
  *os << c.name;
}

// A line whose value already matches keeps its spacing, as "  MUSIC = 7" does, while "Wav=  +9  "
// becomes "Wav=  9". A missing key goes after the last non-blank line of its section, ahead of the
// blank line before the next one. 4294967297 is 2^32 + 1 and so wraps to 1.
const ConfigCase kConfigCases[] = {
    {"missing file: the system's line break", std::nullopt, 255, 255,
     SystemLines({"[Volume]", "Music=255", "Wav=255"})},
    {"Wav=0, Music missing from its section", "[Volume]\nWav=0\n", 255, 0,
     "[Volume]\nWav=0\nMusic=255\n"},
    {"Music=10 and Wav=300 in a CRLF file, unchanged", "[Volume]\r\nMusic=10\r\nWav=300\r\n", 10,
     300, "[Volume]\r\nMusic=10\r\nWav=300\r\n"},
    {"other sections, comments, blank lines and names in any case survive",
     "; settings\n[Display]\nScale=2\nWav=9\n\n[volume]\n  MUSIC = 7\n; keep me\n\n[Keys]\nWav=1\n",
     7, 255,
     "; settings\n[Display]\nScale=2\nWav=9\n\n[volume]\n  MUSIC = 7\n; keep me\nWav=255\n\n"
     "[Keys]\nWav=1\n"},
    {"missing section appended in the file's CRLF, after a last line without a break",
     "[Other]\r\nA=1", 255, 255, "[Other]\r\nA=1\r\n[Volume]\r\nMusic=255\r\nWav=255\r\n"},
    {"missing section in an LF file", "[Other]\nA=1\n", 255, 255,
     "[Other]\nA=1\n[Volume]\nMusic=255\nWav=255\n"},
    {"first of two sections of the name counts", "[Volume]\nMusic=1\n[Volume]\nWav=2\n", 1, 255,
     "[Volume]\nMusic=1\nWav=255\n[Volume]\nWav=2\n"},
    {"hexadecimal and trailing text read as leading decimal digits",
     "[Volume]\nMusic=0x1F\nWav=12abc\n", 0, 12, "[Volume]\nMusic=0\nWav=12\n"},
    {"signs and blanks around the value", "[Volume]\nMusic=-40\nWav=  +9  \n", -40, 9,
     "[Volume]\nMusic=-40\nWav=  9\n"},
    {"an empty value is the default, text without digits is 0", "[Volume]\nMusic=\nWav=loud\n", 255,
     0, "[Volume]\nMusic=255\nWav=0\n"},
    {"quotes around the value and 32-bit wrap-around", "[Volume]\nMusic=\"25\"\nWav=4294967297\n",
     25, 1, "[Volume]\nMusic=25\nWav=1\n"},
    {"a byte order mark is kept", "\xEF\xBB\xBF[Volume]\nMusic=3\n", 3, 255,
     "\xEF\xBB\xBF[Volume]\nMusic=3\nWav=255\n"},
};

class ConfigFileTest : public testing::TestWithParam<ConfigCase> {
 protected:
  // googletest builds a new fixture object for each case, so each one gets its own GameDir and no
  // config.ini carries over.
  scene_test::GameDir dir_{false};
};

TEST_P(ConfigFileTest, ReadsAndWritesBack) {
  const ConfigCase& c = GetParam();
  SCOPED_TRACE(c.name);
  if (c.before) WriteFile("config.ini", *c.before);
  // No case expects this value, so a load that leaves its variable unset fails, even where the
  // default 255 is due.
  g_musicVolume = g_wavVolume = -12345;
  LoadMusicVolume();
  LoadWavVolume();
  EXPECT_EQ(g_musicVolume, c.music);
  EXPECT_EQ(g_wavVolume, c.wav);
  // Music is saved before Wav, which fixes the order of the lines where both are added, as in the
  // case without a file.
  SaveMusicVolume();
  SaveWavVolume();
  EXPECT_EQ(ReadFile("config.ini"), c.after);
  EXPECT_EQ(OtherFiles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigFileTest, testing::ValuesIn(kConfigCases),
                         [](const testing::TestParamInfo<ConfigCase>& info) {
                           // Test names may hold only letters, digits and underscores, and the
                           // case names have blanks and punctuation, so the index is used: case0,
                           // case1 and so on.
                           return "case" + std::to_string(info.index);
                         });

TEST(ConfigFile, PathIsTakenFromTheCurrentDirectoryAtEachAccess) {
  scene_test::GameDir dir(false);
  WriteFile("config.ini", "[Volume]\nWav=42\n");
  LoadWavVolume();
  std::filesystem::create_directory("elsewhere");
  std::filesystem::current_path("elsewhere");
  // The 42 loaded from the outer folder is saved here, where no file exists yet. A path remembered
  // from the load would leave this folder empty, so the first check below is the one that tells;
  // the outer file would read Wav=42 either way.
  SaveWavVolume();
  std::filesystem::current_path("..");
  EXPECT_EQ(ReadFile("elsewhere/config.ini"), SystemLines({"[Volume]", "Wav=42"}));
  EXPECT_EQ(ReadFile("config.ini"), "[Volume]\nWav=42\n");
}

}  // namespace
