// StageFire's construction and its small virtual operations.
#include "stage/stage_fire.h"

// Sets up a StageFire whose record and fade point back to it, and turns end code 0 into a move to
// the title scene.
void scStage::Idle() {}
void scStage::ResetBase() {
  phase = 0;
}

StageFire::StageFire() : state{}, quit(0), fade{} {
  // These pointers hold this object's address; a memberwise copy would still point at the
  // original.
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
