// Where each stage's random generator starts: the seed chosen for it, and the board's ticket
// that came with that seed, if any.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

// A board's ticket: 43 unpadded base64url characters, all '\0' when there is none.
constexpr size_t kStageTicketSize = 43;

// What a stage's generator starts from: SeedRandom(seed) at the stage's start.
struct StageStart {
  uint32_t seed = 0;
  std::array<char, kStageTicketSize> ticket{};  // all '\0': no ticket
};

// Chooses the start of a stage of mode (MODE_NORMAL or MODE_EXTRA).
using StageStartProvider = std::function<StageStart(uint8_t mode)>;

// The start of the stage about to begin: the provider's when one is set; else in scripted mode
// the scripted seed, so that tests are repeatable; else a seed from the system's secure source,
// with no ticket.
StageStart ChooseStageStart(uint8_t mode);
// The start chosen when no provider is set: the scripted seed in scripted mode, else a secure
// seed; no ticket. A provider with nothing better to give falls back on it.
StageStart DefaultStageStart();
// Sets who chooses the stages' starts from now on; an empty provider restores the default.
void SetStageStartProvider(StageStartProvider provider);
