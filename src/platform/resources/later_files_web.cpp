// Files that come after the start, on the web: the page's script (later_files.js) fetches them
// in packs; a file of an awaited pack opened before the pack is in waits for it, the browser
// running meanwhile.
#include <emscripten.h>

#include "platform/resources/later_files.h"

namespace {

constexpr int kPollMillis = 20;

// 1 while the awaited pack that holds path is on its way.
EM_JS(int, LaterFilePending, (const char* path), {
  var later = Module["kessariaLater"];
  return later && later.pending(UTF8ToString(path)) ? 1 : 0;
});

// 1 while any pack that holds path is on its way.
EM_JS(int, LaterFileOnItsWay, (const char* path), {
  var later = Module["kessariaLater"];
  return later && later.coming(UTF8ToString(path)) ? 1 : 0;
});

// Tells the page that the game waits for the pack (1) or no longer does (0).
EM_JS(void, LaterFilesAwaited, (int waiting), {
  var later = Module["kessariaLater"];
  if (later) later.awaited(Boolean(waiting));
});

}  // namespace

bool WaitForLaterFile(const char* path) {
  if (!path || LaterFilePending(path) == 0) return false;
  LaterFilesAwaited(1);
  while (LaterFilePending(path) != 0) emscripten_sleep(kPollMillis);
  LaterFilesAwaited(0);
  return true;
}

bool LaterFileComing(const char* path) {
  return path && LaterFileOnItsWay(path) != 0;
}
