// Large blocks elsewhere: the system's allocator is left as it is.
#include "platform/system/memory_release.h"

void ReleaseLargeBlocksToSystem() {}
