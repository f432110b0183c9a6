// The browser's frame clock: performance.now() in microseconds; waiting means handing control
// back to the browser until its next animation frame (Asyncify keeps the game's loop as it is).
#include <emscripten.h>

#include "platform/time/pacer_clock.h"

namespace {

// Resolves at the browser's next animation frame while the page shows. While it is hidden the
// game stands still, as it does in an inactive window on the desktop: the wait ends only once
// the page shows again, even in a browser that goes on giving a hidden page frames. The pacer
// then starts its schedule anew, so no frame is caught up.
// clang-format off
EM_ASYNC_JS(void, WaitForAnimationFrame, (), {
  while (document.hidden) {
    await new Promise(resolve => document.addEventListener("visibilitychange", resolve,
                                                           { once: true }));
  }
  await new Promise(resolve => requestAnimationFrame(resolve));
});
// clang-format on

}  // namespace

PacerClock SystemPacerClock() {
  return PacerClock{
      [] { return static_cast<uint64_t>(emscripten_get_now() * 1000.0); },
      1000000,
      [](int) { WaitForAnimationFrame(); },
      // The last moment before a deadline is spun out inside the animation frame, so that the
      // picture still goes out with it.
      [] {},
  };
}
