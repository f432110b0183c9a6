// Tickets dealt from getrandom, kept by their hash, and the window in which a run may use one.
#include "board/board_ticket.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

// The slack for clocks: a run may arrive 2 % and 1 s sooner than its length, and up to 5
// minutes after its ticket's life and its length.
constexpr int64_t kEarlySlackMs = 1000;
constexpr int64_t kLateSlackMs = 5 * 60 * 1000;

void SecureRandom(uint8_t* out, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = getrandom(out + got, size - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("getrandom: ") + std::strerror(errno));
    }
    got += static_cast<size_t>(n);
  }
}

std::string Base64Url(const uint8_t* data, size_t size) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  uint32_t bits = 0;
  int held = 0;
  for (size_t i = 0; i < size; ++i) {
    bits = bits << 8 | data[i];
    held += 8;
    while (held >= 6) {
      held -= 6;
      out += kDigits[(bits >> held) & 63];
    }
  }
  if (held > 0) out += kDigits[(bits << (6 - held)) & 63];
  return out;
}

}  // namespace

DealtTicket NewTicket() {
  uint8_t bytes[32 + 4];
  SecureRandom(bytes, sizeof bytes);
  DealtTicket ticket;
  ticket.text = Base64Url(bytes, 32);
  ticket.seed = static_cast<uint32_t>(bytes[32]) | static_cast<uint32_t>(bytes[33]) << 8 |
                static_cast<uint32_t>(bytes[34]) << 16 | static_cast<uint32_t>(bytes[35]) << 24;
  return ticket;
}

ReplayHash TicketHash(std::string_view text) {
  return HashReplay(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::string TicketVerdict(const TicketRow* ticket, uint8_t mode, uint32_t seed, uint32_t frames,
                          int64_t arrivedMs, int64_t lifeMs) {
  if (!ticket) return "no ticket";
  if (ticket->spentBy != 0) return "ticket spent";
  if (ticket->mode != mode) return "wrong mode";
  if (ticket->seed != seed) return "seed is not the ticket's";
  const int64_t playedMs = static_cast<int64_t>(frames) * 1000 / 60;
  if (arrivedMs < ticket->dealtMs + playedMs * 98 / 100 - kEarlySlackMs) {
    return "arrived too soon for its length";
  }
  if (arrivedMs > ticket->dealtMs + lifeMs + playedMs + kLateSlackMs) return "ticket expired";
  return "";
}
