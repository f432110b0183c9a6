// The modal warning box, or standard error where there is no display.
#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/scripted.h"
#include "platform/scripted_state.h"
#include "platform/warning_box.h"

namespace {

// Routes a message by the kind of run: scripted mode logs it and returns at once, otherwise a
// system box is tried, and standard error takes the text when the driver is headless or the box
// fails.
bool HeadlessVideoDriver() {
  const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
  // Before SDL's video is up, only the environment can name the driver.
  if (!driver) driver = std::getenv("SDL_VIDEODRIVER");
  return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

}  // namespace

int ShowMessageBox(const char* text) {
  const std::string message = text ? text : "";
  if (IsScriptedMode()) {
    ScriptLogLine("MessageBox " + message);
    return 0;
  }
  if (HeadlessVideoDriver() || !ShowSystemWarningBox(message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
  return 0;
}
