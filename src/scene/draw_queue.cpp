// The draw queue: entries in queuing order, flushed greatest key first with a stable sort.
#include "scene/draw_queue.h"

#include <cstddef>
#include <vector>

namespace {
// Entries of the frame being built. The capacity is kept between frames, so a running
// game queues without allocating. Entries left at exit are released without drawing.
std::vector<DrawQueueEntry>& Queue() {
  static std::vector<DrawQueueEntry> queue;
  return queue;
}
}  // namespace

void QueueDraw(drawcue* cue, int key) {
  Queue().push_back(DrawQueueEntry{cue, key, 0});
}

void FlushDrawQueue() {
  std::vector<DrawQueueEntry>& queue = Queue();
  const std::size_t count = queue.size();
  // Insertion sort: stable, and needs no buffer (the queue holds a handful of entries).
  for (std::size_t i = 1; i < count; ++i) {
    DrawQueueEntry entry = queue[i];
    std::size_t j = i;
    while (j > 0 && queue[j - 1].key < entry.key) {
      queue[j] = queue[j - 1];
      --j;
    }
    queue[j] = entry;
  }
  // By index and copy: a cue that queues during its Draw may grow the vector. Such an entry
  // is not part of this flush; it stays queued for the next one.
  for (std::size_t i = 0; i < count; ++i) {
    DrawQueueEntry entry = queue[i];
    entry.cue->Draw(entry.arg);
  }
  queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(count));
}

void DiscardDrawQueue() {
  Queue().clear();
}
