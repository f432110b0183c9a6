// Large blocks on glibc: a fixed mmap threshold, so that blocks above it are always mapped
// (calloc then touches none of their pages, free returns them) instead of the threshold
// rising after the first free and later pictures landing in the heap.
#include <malloc.h>

#include "platform/system/memory_release.h"

namespace {

constexpr int kLargeBlockBytes = 128 * 1024;  // glibc's own starting value

}  // namespace

void ReleaseLargeBlocksToSystem() {
#ifdef M_MMAP_THRESHOLD
  mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
#endif
}
