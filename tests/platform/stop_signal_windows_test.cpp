// The end of the player's session on Windows: WM_ENDSESSION reaches the platform's hidden
// listening window, marks the game's window closed, and is answered only once the game has been
// through its normal end (ReleaseStopRequests); a session that goes on changes nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/run/run_flags.h"
#include "platform/system/stop_signal.h"
#include "platform/system/system_warning_box.h"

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

// True while the thread shows a dialog box (a warning box).
bool ShowsABox(DWORD thread) {
  bool found = false;
  EnumThreadWindows(
      thread,
      [](HWND w, LPARAM p) -> BOOL {
        wchar_t name[16] = {};
        if (GetClassNameW(w, name, 16) > 0 && lstrcmpW(name, L"#32770") == 0) {
          *reinterpret_cast<bool*>(p) = true;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

TEST(StopRequests, SessionEndClosesAWarningBoxTheGameWaitsOn) {
  ClearWindowClosed();
  CatchStopRequests();
  const HWND listener = Listener();
  ASSERT_NE(listener, nullptr);
  const DWORD game = GetCurrentThreadId();
  std::thread system([&] {
    for (int i = 0; i < 1000 && !ShowsABox(game); ++i) std::this_thread::sleep_for(10ms);
    SendMessageW(listener, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  });
  const auto start = std::chrono::steady_clock::now();
  // Closed by the session's end, not by a click: the game says so on standard error.
  EXPECT_FALSE(ShowSystemWarningBox("hisc.sav"));
  EXPECT_TRUE(WindowClosed());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 12s);
  ReleaseStopRequests();
  system.join();
  ClearWindowClosed();
}

}  // namespace
