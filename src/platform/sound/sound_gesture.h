// Whether the system lets the game make sound before the player has pressed a key or clicked.
#pragma once

// True where sound may start only after the player's first key press or click (a browser);
// the mixer is then opened at that moment instead of at start-up.
bool SoundWaitsForGesture();
