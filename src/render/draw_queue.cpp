// The draw queue: entries in queuing order, flushed greatest key first with a stable sort.
#include "render/draw_queue.h"

#include <vector>

namespace {
// Entries of the frame being built. The capacity is kept between frames, so a running
// game queues without allocating.
std::vector<DrawQueueEntry>& Queue() {
  static std::vector<DrawQueueEntry> queue;
  return queue;
}
}  // namespace

void QueueDraw(drawcue* cue, int key) { Queue().push_back(DrawQueueEntry{cue, key, 0}); }

void FlushDrawQueue() {
  std::vector<DrawQueueEntry>& queue = Queue();
  // Insertion sort: stable, and needs no buffer (the queue holds a handful of entries).
  for (size_t i = 1; i < queue.size(); ++i) {
    DrawQueueEntry entry = queue[i];
    size_t j = i;
    while (j > 0 && queue[j - 1].key < entry.key) {
      queue[j] = queue[j - 1];
      --j;
    }
    queue[j] = entry;
  }
  for (const DrawQueueEntry& entry : queue) entry.cue->Draw(entry.arg);
  queue.clear();
}
