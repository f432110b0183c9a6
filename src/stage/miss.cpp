// The miss sequence after a miss has started, its commit, and the delay after the third miss.
#include "platform/sound.h"
#include "scene/scene.h"
#include "stage/stage_rules.h"
#include "stage/stage_scene.h"
#include "stage/stage_state.h"

namespace {
constexpr int kMissStepFrames = 21;
constexpr int kSkullMissSteps = 8;
constexpr int kJumperMissSteps = 23;
constexpr int kGameOverFrames = 300;
}  // namespace

bool TickMiss(StageState& s) {
  if (++s.stepFrame >= kMissStepFrames) {
    ++s.missStep;
    s.stepFrame = 0;
  }
  if (s.missKind != ITEM_SKULL) {
    // Miss steps 3 to 9 are skipped: the jumper leaves its position for the box at once.
    if (s.missStep >= 3 && s.missStep <= 9) s.missStep = 10 + 2 * s.missPos;
  }
  if (s.missStep < (s.missKind == ITEM_SKULL ? kSkullMissSteps : kJumperMissSteps)) return false;
  CommitMiss(s);
  return true;
}

void CommitMiss(StageState& s) {
  s.missActive = 0;
  if (s.missCount >= 0 && s.missCount < 3) s.missKinds[s.missCount] = s.missKind;
  ++s.missCount;
  if (s.missCount >= 3) {
    s.missActive = 1;
    s.gameOver = 1;
    StartSound(s.sounds[SE_GAMEOVER], 1, 1);
  }
  if (!s.gameOver) StartStageMusic();
}

void TickGameOver(StageState& s) {
  if (++s.stepFrame <= kGameOverFrames) return;
  if (s.owner != nullptr) s.owner->phase = PHASE_LEAVE;
  const int mode = ModeIndex();
  if (g_hiscore[mode] < s.score) g_hiscore[mode] = s.score;
  s.gameOverDone = 1;
  s.stepFrame = 0;
}
