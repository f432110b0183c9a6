// config.ini's Video and Keys sections: reading, damaged values, writing back, and key names.
#include "settings/player_settings.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/input_devices.h"
#include "platform/key_bindings.h"
#include "support/scene_fixture.h"
#include "support/test_env.h"

namespace {

using scene_test::ReadFile;

// Binary mode keeps the line breaks exactly as given. The stream is a temporary, so the file is
// closed and complete when the function returns, and a second call replaces the earlier text.
void WriteConfig(const std::string& text) {
  std::ofstream("config.ini", std::ios::binary) << text;
}

struct VideoCase {
  const char* name;
  std::optional<std::string> file;  // nullopt: no config.ini
  VideoSettings expected;
};

// googletest prints parameters through this overload, so a failing case is named by its text and
// not by its index alone.
void PrintTo(const VideoCase& c, std::ostream* os) {
  *os << c.name;
}

// Builds expected settings and settings to save. A size of 0 by 0 is what a load gives when the
// file has no usable size; x and y count only when placed is true.
VideoSettings Make(int w, int h, bool placed, int x, int y, ScalingMode mode, bool full) {
  VideoSettings v;
  v.width = w;
  v.height = h;
  v.placed = placed;
  v.x = x;
  v.y = y;
  v.scaling = mode;
  v.fullscreen = full;
  return v;
}

constexpr ScalingMode kSharp = ScalingMode::kSharp;
constexpr ScalingMode kFit = ScalingMode::kFit;

// Width and Height stand or fall together, as do X and Y: Width=12abc also discards the good
// Height=600. Numbers are read more strictly here than in the Volume section, where 12abc counts
// as 12. A negative X is valid.
const VideoCase kVideoCases[] = {
    {"no file", std::nullopt, Make(0, 0, false, 0, 0, kSharp, false)},
    {"no section", "[Volume]\nWav=1\n", Make(0, 0, false, 0, 0, kSharp, false)},
    {"every key", "[Video]\nWidth=1000\nHeight=750\nX=-20\nY=40\nScaling=fit\nFullscreen=1\n",
     Make(1000, 750, true, -20, 40, kFit, true)},
    {"names and values in any case, blanks around",
     "[video]\n width = 800 \nHEIGHT=600\nscaling = FIT\n",
     Make(800, 600, false, 0, 0, kFit, false)},
    {"damaged size: both default", "[Video]\nWidth=12abc\nHeight=600\n",
     Make(0, 0, false, 0, 0, kSharp, false)},
    {"size too small or too large", "[Video]\nWidth=100\nHeight=20000\n",
     Make(0, 0, false, 0, 0, kSharp, false)},
    {"place needs both X and Y", "[Video]\nX=10\nY=\n", Make(0, 0, false, 0, 0, kSharp, false)},
    {"damaged place, hexadecimal", "[Video]\nX=0x10\nY=5\n",
     Make(0, 0, false, 0, 0, kSharp, false)},
    {"unknown scaling and fullscreen words", "[Video]\nScaling=blurry\nFullscreen=yes\n",
     Make(0, 0, false, 0, 0, kSharp, false)},
    {"Fullscreen=0", "[Video]\nFullscreen=0\nScaling=sharp\n",
     Make(0, 0, false, 0, 0, kSharp, false)},
};

class VideoSectionTest : public testing::TestWithParam<VideoCase> {
 protected:
  scene_test::GameDir dir_{false};
};

TEST_P(VideoSectionTest, Reads) {
  const VideoCase& c = GetParam();
  if (c.file) WriteConfig(*c.file);
  const VideoSettings v = LoadVideoSettings();
  const VideoSettings& e = c.expected;
  EXPECT_EQ(v.width, e.width);
  EXPECT_EQ(v.height, e.height);
  EXPECT_EQ(v.placed, e.placed);
  // Without a place, what the load leaves in x and y is not checked.
  if (e.placed) {
    EXPECT_EQ(v.x, e.x);
    EXPECT_EQ(v.y, e.y);
  }
  EXPECT_EQ(v.scaling, e.scaling);
  EXPECT_EQ(v.fullscreen, e.fullscreen);
}

INSTANTIATE_TEST_SUITE_P(Files, VideoSectionTest, testing::ValuesIn(kVideoCases));

TEST(VideoSection, WritesBackKeepingEveryOtherLine) {
  scene_test::GameDir dir(false);
  // Width and Scaling are present and must be rewritten where they stand; Height, X, Y and
  // Fullscreen are missing and must be added after Extra, before the blank line. The "; typed"
  // after the width is part of the value and goes with it. Added lines take the file's CRLF.
  const std::string before =
      "; mine\r\n[Volume]\r\nWav=300\r\n\r\n[Video]\r\nWidth=abc ; typed\r\nScaling=fit\r\n"
      "Extra=keep\r\n\r\n[Keys]\r\nQuit=Q\r\n";
  WriteConfig(before);
  // The two flags mark the size and the full screen state as coming from the command line. Both
  // are false here, so every setting is written.
  SaveVideoSettings(Make(1280, 960, true, 5, -6, kSharp, true), false, false);
  EXPECT_EQ(ReadFile("config.ini"),
            "; mine\r\n[Volume]\r\nWav=300\r\n\r\n[Video]\r\nWidth=1280\r\nScaling=sharp\r\n"
            "Extra=keep\r\nHeight=960\r\nX=5\r\nY=-6\r\nFullscreen=1\r\n\r\n[Keys]\r\nQuit=Q\r\n");
  const VideoSettings read = LoadVideoSettings();
  EXPECT_EQ(read.width, 1280);
  EXPECT_EQ(read.height, 960);
  EXPECT_EQ(read.x, 5);
  EXPECT_EQ(read.y, -6);
  EXPECT_TRUE(read.fullscreen);
}

TEST(VideoSection, CommandLineSettingsAreNotWritten) {
  scene_test::GameDir dir(false);
  WriteConfig("[Video]\nWidth=800\nHeight=600\nFullscreen=0\n");
  // --scale 3 --fullscreen: the size and full screen of this run stay out of the file.
  SaveVideoSettings(Make(1920, 1440, false, 0, 0, kFit, true), true, true);
  // The 1920 by 1440 size and the full screen state are left out, so the old lines stay. Scaling
  // has no such flag and is added. No X or Y appears because the settings are not placed.
  EXPECT_EQ(ReadFile("config.ini"), "[Video]\nWidth=800\nHeight=600\nFullscreen=0\nScaling=fit\n");
  // A first run without a file: the section is made.
  std::filesystem::remove("config.ini");
  SaveVideoSettings(Make(1280, 960, true, 320, 60, kSharp, false), false, false);
  // A new file gets the system's line breaks.
  EXPECT_EQ(ReadFile("config.ini"), SystemLines({"[Video]", "Width=1280", "Height=960", "X=320",
                                                 "Y=60", "Scaling=sharp", "Fullscreen=0"}));
}

// Returns the single code bound to a key, 0 for none, or minus the count when there are several. A
// key bound to two inputs gives -2, so it cannot pass as either of them.
int CodeOf(SDL_Scancode scancode, SDL_Keycode keycode) {
  int out[kMaxBoundCodes];
  const int n = BoundKeyCodes(scancode, keycode, out);
  return n == 1 ? out[0] : n == 0 ? 0 : -n;
}

TEST(KeysSection, BindsInputsAndReportsEachUnknownName) {
  scene_test::GameDir dir(false);
  // Covers a list of two good names, an input name in lower case with blanks, a value with only an
  // unknown name, a list mixing an unknown and a good name, and an empty value.
  WriteConfig("[Keys]\nQuit=Q,Escape\nposition1 = A\nPause=Blorp\nStart=Nope,Space\nTitle=\n");
  testing::internal::CaptureStderr();
  LoadKeyBindings();
  const std::string errors = testing::internal::GetCapturedStderr();
  // Start is reported before Pause although the file has them the other way round: the messages do
  // not follow the order of the lines.
  EXPECT_EQ(errors,
            "config.ini: [Keys] Start: unknown key name \"Nope\" ignored\n"
            "config.ini: [Keys] Pause: unknown key name \"Blorp\" ignored\n");
  EXPECT_EQ(CodeOf(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), KEY_ESCAPE);
  // With no scancode given, the match can come only from the keycode.
  EXPECT_EQ(CodeOf(SDL_SCANCODE_UNKNOWN, SDLK_q), KEY_ESCAPE);
  EXPECT_EQ(CodeOf(SDL_SCANCODE_UNKNOWN, SDLK_a), KEY_Z);
  EXPECT_EQ(CodeOf(SDL_SCANCODE_Z, SDLK_z), 0);      // Position1 rebound
  EXPECT_EQ(CodeOf(SDL_SCANCODE_P, SDLK_p), KEY_P);  // only unknown names: default kept
  EXPECT_EQ(CodeOf(SDL_SCANCODE_UNKNOWN, SDLK_SPACE), KEY_RETURN);
  EXPECT_EQ(CodeOf(SDL_SCANCODE_F12, SDLK_F12), KEY_F12);  // an empty value: default kept
  // A file without the section: every default back.
  WriteConfig("[Volume]\nWav=1\n");
  // Loading again starts from the defaults and does not add to the last result: Z works again and
  // Q is no longer bound.
  LoadKeyBindings();
  EXPECT_EQ(CodeOf(SDL_SCANCODE_Z, SDLK_z), KEY_Z);
  EXPECT_EQ(CodeOf(SDL_SCANCODE_UNKNOWN, SDLK_q), 0);
}

TEST(KeysSection, HostileNamesArePrintedEscapedAndCounted) {
  scene_test::GameDir dir(false);
  // A title-changing escape sequence, a screen-clearing one, bytes that are no UTF-8, a C1
  // control, a plain accented name, then 33 more unknown names: ten lines are printed.
  std::string quit =
      "\x1B]0;owned\x07,\x1B[2J,\xFF\xFE,\xC2\x9B"
      "31m,caf\xC3\xA9";
  // With the five names above this makes 38 unknown names. Ten are printed and 28 only counted.
  for (int i = 0; i < 33; ++i) quit += ",nope" + std::to_string(i);
  WriteConfig("[Keys]\nQuit=" + quit + "\n");
  testing::internal::CaptureStderr();
  LoadKeyBindings();
  const std::string errors = testing::internal::GetCapturedStderr();
  std::vector<std::string> lines;
  // Splits the text at line breaks. Anything after the last break would be dropped, so each
  // message has to end with one.
  for (size_t at = 0, end; (end = errors.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(errors.substr(at, end - at));
  }
  const std::string head = "config.ini: [Keys] Quit: unknown key name ";
  // Control characters and bytes that are not UTF-8 are shown as \x and two digits. C2 9B is
  // well-formed UTF-8 but encodes a control character, so it is escaped as well, while the
  // accented name is printed unchanged.
  const std::vector<std::string> first = {
      head + "\"\\x1B]0;owned\\x07\" ignored", head + "\"\\x1B[2J\" ignored",
      head + "\"\\xFF\\xFE\" ignored",         head + "\"\\xC2\\x9B31m\" ignored",
      head + "\"caf\xC3\xA9\" ignored",        head + "\"nope0\" ignored"};
  // Ten names and the closing count. This must stop the test on failure, because the lines below
  // index into the vector.
  ASSERT_EQ(lines.size(), 11u) << errors;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6), first);
  // The tenth printed name: five from the literal, then nope0 to nope4.
  EXPECT_EQ(lines[9], head + "\"nope4\" ignored");
  EXPECT_EQ(lines[10], "config.ini: [Keys] 28 more unknown key names left out");
  EXPECT_EQ(errors.find('\x1B'), std::string::npos);
}

TEST(KeysSection, AKeyTheWindowKeepsIsRefusedAndTheDefaultStays) {
  struct Case {
    const char* value;
    SDL_Keycode bound;  // a key that now quits, or 0
  };
  // In the last case only F5 is refused; Q from the same list is still bound and takes the place
  // of the default.
  const Case cases[] = {{"F11", 0}, {"PrintScreen", 0}, {"F5,Q", SDLK_q}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Made inside the loop, so each case starts with its own folder.
    scene_test::GameDir dir(false);
    WriteConfig(std::string("[Keys]\nQuit=") + c.value + "\n");
    testing::internal::CaptureStderr();
    LoadKeyBindings();
    const std::string errors = testing::internal::GetCapturedStderr();
    // Each case holds exactly one refused key, so exactly one line is due.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("belongs to the window"), std::string::npos) << errors;
    // All three keys are tried in each case, including those the case does not name, since none of
    // them may reach the game.
    for (const SDL_Keycode key : {SDLK_F5, SDLK_F11, SDLK_PRINTSCREEN}) {
      EXPECT_EQ(CodeOf(SDL_SCANCODE_UNKNOWN, key), 0) << SDL_GetKeyName(key);  // bound to nothing
    }
    if (c.bound == 0) {
      EXPECT_EQ(CodeOf(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), KEY_ESCAPE);  // the default kept
    } else {
      EXPECT_EQ(CodeOf(SDL_SCANCODE_UNKNOWN, c.bound), KEY_ESCAPE);
    }
  }
}

}  // namespace
