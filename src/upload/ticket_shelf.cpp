// The ticket shelf: which mode's ticket to fetch, and what a fetch's answer puts on the shelf.
#include "upload/ticket_shelf.h"

#include <algorithm>

namespace {

// The digits after "key": in a JSON answer, as a number of at most 10 digits; nullopt when none.
std::optional<uint64_t> JsonUnsigned(const std::string& body, const std::string& key) {
  // The colon must follow the quoted key directly, so a body with a space before it reads as
  // having no such key.
  const std::string quoted = "\"" + key + "\":";
  const size_t at = body.find(quoted);
  if (at == std::string::npos) return std::nullopt;
  uint64_t value = 0;
  size_t digits = 0;
  for (size_t i = at + quoted.size(); i < body.size() && body[i] >= '0' && body[i] <= '9'; ++i) {
    // Ten digits fit a uint64_t with no overflow, yet still let 4294967296 through for the caller
    // to refuse as above UINT32_MAX.
    if (++digits > 10) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(body[i] - '0');
  }
  if (digits == 0) return std::nullopt;
  return value;
}

bool Base64UrlChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

}  // namespace

std::optional<BoardTicket> ReadTicketAnswer(const std::string& body, long& expiresIn) {
  const std::string key = "\"ticket\":\"";
  const size_t at = body.find(key);
  if (at == std::string::npos) return std::nullopt;
  const size_t from = at + key.size();
  constexpr size_t kTicketSize = 43;
  // The size is tested first so that the index stays inside the body. The quote right after
  // character 43 rules out a longer ticket.
  if (body.size() < from + kTicketSize + 1 || body[from + kTicketSize] != '"') return std::nullopt;
  BoardTicket ticket;
  ticket.text = body.substr(from, kTicketSize);
  if (!std::all_of(ticket.text.begin(), ticket.text.end(), Base64UrlChar)) return std::nullopt;
  const auto seed = JsonUnsigned(body, "seed");
  const auto life = JsonUnsigned(body, "expiresIn");
  // expiresIn is written only once everything has passed, so a refused answer leaves the caller's
  // value alone.
  if (!seed || *seed > UINT32_MAX || !life || *life == 0 || *life > 86400) return std::nullopt;
  ticket.seed = static_cast<uint32_t>(*seed);
  expiresIn = static_cast<long>(*life);
  return ticket;
}

const char* TicketModeName(int mode) {
  return mode == 1 ? "extra" : "normal";
}

std::optional<BoardTicket> TicketShelf::Take(int mode, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  Slot& slot = slots_.at(static_cast<size_t>(mode));
  std::optional<BoardTicket> ticket;
  // Moving out of the optional leaves it engaged, so the test below still sees a ticket and the
  // reset is needed to empty the slot.
  if (slot.ticket && now < slot.staleAt) ticket = std::move(slot.ticket);
  // An empty slot keeps its retryAt: asking again does not cut short the wait after a failed
  // fetch.
  if (slot.ticket || ticket) slot.retryAt = now;  // used or stale: the next is due now
  slot.ticket.reset();
  return ticket;
}

bool TicketShelf::Offline(int mode) const {
  std::lock_guard lock(mutex_);
  return slots_.at(static_cast<size_t>(mode)).offline;
}

int TicketShelf::Due(Clock::time_point now, Clock::time_point& next) {
  std::lock_guard lock(mutex_);
  int due = -1;
  for (int mode = 0; mode < static_cast<int>(slots_.size()); ++mode) {
    Slot& slot = slots_[static_cast<size_t>(mode)];
    // Only Settle clears the mark, so each mode that Due returns must be settled or it is never
    // fetched again.
    if (slot.inFlight) continue;
    if (slot.ticket && now >= slot.staleAt) slot.ticket.reset();  // stale: fetch another
    const Clock::time_point when = slot.ticket ? slot.staleAt : slot.retryAt;
    if (!slot.ticket && when <= now && due < 0) {
      slot.inFlight = true;
      due = mode;
      continue;
    }
    // When both modes are due, mode 0 is returned and mode 1's past retryAt lowers next, so the
    // caller learns to look again at once.
    if (when < next) next = when;
  }
  return due;
}

bool TicketShelf::Pending(Clock::time_point now) const {
  auto next = Clock::time_point::max();
  {
    // The lock ends with this block because NextLook takes the same mutex, which is not recursive.
    std::lock_guard lock(mutex_);
    for (const Slot& slot : slots_) {
      if (slot.inFlight) return true;
    }
  }
  return NextLook(now, next);
}

bool TicketShelf::NextLook(Clock::time_point now, Clock::time_point& next) const {
  std::lock_guard lock(mutex_);
  for (const Slot& slot : slots_) {
    if (slot.inFlight) continue;
    // A stale ticket counts as due here but stays in its slot; Due is what drops it.
    const Clock::time_point when = slot.ticket ? slot.staleAt : slot.retryAt;
    if (when <= now) return true;
    if (when < next) next = when;
  }
  return false;
}

void TicketShelf::Settle(int mode, const BoardPostResult& result, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  Slot& slot = slots_.at(static_cast<size_t>(mode));
  slot.inFlight = false;
  slot.offline = result.status == 0;
  long life = 0;
  std::optional<BoardTicket> ticket;
  // A 201 whose body cannot be read leaves ticket empty and waits kRetryRefused, like a refusal.
  if (result.status == 201) ticket = ReadTicketAnswer(result.body, life);
  if (ticket) {
    slot.ticket = std::move(ticket);
    // A life of 600 s is stale after 540 s; one of 100 s gives up half, not 60 s, and is stale
    // after 50 s.
    slot.staleAt = now + std::chrono::seconds(life) -
                   std::min<Clock::duration>(kMargin, std::chrono::seconds(life) / 2);
  } else {
    slot.retryAt = now + (slot.offline ? kRetryOffline : kRetryRefused);
  }
}
