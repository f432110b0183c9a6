// Choosing a stage's start: a set provider decides; else the scripted seed in scripted mode;
// else a fresh secure seed each time, with no ticket.
#include "stage/stage_start.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/scripted.h"
#include "scene/scene.h"

namespace {

TEST(StageStart, TheProviderDecidesElseAScriptedOrASecureSeed) {
  const std::array<char, kStageTicketSize> none{};
  std::set<uint32_t> seeds;
  for (int i = 0; i < 6; ++i) {
    const StageStart start = ChooseStageStart(MODE_NORMAL);
    EXPECT_EQ(start.ticket, none);
    seeds.insert(start.seed);
  }
  // Six draws make 15 pairs; one chance repeat still leaves five distinct seeds and passes, while
  // a fixed seed would leave one.
  EXPECT_GE(seeds.size(), 5u) << "fresh 32-bit seeds, alike at 2^-32 a pair";

  ScriptedConfig config;
  config.seed = 4242;
  EnableScriptedMode(config);
  // Asking repeatedly gives the same seed: the scripted one is not used up or advanced.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ChooseStageStart(MODE_EXTRA).seed, 4242u);
    EXPECT_EQ(ChooseStageStart(MODE_EXTRA).ticket, none);
  }

  StageStart dealt;
  dealt.seed = 99;
  dealt.ticket.fill('Q');
  std::vector<uint8_t> modes;
  // Scripted mode is still on, so getting 99 instead of 4242 shows that the provider goes first.
  SetStageStartProvider([&](uint8_t mode) {
    modes.push_back(mode);
    return dealt;
  });
  const StageStart got = ChooseStageStart(MODE_EXTRA);
  EXPECT_EQ(got.seed, 99u);
  EXPECT_EQ(got.ticket, dealt.ticket);
  EXPECT_EQ(ChooseStageStart(MODE_NORMAL).seed, 99u);
  EXPECT_EQ(modes, (std::vector<uint8_t>{MODE_EXTRA, MODE_NORMAL}));

  // The lambda refers to the locals dealt and modes, so it is removed before they go; scripted
  // mode ends last because the next check needs its seed.
  SetStageStartProvider(nullptr);
  EXPECT_EQ(ChooseStageStart(MODE_NORMAL).seed, 4242u) << "the default again";
  DisableScriptedMode();
}

}  // namespace
