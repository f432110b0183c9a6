// The real game, started in a folder where one of the files it reads is odd (a FIFO, a link to
// a device, a huge sparse file): it must reach its title within 2 s, stay under 150 MB, end
// with status 0 on SIGTERM within a second, and leave the odd file as it was.
//
// The title is known to be reached when the game closes res/se/change.wav, the last file the
// title reads before its first frame (seen through inotify, with SDL's dummy drivers).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/file_snapshot.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kTitleDeadline = std::chrono::milliseconds(2000);
constexpr auto kStopDeadline = std::chrono::milliseconds(1000);
constexpr long kMaxRssKiB = 150 * 1000;
constexpr off_t kSparseSize = off_t{3} << 30;

struct Case {
  const char* what;
  std::vector<std::string> files;  // the odd files, relative to the run folder
  std::function<void(const fs::path&)> make;
};

void Sparse(const fs::path& path) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).close();
  ASSERT_EQ(truncate(path.c_str(), kSparseSize), 0);
}

std::vector<std::string> Sounds() {
  std::vector<std::string> sounds;
  for (const auto& entry : fs::directory_iterator(fs::path(KESSARIA_SOURCE_DIR) / "res/se")) {
    if (entry.path().extension() == ".wav")
      sounds.push_back("res/se/" + entry.path().filename().string());
  }
  return sounds;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"config.ini: a FIFO", {"config.ini"}, [](const fs::path& p) { mkfifo(p.c_str(), 0644); }},
      {"config.ini: a link to /dev/zero",
       {"config.ini"},
       [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"config.ini: a sparse 3 GB file", {"config.ini"}, Sparse},
      {"title_bg.png: a link to /dev/urandom",
       {"res/img/title_bg.png"},
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_symlink("/dev/urandom", p);
       }},
      {"title_bg.png: a sparse 3 GB file", {"res/img/title_bg.png"}, Sparse},
      {"every sound: a sparse 3 GB file", Sounds(), Sparse},
      {"hisc.sav: a FIFO", {"hisc.sav"}, [](const fs::path& p) { mkfifo(p.c_str(), 0644); }},
      {"hisc.sav: a link to /dev/zero",
       {"hisc.sav"},
       [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
  };
  return cases;
}

// The peak resident memory of a running process, from /proc (VmHWM), in KiB; -1 if unknown.
long PeakRssKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// Waits until the watched folder reports change.wav closed, or the deadline.
bool WaitForTitle(int watch, Clock::time_point deadline) {
  alignas(inotify_event) char buffer[4096];
  while (Clock::now() < deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{watch, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left) + 1) <= 0) continue;
    const ssize_t n = read(watch, buffer, sizeof buffer);
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && std::strcmp(event->name, "change.wav") == 0) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return false;
}

// Waits for the child to end: its wait status, or -1 at the deadline.
int WaitForEnd(pid_t pid, Clock::time_point deadline) {
  int status = 0;
  while (Clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

TEST(OddFilesGameTest, ReachesTheTitleStaysSmallStopsOnSigtermAndLeavesTheFile) {
  const char* game = std::getenv("KESSARIA_GAME_UNDER_TEST");
  if (game == nullptr) game = KESSARIA_GAME;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    const TempFolder dir("kessaria_odd_run_");
    fs::copy(fs::path(KESSARIA_SOURCE_DIR) / "res", dir / "res", fs::copy_options::recursive);
    for (const std::string& file : c.files) c.make(dir / file);
    std::vector<FileSnapshot> before;
    for (const std::string& file : c.files) before.push_back(TakeSnapshot(dir / file));

    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, (dir / "res/se").c_str(), IN_CLOSE_NOWRITE), 0);

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int log = open((dir / "game.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (chdir(dir.path().c_str()) != 0 || log < 0) _exit(126);
      dup2(log, 1);
      dup2(log, 2);
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      execl(game, game, static_cast<char*>(nullptr));
      _exit(127);
    }
    const bool titled = WaitForTitle(watch, start + kTitleDeadline);
    const double titleMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    close(watch);
    // A moment on the title, then the peak so far.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long peakKiB = PeakRssKiB(pid);
    const Clock::time_point stop = Clock::now();
    kill(pid, SIGTERM);
    const int status = WaitForEnd(pid, stop + kStopDeadline);
    const double stopMs = std::chrono::duration<double, std::milli>(Clock::now() - stop).count();
    if (status == -1) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    std::printf("%-40s title %s after %6.0f ms, peak RSS %6ld KiB, SIGTERM: %s after %4.0f ms\n",
                c.what, titled ? "reached" : "NOT reached", titleMs, peakKiB,
                status == -1 ? "still running" : "ended", stopMs);

    EXPECT_TRUE(titled);
    EXPECT_GT(peakKiB, 0);
    EXPECT_LT(peakKiB, kMaxRssKiB);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (size_t i = 0; i < c.files.size(); ++i) {
      EXPECT_TRUE(TakeSnapshot(dir / c.files[i]) == before[i]) << c.files[i];
    }
  }
}

}  // namespace
