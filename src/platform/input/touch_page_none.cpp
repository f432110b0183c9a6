// No page around the game: nothing to tell.
#include "platform/input/touch_page.h"

void ShowGameButtons(bool /*inGame*/) {}
