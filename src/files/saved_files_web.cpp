// In the browser a saved file is copied into the IndexedDB-backed folder, which is then written
// back to the browser's storage (the page's storage script mounted it and restored its files
// before the game started); a removed one is removed there too.
#include <emscripten.h>

#include "files/saved_files.h"

namespace {

EM_JS(void, StoreInBrowser, (const char* path),
      { Module["kessariaStorage"].keep(UTF8ToString(path)); });

EM_JS(void, RemoveFromBrowser, (const char* path),
      { Module["kessariaStorage"].forget(UTF8ToString(path)); });

}  // namespace

void KeepSavedFile(const char* path) {
  StoreInBrowser(path);
}

void ForgetSavedFile(const char* path) {
  RemoveFromBrowser(path);
}
