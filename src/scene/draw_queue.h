// Deferred draw items, drawn on top of the scene just before the frame is shown.
#pragma once
#include <cstdint>

// A deferred draw item.
class drawcue {
 public:
  virtual ~drawcue() = default;
  virtual void Draw(int arg) = 0;
};

struct DrawQueueEntry {
  drawcue* cue;  // not owned
  int32_t key;   // larger keys are drawn first
  int32_t arg;   // handed to Draw; always 0
};

// Appends {cue, key, 0}; nothing is drawn yet.
void QueueDraw(drawcue* cue, int key);
// Draws every queued item, greatest key first (equal keys in queuing order), then empties it.
void FlushDrawQueue();
// Empties the queue without drawing (a frame that is run but not shown).
void DiscardDrawQueue();
