// A player that never misses: it moves to where the next step's bounce test happens.
#include "stage/stage_bot.h"

#include "scene/input_state.h"

namespace {

// The position the catcher must stand at when the next step begins, or -1 when no item cares;
// *skullAt is set to the position where a skull would be bounced at that step, or -1.
int NextBounce(const StageState& s, int* skullAt) {
  int need = -1;
  *skullAt = -1;
  for (const ItemSlot& item : s.items) {
    if (!item.active) continue;
    const ItemArc& arc = kItemArcs[item.kind];
    for (int pos = 0; pos < 3; ++pos) {
      if (item.step + 1 != arc.bounce[pos]) continue;
      if (item.kind == ITEM_SKULL) {
        *skullAt = pos;
      } else {
        need = pos;
      }
    }
  }
  return need;
}

// The position of the nearest reservation after the next step, or -1 when none is left.
int NextReservation(const StageState& s) {
  for (int i = 2; i < kTimelineCells; ++i) {
    for (int pos = 0; pos < 3; ++pos) {
      if (s.timeline[i].need[pos]) return pos;
    }
  }
  return -1;
}

}  // namespace

int32_t BotButtons(const StageState& s, int32_t heldBefore) {
  int skullAt = -1;
  int target = NextBounce(s, &skullAt);
  if (target < 0) {
    // Nothing to catch next step: wait where the next scheduled bounce is, away from a skull.
    target = NextReservation(s);
    if (target < 0) target = s.catcherPos;
    if (target == skullAt) target = (skullAt + 1) % 3;
  }
  if (target == s.catcherPos) return 0;
  const int32_t button = BTN_1 << target;
  // Only a press moves the catcher: a button held in the previous frame is released first.
  return (heldBefore & button) != 0 ? 0 : button;
}
