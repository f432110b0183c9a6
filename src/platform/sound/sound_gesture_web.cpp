// Browsers start sound only after a gesture, and their first audio context is slow to make: the
// mixer opens at the player's first key press or click, not before the title's first picture.
#include "platform/sound/sound_gesture.h"

bool SoundWaitsForGesture() {
  return true;
}
