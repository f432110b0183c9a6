// Tickets: the server's own start of a ranked run. A ticket is a random bearer secret dealt with
// a random seed; a run ranks only when its replay names an unspent ticket of its mode, plays from
// that seed, and arrives within the window its length allows after the ticket was dealt.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "board/board_hash.h"

// The characters of a ticket: 32 random bytes as unpadded base64url.
inline constexpr size_t kTicketChars = 43;

struct DealtTicket {
  std::string text;  // kTicketChars characters
  uint32_t seed = 0;
};

// A ticket and its seed from the system's secure random source (getrandom); throws
// std::runtime_error when the source fails.
DealtTicket NewTicket();
// What the store keeps of a ticket: the SHA-256 of its text, never the text itself.
ReplayHash TicketHash(std::string_view text);

// A ticket as stored.
struct TicketRow {
  uint8_t mode = 0;
  uint32_t seed = 0;
  int64_t dealtMs = 0;
  int64_t spentBy = 0;  // the run that spent it; 0 while unspent
};

// Why a run with this ticket (nullptr: none known) is not ranked, or "" when it may be: mode,
// seed and frames are the run's, arrivedMs when it came, lifeMs how long a ticket waits unused.
std::string TicketVerdict(const TicketRow* ticket, uint8_t mode, uint32_t seed, uint32_t frames,
                          int64_t arrivedMs, int64_t lifeMs);
