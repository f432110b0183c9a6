// One frame of the game: play, or the miss sequence, then the delay after the third miss.
#include "stage/stage_rules.h"
#include "stage/stage_state.h"

GameTick TickGame(StageState& s) {
  GameTick tick{false, false};
  if (s.gameOverDone) return tick;
  if (!s.missActive) {
    tick.stepEnded = TickStage(s);
  } else if (!s.gameOver) {
    tick.missCommitted = TickMiss(s);
  }
  if (s.gameOver) TickGameOver(s);
  return tick;
}
