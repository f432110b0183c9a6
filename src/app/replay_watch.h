// Watching a replay in the real window: kessaria --replay FILE.
#pragma once
#include <cstdint>
#include <string>

#include "replay/replay_format.h"

// Plays the replay in the stage scene, in place of the scene loop: no title, no best scores
// read or written; of the platform's own keys only F11 acts. Ends after its last frame, or at
// Esc, or when the window closes; then says on standard output how it ended (WatchedReplayLine).
void WatchReplay(const Replay& replay);
// The line a watch ends with: played to the end with the recorded score ("replay ended: score
// N in F frames, as recorded"), to the end with another score, or stopped before its end.
std::string WatchedReplayLine(const Replay& replay, uint32_t frames, int32_t score);
