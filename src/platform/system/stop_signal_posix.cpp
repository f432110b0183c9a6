// POSIX stop requests: SIGTERM (the system or a kill), SIGINT (Ctrl+C) and SIGHUP (the terminal
// closed). The handler only sets the closed flag, which is async-signal-safe.
#include <signal.h>

#include "platform/run/run_flags.h"
#include "platform/system/stop_signal.h"

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnStopSignal(int) {
  MarkWindowClosed();
}

}  // namespace

void CatchStopRequests() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

void ReleaseStopRequests() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (const int signal : kStopSignals) sigaction(signal, &action, nullptr);
}
