// Choosing each stage's start: a settable provider, else the scripted or the secure seed.
#include "stage/stage_start.h"

#include <utility>

#include "platform/scripted.h"
#include "platform/secure_seed.h"

namespace {

StageStartProvider& Provider() {
  static StageStartProvider provider;
  return provider;
}

}  // namespace

StageStart ChooseStageStart(uint8_t mode) {
  if (Provider()) return Provider()(mode);
  return DefaultStageStart();
}

StageStart DefaultStageStart() {
  StageStart start;
  start.seed = IsScriptedMode() ? ScriptSeed() : SecureRandomSeed();
  return start;
}

void SetStageStartProvider(StageStartProvider provider) {
  Provider() = std::move(provider);
}
