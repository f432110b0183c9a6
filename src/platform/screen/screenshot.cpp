// Screenshots: a copy of the presented picture per request, a worker thread that encodes them.
#include "platform/screen/screenshot.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "drawing/backbuffer.h"
#include "drawing/png_encode.h"
#include "files/file_system.h"

namespace {

constexpr int kMaxNameTries = 1000;

struct Job {
  std::string folder;
  std::string name;
  std::vector<uint32_t> pixels;
};

// The worker and what it shares with the frame loop, all under the one mutex.
struct Worker {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> jobs;
  ScreenshotResults results;
  bool stopping = false;
  std::thread thread;
  bool waiting = false;  // asked for while a frame was being drawn (the frame loop's only)

  // A program that ends without PlatformEnd still finishes its pictures.
  ~Worker() {
    if (!thread.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    wake.notify_one();
    thread.join();
  }
};

Worker& TheWorker() {
  static Worker worker;
  return worker;
}

// Makes the folder if it is missing; false, with the reason, if it cannot hold new files. A
// folder without any write permission bit counts as read-only, for root as well.
bool PrepareFolder(const std::string& folder, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    error = folder + ": " + ec.message();
    return false;
  }
  const fs::perms perms = fs::status(folder, ec).permissions();
  constexpr fs::perms kWrite =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  if (ec || (perms & kWrite) == fs::perms::none) {
    error = folder + ": the folder is read-only";
    return false;
  }
  return true;
}

void RunWorker() {
  Worker& w = TheWorker();
  std::unique_lock<std::mutex> lock(w.mutex);
  for (;;) {
    w.wake.wait(lock, [&] { return w.stopping || !w.jobs.empty(); });
    if (w.jobs.empty()) return;  // stopping, and nothing left to write
    Job job = std::move(w.jobs.front());
    w.jobs.pop_front();
    lock.unlock();
    std::string error;
    const bool ok = PrepareFolder(job.folder, error) &&
                    !WriteNewPng(job.folder, job.name, job.pixels.data(), kBackBufferWidth,
                                 kBackBufferHeight, &error)
                         .empty();
    lock.lock();
    (ok ? w.results.saved : w.results.failed) += 1;
    if (!ok) w.results.error = error;
  }
}

std::string NowName() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const int millis = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  return ScreenshotName(local, millis);
}

std::string ScreenshotFolder() {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::current_path(ec);
  return ec ? std::string("screenshots") : (folder / "screenshots").string();
}

}  // namespace

std::string ScreenshotName(const std::tm& local, int millis) {
  char name[64];
  std::snprintf(name, sizeof name, "kessaria-%04d%02d%02d-%02d%02d%02d-%03d.png",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, millis);
  return name;
}

std::string WriteNewPng(const std::string& folder, const std::string& name, const uint32_t* pixels,
                        int width, int height, std::string* error) {
  const auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return std::string();
  };
  const std::string stem = name.size() > 4 ? name.substr(0, name.size() - 4) : name;
  for (int n = 0; n < kMaxNameTries; ++n) {
    const std::string file = n == 0 ? name : stem + "-" + std::to_string(n) + ".png";
    std::string path = (std::filesystem::path(folder) / file).string();
    errno = 0;
    std::FILE* out = CreateNewFile(path.c_str());
    if (!out) {
      const int cause = errno;
      std::error_code ec;
      if (std::filesystem::exists(path, ec)) continue;  // taken: try the next name
      return fail(path + ": " + (cause != 0 ? std::strerror(cause) : "cannot be created"));
    }
    const bool written = WriteRgbPngToStream(out, pixels, width, height);
    const bool closed = std::fclose(out) == 0;
    if (written && closed) return path;
    std::remove(path.c_str());  // no half-written picture is left behind
    return fail(path + ": writing failed (is the disk full?)");
  }
  return fail(folder + ": every name for this moment is taken");
}

void RequestScreenshot() {
  // The back buffer is the presented frame until the next frame draws on it; a request that
  // comes later waits for that frame to be presented.
  if (!PresentedFrameIntact()) {
    TheWorker().waiting = true;
    return;
  }
  Job job{ScreenshotFolder(), NowName(), {}};
  const uint32_t* pixels = PresentedBuffer();
  job.pixels.assign(pixels, pixels + kBackBufferWidth * kBackBufferHeight);
  Worker& w = TheWorker();
  w.waiting = false;
  std::lock_guard<std::mutex> lock(w.mutex);
  if (!w.thread.joinable()) {
    w.stopping = false;
    w.thread = std::thread(RunWorker);
  }
  w.jobs.push_back(std::move(job));
  w.wake.notify_one();
}

void TakeWaitingScreenshot() {
  if (TheWorker().waiting) RequestScreenshot();
}

ScreenshotResults TakeScreenshotResults() {
  Worker& w = TheWorker();
  std::lock_guard<std::mutex> lock(w.mutex);
  ScreenshotResults results = std::move(w.results);
  w.results = ScreenshotResults{};
  return results;
}

void FinishScreenshots() {
  Worker& w = TheWorker();
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    if (!w.thread.joinable()) return;
    w.stopping = true;
    w.wake.notify_one();
  }
  w.thread.join();
  std::lock_guard<std::mutex> lock(w.mutex);
  w.stopping = false;
}
