// The real SDL window under the offscreen and Xvfb drivers (Linux): window_test's
// RealWindow tests run again in a child process with those drivers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Runs window_test's RealWindow tests under other drivers. The GL
// libraries those drivers load are unloaded before a leak report could name them, so leak
// checking is off in the child; the in-process runs under the dummy driver check ours.
int RunSelf(const std::string& prefix, const std::string& filter) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanOptions = std::string(asan ? asan : "") + ":detect_leaks=0";
  const std::string command = prefix + " ASAN_OPTIONS='" + asanOptions + "' " +
                              KESSARIA_WINDOW_TEST + " --gtest_filter=" + filter;
  return std::system(command.c_str());
}

TEST(Drivers, RealWindowRunsUnderOffscreenVideoAndDiskAudio) {
  const std::string audioFile = testing::TempDir() + "kessaria-disk-audio.raw";
  EXPECT_EQ(
      RunSelf("env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + audioFile,
              "RealWindow.*"),
      0);
  std::remove(audioFile.c_str());
}

TEST(Drivers, RealWindowRunsUnderXvfb) {
  ASSERT_EQ(std::system("command -v Xvfb >/dev/null 2>&1 && command -v xauth >/dev/null 2>&1"), 0)
      << "Xvfb or xauth is missing: tools/setup-deps.sh test installs them";
  EXPECT_EQ(
      RunSelf("'" KESSARIA_SOURCE_DIR "/tools/with-xvfb.sh' -s '-noreset -screen 0 1024x768x24' "
              "env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy",
              "RealWindow.*"),
      0);
}

}  // namespace
