// Outside the browser the game is played with keys and pads: never a touch screen.
#include "platform/screen/touch_screen.h"

bool IsTouchScreen() {
  return false;
}
