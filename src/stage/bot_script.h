// The input script of the headless runs in tests and tools: planned key presses on the title,
// the bot at the buttons in a game, and F12 to leave it.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/scripted.h"
#include "stage/stage_state.h"

// A key held for one frame of a title visit.
struct TitleKey {
  int visit;  // 0 for the first title, 1 for the one after the first game; -1 for every visit
  int frame;  // frames since the visit began
  int code;   // scan code
};

struct BotScriptPlan {
  std::vector<TitleKey> titleKeys;
  // The bot plays while this holds (always when unset), except during a miss sequence.
  std::function<bool(const StageState&)> keepPlaying;
  // F12 is pressed once after this many frames of a game; -1: once the game-over delay is over.
  int leaveAfter = -1;
};

class BotScript {
 public:
  explicit BotScript(BotScriptPlan plan);
  // The input of one frame (for ScriptedConfig::input); follows the scene that asks for it.
  ScriptInput Input(int frame);
  // True while the current visit is a game.
  bool InStage() const { return inStage_; }
  // Title visits begun so far, counting the current one.
  int TitleVisits() const { return titleVisits_; }
  // Frames since the current visit began.
  int VisitFrame() const { return frame_ - visitStart_; }
  // The frame in which F12 was last pressed, or -1.
  int LeftWithF12At() const { return f12At_; }

 private:
  ScriptInput StageInput(const StageState& s);
  ScriptInput TitleInput() const;

  BotScriptPlan plan_;
  bool started_ = false;
  bool inStage_ = false;
  int frame_ = 0;
  int visitStart_ = 0;
  int titleVisits_ = 0;
  int32_t held_ = 0;        // bot buttons of the previous bot frame of this game
  bool leftVisit_ = false;  // F12 pressed in this game
  int f12At_ = -1;
};

// One frame's input with only the key of scan code `code` held.
ScriptInput PressKey(int code);
