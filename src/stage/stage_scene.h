// The stage scene: scStage, StageFire with its fade controller, scStageFire, the loading of
// the stage's files, and the record of the stage that is running now.
#pragma once
#include <cstdint>

#include "scene/fade_box.h"
#include "scene/scene.h"
#include "stage/stage_rules.h"
#include "stage/stage_start.h"
#include "stage/stage_state.h"

enum StagePhase : int32_t {
  PHASE_PLAY = 0,
  PHASE_OPEN = 1,
  PHASE_LEAVE = 2,
  PHASE_OPENING = 101,
  PHASE_CLOSING = 103,
};

// A stage: a scene with a phase that its fade controller acts on.
class scStage : public Scene {
 public:
  int32_t phase = 0;
  // Does nothing.
  virtual void Idle();
  // Clears the scStage part: phase becomes 0.
  virtual void ResetBase();
  // Code 0: sets quit and selects the title as the next scene. Returns 0.
  virtual int EndStage(int code, int ignored) = 0;
};

// The stage's fade controller.
struct StageFade {
  StageFire* owner;
  FillEffect cue;
  int32_t count;
};

class StageFire : public scStage {
 public:
  StageState state;
  uint8_t quit;
  StageFade fade;
  StageStart start;  // what Run seeded the generator with (ChooseStageStart's)

  StageFire();
  void Run() override;
  void Idle() override;
  void ResetBase() override;
  int EndStage(int code, int ignored) override;
};

// The scene created for SCENE_STAGE with stage number 1.
class scStageFire : public Scene {
 public:
  void Run() override;
};

// Watches or drives the input of the stage visits that run while it is set: a replay's
// recorder or player.
class StageInputTap {
 public:
  virtual ~StageInputTap() = default;
  // The stage has loaded its files, reset its record and (unless PlaysARecording) seeded the
  // generator with stage.start; its first frame follows.
  virtual void StageStarted(StageFire& stage) = 0;
  // This frame's input has just been sampled: a recorder reads it, a player replaces it. false
  // ends the visit (SCENE_EXIT) before the frame runs.
  virtual bool InputSampled() = 0;
  // The visit is over; called once after its last frame, however it ended.
  virtual void StageEnded(StageFire& stage) = 0;
  // true for a player of a recorded visit, which puts the generator in the recorded start
  // itself: the stage then chooses no start (stage.start stays empty) and seeds nothing.
  virtual bool PlaysARecording() const { return false; }
};
// Sets the tap of the visits that follow; nullptr for none.
void SetStageInputTap(StageInputTap* tap);

// The rules of one stage frame after its input sample: the fade controller, the game, and the
// keys P, F12 and Esc. What the game did at its boundaries.
GameTick StepStageFrame(StageFire& stage);
// The drawing of one stage frame: the dark blue screen, the stage, the queued fade box, flip.
void DrawStageFrame(const StageFire& stage);

// Loads the image and sound tables for the current mode.
void LoadStageAssets(StageState& s);
// One frame of the fade controller.
void TickFade(StageFade& fade);

// The running stage's record while a StageFire::Run is under way, else nullptr. For players
// that read it (the bot of tests and tools); drawing and the rules never use it.
const StageState* RunningStageState();
