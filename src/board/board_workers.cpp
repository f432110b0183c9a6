// A plain thread pool whose queue has a ceiling.
#include "board/board_workers.h"

#include <algorithm>

// Runs queued jobs on a fixed set of threads, with at least one thread and one queue place. One
// mutex guards jobs_ and stopping_; ready_ wakes workers, and room_ wakes callers waiting in
// enqueue. Jobs run outside the lock.
BoundedWorkers::BoundedWorkers(size_t threads, size_t queued)
    : queued_(std::max<size_t>(queued, 1)) {
  for (size_t i = 0; i < std::max<size_t>(threads, 1); ++i)
    threads_.emplace_back([this] { Work(); });
}

BoundedWorkers::~BoundedWorkers() {
  // shutdown empties threads_, so an earlier explicit call is not repeated.
  if (!threads_.empty()) shutdown();
}

void BoundedWorkers::enqueue(std::function<void()> fn) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return jobs_.size() < queued_ || stopping_; });
    jobs_.push_back(std::move(fn));
  }
  ready_.notify_one();
}

void BoundedWorkers::shutdown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  room_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

void BoundedWorkers::Work() {
  for (;;) {
    std::function<void()> fn;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [&] { return !jobs_.empty() || stopping_; });
      // Stopping ends a worker only once the queue is empty.
      if (jobs_.empty()) return;
      fn = std::move(jobs_.front());
      jobs_.pop_front();
    }
    room_.notify_one();
    fn();
  }
}
