// The modal warning box, or standard error where there is no display.
#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/run/run_flags.h"
#include "platform/scripted.h"
#include "platform/scripted/scripted_state.h"
#include "platform/system/system_warning_box.h"

namespace {

bool HeadlessVideoDriver() {
  const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
  if (!driver) driver = std::getenv("SDL_VIDEODRIVER");
  return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

}  // namespace

int ShowMessageBox(const char* text, const char* english) {
  // The script records the game's own words.
  if (IsScriptedMode()) {
    ScriptLogLine(std::string("MessageBox ") + (text ? text : ""));
    return 0;
  }
  std::string message = text ? text : "";
  if (english) message += std::string("\n") + english;
  // A stop request must not wait on a click: the words go where no one needs to answer them.
  if (WindowClosed() || HeadlessVideoDriver() || !ShowSystemWarningBox(message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
  return 0;
}

void ReportProblem(const char* text) {
  const std::string message = text ? text : "";
  if (IsScriptedMode()) {
    ScriptLogLine("MessageBox " + message);
    return;
  }
  std::fprintf(stderr, "kessaria: %s\n", message.c_str());
  if (!WindowClosed() && !HeadlessVideoDriver()) ShowSystemWarningBox(message);
}
