// Windows: the end of the player's session (log off, shut down, restart) is the system's request
// to stop a window program; closing the window (Alt+F4, taskkill) already arrives through SDL.
// A hidden top-level window on a thread of its own receives WM_ENDSESSION, marks the game's
// window closed and waits (at most a few seconds, which the system allows) until the game has
// ended through its normal end, so config.ini and hisc.sav are written before the process goes.
// A warning box the game is waiting on is closed first, so the game does not wait for a click.
#include <windows.h>

#include "platform/run/run_flags.h"
#include "platform/system/stop_signal.h"

namespace {

constexpr wchar_t kClassName[] = L"KessariaSessionEnd";
// Longer than the game needs to leave its loop and save; shorter than the system's patience.
constexpr DWORD kEndWaitMs = 4000;

HANDLE g_thread = nullptr;
HANDLE g_ended = nullptr;  // set once the game has been through its normal end
HANDLE g_ready = nullptr;  // set once the listening window exists (or could not be made)
HWND g_window = nullptr;
DWORD g_gameThread = 0;  // the thread that shows the game's warning boxes

// Closes a dialog box (a warning box) of the game's thread, as its OK button would.
BOOL CALLBACK CloseDialog(HWND window, LPARAM) {
  wchar_t name[16] = {};
  if (GetClassNameW(window, name, 16) > 0 && lstrcmpW(name, L"#32770") == 0) {
    PostMessageW(window, WM_CLOSE, 0, 0);
  }
  return TRUE;
}

LRESULT CALLBACK OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wParam) {
        MarkWindowClosed();
        EnumThreadWindows(g_gameThread, CloseDialog, 0);
        WaitForSingleObject(g_ended, kEndWaitMs);
      }
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

DWORD WINAPI Listen(LPVOID) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = OnMessage;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kClassName;
  RegisterClassW(&windowClass);  // fails harmlessly when registered by an earlier start
  // A top-level window that is never shown: message-only windows get no session messages.
  g_window = CreateWindowExW(0, kClassName, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                             instance, nullptr);
  SetEvent(g_ready);
  if (g_window == nullptr) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

}  // namespace

void CatchStopRequests() {
  if (g_thread != nullptr) return;
  g_gameThread = GetCurrentThreadId();
  g_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (g_ended == nullptr || g_ready == nullptr) {
    ReleaseStopRequests();
    return;
  }
  g_thread = CreateThread(nullptr, 0, Listen, nullptr, 0, nullptr);
  if (g_thread == nullptr) {
    ReleaseStopRequests();  // no listener: the events go
    return;
  }
  WaitForSingleObject(g_ready, INFINITE);
}

void ReleaseStopRequests() {
  if (g_thread != nullptr) {
    SetEvent(g_ended);  // a session end waiting for the game goes on now
    if (g_window != nullptr) PostMessageW(g_window, WM_CLOSE, 0, 0);
    WaitForSingleObject(g_thread, INFINITE);
    CloseHandle(g_thread);
  }
  if (g_ended != nullptr) CloseHandle(g_ended);
  if (g_ready != nullptr) CloseHandle(g_ready);
  g_thread = g_ended = g_ready = nullptr;
  g_window = nullptr;
}
