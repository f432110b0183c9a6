// The end of the player's session on Windows: WM_ENDSESSION reaches the platform's hidden
// listening window, marks the game's window closed, and is answered only once the game has been
// through its normal end (ReleaseStopRequests); a session that goes on changes nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/platform_state.h"
#include "platform/stop_signal.h"

namespace {

using namespace std::chrono_literals;

// The listening window of this process, or null.
HWND Listener() {
  for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, L"KessariaSessionEnd", nullptr));) {
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == GetCurrentProcessId()) return w;
  }
  return nullptr;
}

bool WaitUntilClosed() {
  for (int i = 0; i < 200 && !WindowClosed(); ++i) std::this_thread::sleep_for(10ms);
  return WindowClosed();
}

TEST(StopRequests, SessionEndClosesTheWindowAndIsAnsweredAfterTheNormalEnd) {
  ClearWindowClosed();
  CatchStopRequests();
  CatchStopRequests();  // a second start while listening adds no second window
  const HWND listener = Listener();
  ASSERT_NE(listener, nullptr);

  // The system asks first; the game lets the session end. A cancelled end changes nothing.
  EXPECT_EQ(SendMessageW(listener, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
  SendMessageW(listener, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
  EXPECT_FALSE(WindowClosed());

  std::atomic<bool> answered = false;
  std::thread system([&] {
    SendMessageW(listener, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    answered = true;
  });
  ASSERT_TRUE(WaitUntilClosed());
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(answered) << "the system was let go before the game had saved";
  ReleaseStopRequests();  // the game's normal end is done
  system.join();
  EXPECT_TRUE(answered);
  EXPECT_EQ(Listener(), nullptr);
  ReleaseStopRequests();  // a second release is harmless
  ClearWindowClosed();
}

}  // namespace
