// The program's entry point on Windows: a window program without a console, linked with
// -municode, that runs the game with its command line turned into UTF-8. <windows.h> stays out
// of this unit: it declares a WinMain of its own with C linkage, which would clash with the
// game's.
#include <stdlib.h>  // __argc, __wargv: the command line the C runtime split

#include <filesystem>
#include <string>
#include <vector>

#include "app/start_up.h"

namespace {

std::string Utf8(const wchar_t* wide) {
  try {
    const std::u8string text = std::filesystem::path(wide).u8string();
    return std::string(text.begin(), text.end());
  } catch (const std::exception&) {
    return "?";  // not UTF-16: never a valid option, so the usage is shown
  }
}

}  // namespace

extern "C" int __stdcall wWinMain(void* /*instance*/, void* /*previousInstance*/,
                                  wchar_t* /*commandLine*/, int /*showState*/) {
  std::vector<std::string> args;
  for (int i = 0; __wargv != nullptr && i < __argc; ++i) args.push_back(Utf8(__wargv[i]));
  if (args.empty()) args.push_back("kessaria");
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return RunFromCommandLine(static_cast<int>(argv.size()), argv.data());
}
