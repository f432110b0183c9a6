// The spawn scheduler: places an item on the timeline only where its bounces meet no other.
#include "platform/random.h"
#include "scene/scene.h"
#include "stage/stage_rules.h"
#include "stage/stage_state.h"

namespace {

constexpr int kLastStartCell = 29;
// The farthest cell a test looks at: a kind-1 item at the last start cell, one step past its
// last bounce.
static_assert(kLastStartCell + 21 + 1 < kTimelineCells);

int DrawKind(bool extra) {
  if (extra) return RandomInt(39) / 8 + 1;
  const int r = RandomInt(31);
  if (r < 16) return ITEM_JUMPER_G;
  if (r < 24) return ITEM_JUMPER_B;
  if (r < 28) return ITEM_JUMPER_R;
  if (r < 30) return ITEM_ROSARIO;
  return ITEM_SKULL;
}

bool Unreserved(const TimelineCell& c) {
  return (c.need[0] | c.need[1] | c.need[2]) == 0;
}

bool Fits(const TimelineCell* t, int i, const ItemArc& arc, bool extra) {
  const int b0 = arc.bounce[0], b1 = arc.bounce[1], b2 = arc.bounce[2];
  if (t[i].kind != 0) return false;
  if (!Unreserved(t[i + b0]) || !Unreserved(t[i + b1]) || !Unreserved(t[i + b2])) return false;
  if (extra) return true;
  // Keep a position-0 bounce and a position-2 bounce at least two steps apart.
  return t[i + b0 - 1].need[2] == 0 && t[i + b0 + 1].need[2] == 0 && t[i + b2 - 1].need[0] == 0 &&
         t[i + b2 + 1].need[0] == 0;
}

}  // namespace

void ScheduleItem(StageState& s) {
  const bool extra = g_mode == MODE_EXTRA;
  const int kind = DrawKind(extra);
  const int start = RandomInt(19);
  const ItemArc& arc = kItemArcs[kind];
  for (int i = start; i <= kLastStartCell; ++i) {
    if (!Fits(s.timeline, i, arc, extra)) continue;
    s.timeline[i].kind = kind;
    s.timeline[i + arc.bounce[0]].need[0] = 1;
    s.timeline[i + arc.bounce[1]].need[1] = 1;
    s.timeline[i + arc.bounce[2]].need[2] = 1;
    return;
  }
}
