// Screenshots: names, never replacing a file, and a picture written from the scripted platform.
#include "platform/screen/screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/draw.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/scripted.h"
#include "support/png_files.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ScreenshotTest : public testing::Test {
 protected:
  WorkFolder dir_{"kessaria"};
};

TEST(ScreenshotName, DateTimeAndMilliseconds) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 8;
  t.tm_sec = 9;
  EXPECT_EQ(ScreenshotName(t, 42), "kessaria-20260105-070809-042.png");
}

TEST_F(ScreenshotTest, ATakenNameIsNeverReplaced) {
  const std::vector<uint32_t> pixels(4 * 3, 0xFF112233u);
  fs::create_directory("shots");
  std::ofstream("shots/a.png") << "mine";
  std::ofstream("shots/a-1.png") << "mine too";
  EXPECT_EQ(WriteNewPng("shots", "a.png", pixels.data(), 4, 3),
            (fs::path("shots") / "a-2.png").string());
  EXPECT_EQ(ReadBytes("shots/a.png"), "mine");
  EXPECT_EQ(ReadBytes("shots/a-1.png"), "mine too");
  const DecodedPng png = test_support::ReadPngFile("shots/a-2.png");
  EXPECT_EQ(png.width, 4);
  EXPECT_EQ(png.height, 3);
  // A folder that cannot hold files: nothing is written, and the failure is reported.
  std::ofstream("not-a-folder") << "x";
  EXPECT_EQ(WriteNewPng("not-a-folder", "b.png", pixels.data(), 4, 3), "");
}

TEST_F(ScreenshotTest, WrittenFromTheScriptedPlatform) {
  ScriptedConfig config;
  EnableScriptedMode(config);
  ASSERT_EQ(PlatformInit(), 0);
  FillBox(0, 0, 640, 480, MakeColor(1, 2, 3));
  FillBox(600, 400, 640, 480, MakeColor(200, 100, 50));
  FlipScreen();
  RequestScreenshot();
  FillBox(0, 0, 640, 480, MakeColor(0, 0, 0));  // drawing goes on while the worker encodes
  FlipScreen();
  PlatformEnd();  // waits for the worker
  DisableScriptedMode();
  // The end has told the result: nothing is left for a later start to show.
  EXPECT_EQ(TakeScreenshotResults().saved, 0);
  const std::vector<fs::path> files = test_support::FilesIn("screenshots");
  ASSERT_EQ(files.size(), 1u);
  const DecodedPng png = test_support::ReadPngFile(files[0]);
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 480);
  EXPECT_EQ(png.pixels[0], 0xFF010203u);
  EXPECT_EQ(png.pixels[479 * 640 + 639], 0xFFC86432u);
}

// A screenshots folder that takes no file (read-only, for root too, or a file in its place):
// nothing is written, and the player is told why on standard error, also when the game ends
// at once.
TEST_F(ScreenshotTest, ARefusedFolderIsReportedOnStandardError) {
  struct Case {
    const char* name;
    void (*make)();
    const char* why;
    bool needsPermissions;
  };
  const Case cases[] = {
      {"a read-only folder",
       [] {
         fs::create_directory("screenshots");
         fs::permissions("screenshots", fs::perms::owner_read | fs::perms::owner_exec);
       },
       "read-only", true},
      {"a file in the folder's place", [] { std::ofstream("screenshots") << "mine"; }, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsPermissions && !kFolderPermissions) continue;
    c.make();
    EnableScriptedMode(ScriptedConfig{});
    ASSERT_EQ(PlatformInit(), 0);
    FlipScreen();
    RequestScreenshot();
    testing::internal::CaptureStderr();
    PlatformEnd();  // the game may end before its next frame reports the picture
    const std::string said = testing::internal::GetCapturedStderr();
    DisableScriptedMode();
    EXPECT_EQ(said.rfind("kessaria: screenshot not saved: ", 0), 0u) << said;
    EXPECT_NE(said.find("screenshots"), std::string::npos) << said;
    EXPECT_NE(said.find(c.why), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    if (fs::is_directory("screenshots")) {
      EXPECT_TRUE(fs::is_empty("screenshots"));
    }
    fs::permissions("screenshots", fs::perms::owner_all);
    fs::remove_all("screenshots");
  }
}

// The back buffer is the presented frame only until the next frame draws on it: a request that
// comes while a frame is half drawn takes that frame, whole, once it is presented.
TEST_F(ScreenshotTest, AskedForWhileAFrameIsDrawnTakesThatFrameOncePresented) {
  EnableScriptedMode(ScriptedConfig{});
  ASSERT_EQ(PlatformInit(), 0);
  FillBox(0, 0, 640, 480, MakeColor(1, 2, 3));
  FlipScreen();
  FillBox(0, 0, 640, 240, MakeColor(9, 9, 9));  // the next frame, half drawn
  RequestScreenshot();
  FillBox(0, 240, 640, 480, MakeColor(7, 7, 7));
  FlipScreen();
  FillBox(0, 0, 640, 480, MakeColor(0, 0, 0));
  FlipScreen();
  PlatformEnd();
  DisableScriptedMode();
  const std::vector<fs::path> files = test_support::FilesIn("screenshots");
  ASSERT_EQ(files.size(), 1u);
  const DecodedPng png = test_support::ReadPngFile(files[0]);
  ASSERT_EQ(png.pixels.size(), 640u * 480u);
  EXPECT_EQ(png.pixels[0], 0xFF090909u);
  EXPECT_EQ(png.pixels[479 * 640 + 639], 0xFF070707u);
}

}  // namespace
