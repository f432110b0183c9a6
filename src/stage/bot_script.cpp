// The input script of the headless runs in tests and tools: planned key presses on the title,
// the bot at the buttons in a game, and F12 to leave it.
#include "stage/bot_script.h"

#include <utility>

#include "platform/input_devices.h"
#include "stage/stage_bot.h"
#include "stage/stage_scene.h"

ScriptInput PressKey(int code) {
  ScriptInput in;
  in.keys[static_cast<size_t>(code & 0xFF)] = 1;
  return in;
}

BotScript::BotScript(BotScriptPlan plan) : plan_(std::move(plan)) {}

ScriptInput BotScript::Input(int frame) {
  frame_ = frame;
  const StageState* s = RunningStageState();
  if (!started_ || (s != nullptr) != inStage_) {
    started_ = true;
    inStage_ = s != nullptr;
    visitStart_ = frame;
    if (inStage_) {
      held_ = 0;
      leftVisit_ = false;
    } else {
      ++titleVisits_;
    }
  }
  return s != nullptr ? StageInput(*s) : TitleInput();
}

ScriptInput BotScript::StageInput(const StageState& s) {
  const bool leave = plan_.leaveAfter >= 0 ? VisitFrame() >= plan_.leaveAfter : s.gameOverDone;
  if (leave) {
    // Pressed once: a held F12 would start the closing fade again in every frame.
    if (leftVisit_) return ScriptInput{};
    leftVisit_ = true;
    f12At_ = frame_;
    return PressKey(KEY_F12);
  }
  ScriptInput in;
  if (!s.missActive && (!plan_.keepPlaying || plan_.keepPlaying(s))) {
    held_ = BotButtons(s, held_);
    in.pads[0] = held_;
  }
  return in;
}

ScriptInput BotScript::TitleInput() const {
  for (const TitleKey& key : plan_.titleKeys) {
    if ((key.visit < 0 || key.visit == titleVisits_ - 1) && key.frame == VisitFrame()) {
      return PressKey(key.code);
    }
  }
  return ScriptInput{};
}
