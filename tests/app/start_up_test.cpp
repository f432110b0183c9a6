// Start-up and shutdown: the order of the platform calls, the screen-mode fallbacks, the exit
// code, and when config.ini is read and written.
#include "app/start_up.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/lifecycle.h"
#include "platform/scripted.h"
#include "scene/input_state.h"
#include "scene/scene.h"
#include "settings/volume_settings.h"
#include "support/scene_fixture.h"
#include "support/test_env.h"

namespace {

using scene_test::ReadFile;

using Lines = std::vector<std::string>;

// Each case's log begins with these lines, the refused start included. PlatformInit comes last
// because its result decides what follows, and that part is in afterInit.
const Lines kBeforeInit = {
    "SetLogOutput 0",     "SetWindowTitle Now loading...",
    "ChangeWindowMode 1", "SetScreenMode 640 480 32 60",
    "UseArchives 1",      "SetWindowIcon 102",
    "PlatformInit",
};
const Lines kBeforeAppMain = {"UseArchives 1", "SetArchiveExtension rsf",
                              "SetWindowTitle Now loading...:AppMain()"};
// Compared with the tail of the log for runs that exit with 0. The frames logged between start-up
// and these calls are not compared.
const Lines kShutdown = {"FreeAllImages 0", "PlatformEnd"};
// Has a comment line and Wav but no Music, so one run shows that a value is read, that foreign
// lines survive, and that the missing key is added.
const std::string kConfig = "; mine\n[Volume]\nWav=7\n";

struct StartupCase {
  const char* name;
  int initResult;
  int width, height, bits;  // what the platform reports after PlatformInit
  // 0 means the mode was accepted and 1 that it was refused. A refused 16-bit mode leads to the
  // 32-bit attempt, and a refusal there ends the program with -1.
  int setMode16Result, setMode32Result;
  Lines afterInit;  // the calls after PlatformInit up to the archive extension or the end
  int exitCode;
};

// Test output names the case.
void PrintTo(const StartupCase& c, std::ostream* os) {
  *os << c.name;
}

// The second row sets both mode results to 1, so a needless fallback at 640x480 would fail and
// show up as exit code -1.
const StartupCase kStartupCases[] = {
    {"640x480 at 32 bits", 0, 640, 480, 32, 0, 0, {"GetScreenMode"}, 0},
    {"640x480 at 16 bits needs no fallback", 0, 640, 480, 16, 1, 1, {"GetScreenMode"}, 0},
    {"platform refuses to start", -1, 640, 480, 32, 0, 0, {"PlatformEnd"}, -1},
    {"other size, 16-bit colour accepted",
     0,
     800,
     600,
     32,
     0,
     1,
     {"GetScreenMode", "SetScreenMode 640 480 16 60"},
     0},
    {"other size, 32-bit colour accepted the second time",
     0,
     640,
     400,
     32,
     1,
     0,
     {"GetScreenMode", "SetScreenMode 640 480 16 60", "ChangeWindowMode 1", "SetDrawTarget -2",
      "SetScreenMode 640 480 32 60"},
     0},
    {"other size, both fallbacks fail",
     0,
     1024,
     480,
     32,
     1,
     1,
     {"GetScreenMode", "SetScreenMode 640 480 16 60", "ChangeWindowMode 1", "SetDrawTarget -2",
      "SetScreenMode 640 480 32 60", "PlatformEnd"},
     -1},
};

class StartupTest : public testing::TestWithParam<StartupCase> {
 protected:
  // WinMain works on process-wide state. Without the reset, the 7 that one case loads into
  // g_wavVolume would break the check for 255 in a later failing case.
  void SetUp() override {
    ResetSceneGlobals();
    ResetInputState();
    g_wavVolume = g_musicVolume = 255;
  }
  void TearDown() override { DisableScriptedMode(); }
  scene_test::GameDir dir_{false};
};

TEST_P(StartupTest, CallsInOrderAndExits) {
  const StartupCase& c = GetParam();
  SCOPED_TRACE(c.name);
  // Binary mode keeps the bare line feeds, so the file can be compared byte for byte later. The
  // temporary stream closes at the end of this statement, so the text is on disk before WinMain
  // runs.
  std::ofstream("config.ini", std::ios::binary) << kConfig;
  ScriptedConfig config;
  config.initResult = c.initResult;
  config.screenWidth = c.width;
  config.screenHeight = c.height;
  config.screenBits = c.bits;
  config.setMode16Result = c.setMode16Result;
  config.setMode32Result = c.setMode32Result;
  config.input = [](int) {  // the window is closed at once: the title ends in its first frame
    ScriptInput input;
    input.closeWindow = true;
    return input;
  };
  EnableScriptedMode(config);

  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), c.exitCode);

  Lines expected = kBeforeInit;
  expected.insert(expected.end(), c.afterInit.begin(), c.afterInit.end());
  const Lines& log = ScriptLog();
  // A failed start must log nothing beyond the expected calls, so here the whole log is compared,
  // not just its two ends.
  if (c.exitCode != 0) {
    EXPECT_EQ(log, expected);
    EXPECT_EQ(ReadFile("config.ini"), kConfig);  // neither read nor written
    EXPECT_EQ(g_wavVolume, 255);
    return;
  }
  expected.insert(expected.end(), kBeforeAppMain.begin(), kBeforeAppMain.end());
  // Guards the iterator arithmetic below, which would leave the vector if the log were shorter.
  // Adding both sizes also keeps the start and the shutdown from overlapping.
  ASSERT_GE(log.size(), expected.size() + kShutdown.size());
  EXPECT_EQ(Lines(log.begin(), log.begin() + expected.size()), expected);
  EXPECT_EQ(Lines(log.end() - kShutdown.size(), log.end()), kShutdown);
  EXPECT_EQ(g_wavVolume, 7);
  EXPECT_EQ(ReadFile("config.ini"), kConfig + "Music=255\n");
  EXPECT_FALSE(std::filesystem::exists("hisc.sav"));  // a first play that ends at once
}

INSTANTIATE_TEST_SUITE_P(Modes, StartupTest, testing::ValuesIn(kStartupCases));

// No config.ini exists before this run, so both keys are new and come out as Music, then Wav. In
// the test above Wav comes first because it was already in the file.
TEST(Startup, FirstRunWritesMusicThenWav) {
  scene_test::GameDir dir(false);
  ScriptedConfig config;
  config.onFlip = [](int) { return false; };
  EnableScriptedMode(config);
  ASSERT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
  DisableScriptedMode();
  // A new config.ini gets the system's line break (CRLF on Windows).
  EXPECT_EQ(ReadFile("config.ini"), SystemLines({"[Volume]", "Music=255", "Wav=255"}));
}

}  // namespace
