// The warning box through SDL, which picks the desktop's own dialog.
#include <SDL.h>

#include "platform/system/system_warning_box.h"

bool ShowSystemWarningBox(const std::string& text) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "", text.c_str(), nullptr) == 0;
}
