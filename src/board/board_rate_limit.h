// How many submissions one client address may make: a bucket of tokens per address, refilled
// at a steady rate, in a fixed table so that memory stays bounded however many addresses come.
#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  // perMinute submissions a minute, in bursts of up to perMinute; 0 turns the limit off.
  // slots is how many addresses are tracked at once (a new address takes the slot of an
  // old one that hashes alike).
  explicit RateLimiter(int perMinute, size_t slots = 16384);
  // Takes one token for address at now; false when its bucket is empty. Then retryAfter says
  // in how many whole seconds the next token is there.
  bool Allow(const std::string& address, Clock::time_point now, int& retryAfter);

 private:
  struct Slot {
    uint64_t key = 0;  // hash of the address; 0 for an empty slot
    double tokens = 0;
    Clock::time_point last{};
  };
  int perMinute_;
  std::mutex mutex_;
  std::vector<Slot> slots_;
};
