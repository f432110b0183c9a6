// Token buckets in a hashed table.
#include "board/board_rate_limit.h"

#include <algorithm>
#include <cmath>
#include <functional>

RateLimiter::RateLimiter(int perMinute, size_t slots)
    : perMinute_(perMinute), slots_(perMinute > 0 ? std::max<size_t>(slots, 1) : 0) {}

bool RateLimiter::Allow(const std::string& address, Clock::time_point now, int& retryAfter) {
  retryAfter = 0;
  if (perMinute_ <= 0) return true;
  const uint64_t key = std::hash<std::string>{}(address) | 1;  // never 0
  std::lock_guard<std::mutex> lock(mutex_);
  // The constructor gives the table at least one slot whenever the limit is on, so this modulo has
  // a divisor.
  Slot& slot = slots_[key % slots_.size()];
  if (slot.key != key) {
    slot.key = key;
    slot.tokens = perMinute_;
    slot.last = now;
  }
  const double perSecond = perMinute_ / 60.0;
  const double elapsed = std::chrono::duration<double>(now - slot.last).count();
  // BeforeRouting reads now before the lock is taken, so it can lie before slot.last; clamping
  // keeps such a call from losing tokens.
  slot.tokens = std::min<double>(perMinute_, slot.tokens + std::max(0.0, elapsed) * perSecond);
  slot.last = now;
  if (slot.tokens >= 1.0) {
    slot.tokens -= 1.0;
    return true;
  }
  // At 30 a minute with 0.2 tokens left, 0.8 / 0.5 = 1.6 rounds up to 2.
  retryAfter = static_cast<int>(std::ceil((1.0 - slot.tokens) / perSecond));
  return false;
}
