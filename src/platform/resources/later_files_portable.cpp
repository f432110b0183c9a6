// Files that come after the start, where every file is there from the start: nothing waits.
#include "platform/resources/later_files.h"

bool WaitForLaterFile(const char* /*path*/) {
  return false;
}

bool LaterFileComing(const char* /*path*/) {
  return false;
}
