// Token buckets in a hashed table.
#include "board/board_rate_limit.h"

#include <algorithm>
#include <cmath>
#include <functional>

// With both limits off the table stays empty. Refill would then divide by zero slots, but Allow
// and Charge return before they call it.
RateLimiter::RateLimiter(int perMinute, int64_t framesPerMinute, size_t slots)
    : perMinute_(perMinute),
      framesPerMinute_(framesPerMinute),
      slots_(perMinute > 0 || framesPerMinute > 0 ? std::max<size_t>(slots, 1) : 0) {}

// The caller must hold mutex_, and for as long as it uses the returned slot.
RateLimiter::Slot& RateLimiter::Refill(const std::string& address, Clock::time_point now) {
  const uint64_t key = std::hash<std::string>{}(address) | 1;  // never 0
  Slot& slot = slots_[key % slots_.size()];
  if (slot.key != key) {
    slot.key = key;
    slot.tokens = perMinute_;
    slot.frames = static_cast<double>(framesPerMinute_);
    slot.last = now;
  }
  // Callers read now before they wait for the lock, so it can be earlier than last; that counts as
  // no time passed, not as tokens taken back.
  const double minutes = std::max(0.0, std::chrono::duration<double>(now - slot.last).count()) / 60;
  slot.tokens = std::min<double>(perMinute_, slot.tokens + minutes * perMinute_);
  slot.frames = std::min<double>(static_cast<double>(framesPerMinute_),
                                 slot.frames + minutes * static_cast<double>(framesPerMinute_));
  slot.last = now;
  return slot;
}

bool RateLimiter::Allow(const std::string& address, Clock::time_point now, int& retryAfter) {
  retryAfter = 0;
  if (perMinute_ <= 0) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  Slot& slot = Refill(address, now);
  if (slot.tokens >= 1.0) {
    slot.tokens -= 1.0;
    return true;
  }
  // Rounded up so that a whole token is there by then: at 6 a minute with 0.25 left, 0.75 * 60 / 6
  // = 7.5 gives 8 seconds.
  retryAfter = static_cast<int>(std::ceil((1.0 - slot.tokens) * 60 / perMinute_));
  return false;
}

bool RateLimiter::Charge(const std::string& address, int64_t frames, Clock::time_point now,
                         int& retryAfter) {
  retryAfter = 0;
  if (framesPerMinute_ <= 0) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  Slot& slot = Refill(address, now);
  // The balance may go below zero: 100 left and 10000 charged leaves -9900. At 3600 frames a
  // minute the next refusal then says 9901 * 60 / 3600, rounded up to 166 seconds.
  if (slot.frames > 0) {
    slot.frames -= static_cast<double>(frames);
    return true;
  }
  // Until the bucket holds something again.
  retryAfter =
      static_cast<int>(std::ceil((1.0 - slot.frames) * 60 / static_cast<double>(framesPerMinute_)));
  return false;
}
