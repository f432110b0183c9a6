// The server's workers: a fixed number of threads and a bounded queue of accepted connections.
// When the queue is full the accepting thread waits, and new clients wait in the system's
// listen backlog instead of in memory.
#pragma once
#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class BoundedWorkers : public httplib::TaskQueue {
 public:
  BoundedWorkers(size_t threads, size_t queued);
  ~BoundedWorkers() override;
  // Queues a connection's work; waits while the queue is full.
  void enqueue(std::function<void()> fn) override;
  // Lets the queued work finish and stops the threads.
  void shutdown() override;

 private:
  void Work();

  size_t queued_;
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
};
