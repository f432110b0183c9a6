// The program's entry point on Windows: a window program without a console, linked with
// -municode, that runs the game's WinMain. <windows.h> stays out of this unit: it declares a
// WinMain of its own with C linkage, which would clash with the game's.
#include "app/win_main.h"

extern "C" int __stdcall wWinMain(void* instance, void* /*previousInstance*/,
                                  wchar_t* /*commandLine*/, int showState) {
  return WinMain(instance, nullptr, nullptr, showState);
}
