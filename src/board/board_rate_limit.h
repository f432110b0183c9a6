// What one client address may ask of the verifier: submissions a minute, and game time a minute
// (the frames its replays make the server play). Two buckets per address, refilled at a steady
// rate, in a fixed table so that memory stays bounded however many addresses come.
#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  // perMinute submissions a minute, in bursts of up to perMinute; framesPerMinute frames of
  // play a minute. 0 turns either limit off. slots is how many addresses are tracked at once
  // (a new address takes the slot of an old one that hashes alike).
  RateLimiter(int perMinute, int64_t framesPerMinute, size_t slots = 16384);
  // Takes one submission for address at now; false when its bucket is empty. Then retryAfter
  // says in how many whole seconds the next one is there.
  bool Allow(const std::string& address, Clock::time_point now, int& retryAfter);
  // Charges frames of play to address: allowed while any of its game time is left, so one run
  // may be longer than a minute's budget, and the address then waits until the debt is repaid.
  // false (with retryAfter) when nothing is left.
  bool Charge(const std::string& address, int64_t frames, Clock::time_point now, int& retryAfter);

 private:
  struct Slot {
    uint64_t key = 0;  // hash of the address; 0 for an empty slot
    double tokens = 0;
    double frames = 0;
    Clock::time_point last{};
  };
  Slot& Refill(const std::string& address, Clock::time_point now);

  int perMinute_;
  int64_t framesPerMinute_;
  std::mutex mutex_;
  std::vector<Slot> slots_;
};
