// Watching a replay in the real window: kessaria --replay FILE.
#pragma once
#include "replay/replay_format.h"

// Plays the replay in the stage scene, in place of the scene loop: no title, no best scores
// read or written; of the platform's own keys only F11 acts. Ends after its last frame, or at
// Esc, or when the window closes.
void WatchReplay(const Replay& replay);
