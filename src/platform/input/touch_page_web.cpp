// The page around the game: it shows its pause and back buttons while a game is on (a class on
// its body), and its buttons give the game their keys through kessaria_page_key and switch the
// scaling through kessaria_page_scaling.
#include <emscripten.h>

#include "platform/input/platform_keys.h"
#include "platform/input/touch_events.h"
#include "platform/input/touch_page.h"
#include "platform/input_devices.h"

namespace {

EM_JS(void, MarkGameOn, (int inGame), {
  if (!document.body) return;
  if (inGame) {
    document.body.classList.add("kessaria-in-game");
  } else {
    document.body.classList.remove("kessaria-in-game");
  }
});

// The keys the page's buttons stand for: the three positions, pause and back to the title.
bool PageKey(int code) {
  return code == KEY_Z || code == KEY_X || code == KEY_C || code == KEY_P || code == KEY_F12;
}

}  // namespace

void ShowGameButtons(bool inGame) {
  MarkGameOn(inGame ? 1 : 0);
}

extern "C" {

// A page button went down (1) or up (0): it holds its key as a finger would, from the next
// pump on. Codes other than the buttons' are ignored.
EMSCRIPTEN_KEEPALIVE void kessaria_page_key(int code, int down) {
  if (PageKey(code)) QueuePageKey(code, down != 0);
}

// The page's scaling button: switches between sharp and fit as F10 does.
EMSCRIPTEN_KEEPALIVE void kessaria_page_scaling() {
  SwitchScalingMode();
}

}  // extern "C"
