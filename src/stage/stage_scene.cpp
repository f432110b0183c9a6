// The stage scene: StageFire and its small virtual operations, asset loading, the fade
// controller and the stage's frame loop.
#include "stage/stage_scene.h"

#include "platform/draw.h"
#include "platform/input_devices.h"
#include "platform/lifecycle.h"
#include "platform/random.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "platform/touch.h"
#include "scene/draw_queue.h"
#include "scene/input_state.h"
#include "scene/scene.h"
#include "settings/volume_settings.h"
#include "stage/stage_render.h"
#include "stage/stage_rules.h"

namespace {

// Runs one visit to the stage: it loads the assets, resets the record, then repeats input, game
// step, drawing and message pump until something ends the loop. The normal way out goes through
// phase: F12 or the end of the game-over delay sets PHASE_LEAVE, TickFade plays the closing fade,
// and EndStage then sets quit. Escape sets quit directly. While Run lasts, the record can be read
// through RunningStageState, and an input tap can follow the visit or end it.
const StageState* g_runningStage = nullptr;
StageInputTap* g_inputTap = nullptr;

// Publishes a stage's record for as long as its Run lasts.
class RunningStage {
 public:
  // Keeps the earlier pointer so that a nested run hands back the outer record when it ends.
  explicit RunningStage(const StageState& s) : previous_(g_runningStage) { g_runningStage = &s; }
  ~RunningStage() { g_runningStage = previous_; }
  RunningStage(const RunningStage&) = delete;
  RunningStage& operator=(const RunningStage&) = delete;

 private:
  const StageState* previous_;
};

// Image slots in the order in which they are loaded.
constexpr ImageSlot kImageLoadOrder[IMG_COUNT] = {
    IMG_BACKGROUND, IMG_CATCHER,  IMG_CATCHER_ACTION, IMG_SCORE_NUMBER,
    IMG_GAMEOVER,   IMG_MISS,     IMG_MISS_SKULL,     IMG_BOUND_EFFECT,
    IMG_BOX,        IMG_JUMPER_G, IMG_JUMPER_B,       IMG_JUMPER_R,
    IMG_CROSS,      IMG_SKULL,    IMG_STAR,           IMG_BUDDA,
};

// Path of an image slot for the given mode index (0 or 1).
const char* StageImagePath(ImageSlot slot, int mode) {
  switch (slot) {
    case IMG_BACKGROUND:
      return kBackgroundFiles[mode];
    case IMG_CATCHER:
      return kCatcherFiles[mode];
    case IMG_CATCHER_ACTION:
      return kCatcherActionFiles[mode];
    default:
      return kStageImageFiles[slot];
  }
}

}  // namespace

void scStage::Idle() {}
void scStage::ResetBase() {
  phase = 0;
}

StageFire::StageFire() : state{}, quit(0), fade{} {
  // TickGameOver and TickFade change phase through these back pointers, so the record and the fade
  // must not outlive this object.
  state.owner = this;
  fade.owner = this;
  fade.count = 0;
}

void StageFire::Idle() {}
void StageFire::ResetBase() {
  phase = 0;
}

int StageFire::EndStage(int code, int /*ignored*/) {
  if (code == 0) {
    quit = 1;
    g_nextScene = SCENE_TITLE;
    g_stageNumber = 1;
  }
  return 0;
}

const StageState* RunningStageState() {
  return g_runningStage;
}

void LoadStageAssets(StageState& s) {
  const int mode = ModeIndex();
  const char* paths[IMG_COUNT];
  int handles[IMG_COUNT];
  for (int i = 0; i < IMG_COUNT; ++i) paths[i] = StageImagePath(kImageLoadOrder[i], mode);
  LoadImages(paths, IMG_COUNT, handles);
  // handles follows the load order, not the slot numbers, so the same table has to map each one
  // back to its slot.
  for (int i = 0; i < IMG_COUNT; ++i) s.images[kImageLoadOrder[i]] = handles[i];
  for (int i = 0; i < SE_COUNT; ++i) {
    s.sounds[i] = LoadSound(kStageSoundFiles[i], 3);
    // The volume is applied at loading, so g_wavVolume must already hold the player's setting by
    // then.
    SetSoundVolume(g_wavVolume, s.sounds[i]);
  }
}

void TickFade(StageFade& fade) {
  StageFire* owner = fade.owner;
  if (owner == nullptr) return;
  switch (owner->phase) {
    case PHASE_OPEN:
    case PHASE_OPENING:
      // A pause stops the count, but the box is still queued below, so the picture stays as dark
      // as it was.
      if (!g_paused && StepFade(owner->phase, PHASE_OPEN, PHASE_OPENING, fade.count)) {
        owner->phase = PHASE_PLAY;
      }
      QueueFadeBox(fade.cue, FadeInParam(fade.count));
      break;
    case PHASE_LEAVE:
    case PHASE_CLOSING:
      if (!g_paused && StepFade(owner->phase, PHASE_LEAVE, PHASE_CLOSING, fade.count)) {
        owner->phase = PHASE_PLAY;
        owner->EndStage(0, 0);
      }
      QueueFadeBox(fade.cue, FadeOutParam(fade.count));
      break;
    default:
      break;
  }
}

void SetStageInputTap(StageInputTap* tap) {
  g_inputTap = tap;
}

GameTick StepStageFrame(StageFire& stage) {
  // Runs before the game and the keys, so a PHASE_LEAVE set later in this frame starts the closing
  // fade in the next one.
  TickFade(stage.fade);
  const GameTick tick = TickGame(stage.state);
  if (KeyPressed(KEY_P)) g_paused = g_paused ? 0 : 1;
  // Tested after the pause toggle: if P ends a pause while F12 is down, F12 already counts in this
  // frame.
  if (!g_paused && g_keys[KEY_F12]) stage.phase = PHASE_LEAVE;
  // Works during a pause too and skips the closing fade; coming after TickFade, SCENE_EXIT
  // replaces a SCENE_TITLE set in the same frame.
  if (g_keys[KEY_ESCAPE]) {
    stage.quit = 1;
    g_nextScene = SCENE_EXIT;
  }
  return tick;
}

void DrawStageFrame(const StageFire& stage) {
  SetDrawTarget(kDrawTargetBack);
  ClearScreen();
  FillBox(0, 0, kScreenWidth, kScreenHeight, MakeColor(0, 0, 128));
  DrawStage(stage.state);
  // The fade box waits in this queue, and flushing after DrawStage lays it over the whole picture.
  FlushDrawQueue();
  FlipScreen();
}

void StageFire::Run() {
  const RunningStage running(state);
  // Read once, so a tap set during the run takes effect only with the next one.
  StageInputTap* tap = g_inputTap;
  SetWindowTitle("Kessaria");
  TouchLayout touch;
  touch.scene = TouchScene::kStage;
  SetTouchLayout(touch);
  phase = PHASE_OPEN;
  fade.count = 0;
  LoadStageAssets(state);
  ResetStage(state);
  // With a recording, neither start nor the random seed is set here.
  if (!tap || !tap->PlaysARecording()) {
    start = ChooseStageStart(static_cast<uint8_t>(ModeIndex()));
    SeedRandom(start.seed);
  }
  if (tap) tap->StageStarted(*this);
  for (;;) {
    UpdateInput();
    // Asked after UpdateInput and before the step, so a refusal ends the run without playing or
    // drawing this frame.
    if (tap && !tap->InputSampled()) {
      g_nextScene = SCENE_EXIT;
      break;
    }
    StepStageFrame(*this);
    DrawStageFrame(*this);
    if (PumpMessages() != 0) {
      g_nextScene = SCENE_EXIT;
      break;
    }
    // Checked last, so the frame that set quit is still drawn, and the next scene stays as
    // EndStage or Escape chose it.
    if (quit) break;
  }
  if (tap) tap->StageEnded(*this);
}

void scStageFire::Run() {
  // A new object for each visit, so no state of the previous game carries over in it.
  StageFire stage;
  stage.Run();
}
