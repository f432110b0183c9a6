// The game's inputs on keys of the player's choice: a bound key gives the game the code of the
// input's original key, so every scene reads it as before.
#pragma once
#include <string>
#include <vector>

// The inputs, in the order of kGameInputNames.
constexpr int kGameInputCount = 11;
// Their names as config.ini's [Keys] section spells them.
constexpr const char* kGameInputNames[kGameInputCount] = {
    "Left",      "Right", "Up",    "Down",  "Position1", "Position2",
    "Position3", "Start", "Pause", "Title", "Quit"};

// Binds the keys named in value (SDL key names separated by commas, as SDL_GetKeyFromName reads
// them) to input i: those keys then give the input's original code and its default key no longer
// does. Names SDL does not know are left out and returned; keys the window keeps for itself (F5
// to F8, F10, F11, PrintScreen), which the game never sees, are left out and added to refused
// when given. When no key is left the input keeps its default key.
std::vector<std::string> BindGameInput(int input, const std::string& value,
                                       std::vector<std::string>* refused = nullptr);
// Every input back to its default key.
void ResetKeyBindings();

// Most game codes one key can give.
constexpr int kMaxBoundCodes = kGameInputCount + 1;
// The DirectInput codes a key gives the game under the bindings (its own code unless that is the
// original key of a rebound input, plus the codes of the inputs bound to its keycode): the count
// written to out.
int BoundKeyCodes(int sdlScancode, int sdlKeycode, int (&out)[kMaxBoundCodes]);
// A key went down or up: updates the held game codes; a code stays held while any key giving it
// is held. Repeats of a held key change nothing.
void HandleKeyEvent(int sdlScancode, int sdlKeycode, bool down);
// Forgets every held key (focus lost, platform ended).
void ReleaseBoundKeys();
