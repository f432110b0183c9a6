// The board's tickets kept ahead by the game: one per mode, fetched in the background and taken
// by the next stage of that mode.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "upload/upload_post.h"

// One ticket the board dealt: its 43 characters and the seed the stage plays from.
struct BoardTicket {
  std::string text;
  uint32_t seed = 0;
};

// A dealt ticket read from the board's 201 answer ({"ticket":"T","seed":S,"mode":...,
// "expiresIn":E}); nullopt unless T is 43 base64url characters, S a 32-bit number and E a
// life of 1 to 86400 seconds (given in expiresIn).
std::optional<BoardTicket> ReadTicketAnswer(const std::string& body, long& expiresIn);

// The tickets on hand, one slot per mode (0 normal, 1 extra); safe to use from the game's
// thread and the fetching worker at once. A ticket is stale kMargin before the end of its life
// (halfway through a life shorter than twice that): no stage starts on one about to expire.
class TicketShelf {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kMargin = std::chrono::seconds(60);
  // How long after a fetch that got no answer (the board not reached) the next is tried, and
  // after one the board refused.
  static constexpr auto kRetryOffline = std::chrono::seconds(10);
  static constexpr auto kRetryRefused = std::chrono::seconds(60);

  // The fresh ticket of mode, off the shelf (the next is then due); nullopt when there is none.
  std::optional<BoardTicket> Take(int mode, Clock::time_point now);
  // True when mode's last fetch got no answer at all: the board could not be reached.
  bool Offline(int mode) const;
  // The mode whose ticket should be fetched now (marked in flight), or -1; next is lowered to
  // the time the shelf next needs a look, if sooner (a slot in flight needs none).
  int Due(Clock::time_point now, Clock::time_point& next);
  // True when a fetch is due now (without marking it); else lowers next as Due does.
  bool NextLook(Clock::time_point now, Clock::time_point& next) const;
  // True when a fetch is due now or under way.
  bool Pending(Clock::time_point now) const;
  // What the fetch for mode came to.
  void Settle(int mode, const BoardPostResult& result, Clock::time_point now);

 private:
  struct Slot {
    std::optional<BoardTicket> ticket;
    Clock::time_point staleAt{};
    Clock::time_point retryAt{};  // the next fetch, once none is on hand
    bool inFlight = false;
    bool offline = false;
  };
  mutable std::mutex mutex_;
  std::array<Slot, 2> slots_;
};

// The mode's name in the board's addresses: "normal" or "extra".
const char* TicketModeName(int mode);
