// On the desktop the sound device opens with the game.
#include "platform/sound/sound_gesture.h"

bool SoundWaitsForGesture() {
  return false;
}
