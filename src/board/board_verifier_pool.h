// Replays verified in a fixed number of worker processes, apart from the server's threads: a
// bounded queue of jobs, taken in order, each answered once on the pool's own threads.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/board_verify.h"

class VerifierPool {
 public:
  using Done = std::function<void(VerifyResult)>;

  // Starts workers processes, each program run with args (so that it runs RunVerifyWorker on
  // its standard input and output), and a thread in this process for each. At most queue jobs
  // wait for a worker; a job that takes longer than jobLimit is stopped.
  VerifierPool(std::string program, std::vector<std::string> args, int workers, int queue,
               std::chrono::milliseconds jobLimit);
  // Shutdown().
  ~VerifierPool();
  VerifierPool(const VerifierPool&) = delete;
  VerifierPool& operator=(const VerifierPool&) = delete;

  // Queues a replay; done is called once with its result, on one of the pool's threads; it must
  // not throw, nor shut down or destroy the pool. false at once, without calling done, when queue
  // jobs are already waiting or the pool is shut down. A replay longer than kMaxVerifyBytes is
  // answered kDamaged without being kept. A worker that dies or takes too long is replaced and the
  // job is kFailed.
  bool Submit(std::vector<uint8_t> replay, Done done);
  // Jobs queued and not yet taken by a worker.
  size_t Waiting() const;
  // Lets the jobs being played finish, answers the waiting ones kFailed, stops the workers and
  // waits for them. Later calls do nothing.
  void Shutdown();

 private:
  struct Job {
    std::vector<uint8_t> replay;
    Done done;
    bool tooLong = false;
  };
  struct Worker {
    pid_t pid = -1;
    int fd = -1;  // this process's end of the worker's socket
  };

  void Serve();
  bool Start(Worker& worker) const;
  static void Stop(Worker& worker);
  VerifyResult Play(Worker& worker, const std::vector<uint8_t>& replay);

  const std::string program_;
  const std::vector<std::string> args_;
  const size_t queue_;
  const std::chrono::milliseconds jobLimit_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::mutex shutdown_;
  std::vector<std::thread> threads_;
};
