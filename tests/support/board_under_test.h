// The kessaria-board a test attacks: which program (the built one, or another named by the
// environment), an end that never hangs the test, and the memory it holds.
#pragma once
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "support/board_process.h"

namespace test_support {

// KESSARIA_BOARD_UNDER_TEST when set (an older build, to see that the tests catch its faults),
// else fallback (the program built with the tests).
inline std::string BoardProgramUnderTest(const char* fallback) {
  const char* chosen = std::getenv("KESSARIA_BOARD_UNDER_TEST");
  return chosen && *chosen ? chosen : fallback;
}

// Sends sig and waits up to limit for the server to end; its status as waitpid gives it, or
// nullopt when it was still running and has been killed.
inline std::optional<int> StopWithin(BoardProcess& board, int sig,
                                     std::chrono::milliseconds limit) {
  const pid_t pid = board.Pid();
  if (pid <= 0) return std::nullopt;
  board.Signal(sig);
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    siginfo_t info{};
    // WNOWAIT leaves the ended process for BoardProcess to collect.
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      return board.Stop(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  board.Stop(SIGKILL);
  return std::nullopt;
}

// A field of /proc/PID/status in KiB (VmRSS: resident now; VmHWM: the peak); -1 when unknown.
inline long ProcessMemoryKiB(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = -1;
  while (status >> key) {
    if (key == field + ":") {
      status >> value;
      return value;
    }
    status.ignore(4096, '\n');
  }
  return -1;
}

// Sets the process's peak (VmHWM) back to what it holds now; false when the system cannot.
inline bool ResetPeakMemory(pid_t pid) {
  std::ofstream clear("/proc/" + std::to_string(pid) + "/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

}  // namespace test_support
