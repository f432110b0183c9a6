// The warning box through SDL, which picks the desktop's own dialog.
#include <SDL.h>

#include "platform/message_box.h"
#include "platform/system/system_warning_box.h"

bool ShowSystemWarningBox(const std::string& text) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "", text.c_str(), nullptr) == 0;
}

// The box is shown in the game's own process here.
int RunWarningBoxProcess(int /*argc*/, const char* const* /*argv*/) {
  return -1;
}
