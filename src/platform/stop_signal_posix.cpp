// SIGTERM on POSIX systems: the handler only sets the closed flag, which is async-signal-safe.
#include <signal.h>

#include "platform/platform_state.h"
#include "platform/stop_signal.h"

namespace {

void OnStopSignal(int) {
  MarkWindowClosed();
}

}  // namespace

void CatchStopRequests() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
}

void ReleaseStopRequests() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
}
