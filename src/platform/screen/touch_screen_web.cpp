// A touch screen in the browser: a coarse main pointer, or touch points with no fine pointer.
#include <emscripten.h>

#include "platform/screen/touch_screen.h"

namespace {

EM_JS(int, PageHasTouchScreen, (), {
  var media = window.matchMedia;
  if (media && media("(pointer: coarse)").matches) return 1;
  var fine = media && media("(any-pointer: fine)").matches;
  return navigator.maxTouchPoints > 0 && !fine ? 1 : 0;
});

}  // namespace

bool IsTouchScreen() {
  static const bool touch = PageHasTouchScreen() != 0;
  return touch;
}
