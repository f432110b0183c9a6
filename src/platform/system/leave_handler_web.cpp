// In the browser a page can be closed at any moment: the handler runs whenever the page is hidden
// or left (switching tabs included), while the game's loop waits for its next frame.
#include <emscripten.h>

#include "platform/leave_handler.h"

namespace {

void (*g_handler)() = nullptr;

// clang-format off
EM_JS(void, ListenForLeaving, (), {
  var leaving = function() {
    if (ABORT || (typeof runtimeExited !== "undefined" && runtimeExited)) return;
    Module["_kessaria_leaving"]();
  };
  document.addEventListener("visibilitychange", function() {
    if (document.visibilityState === "hidden") leaving();
  });
  window.addEventListener("pagehide", leaving);
});
// clang-format on

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void kessaria_leaving() {
  if (g_handler) g_handler();
}

void SetLeaveHandler(void (*handler)()) {
  static bool listening = false;
  if (!listening) {
    listening = true;
    ListenForLeaving();
  }
  g_handler = handler;
}
