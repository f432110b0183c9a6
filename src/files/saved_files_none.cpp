// On the desktop a saved file is kept, or removed, on disk; nothing more to do.
#include "files/saved_files.h"

void KeepSavedFile(const char* /*path*/) {}

void ForgetSavedFile(const char* /*path*/) {}
