// On the desktop a saved file is kept on disk; nothing more to do.
#include "platform/saved_files.h"

void KeepSavedFile(const char* /*path*/) {}
