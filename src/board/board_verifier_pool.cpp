// The verifier pool: one thread per worker process, each sending its worker one job at a time
// over a socket pair and waiting for the answer no longer than the job's limit.
#include "board/board_verifier_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "board/board_verify_wire.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class Io { kDone, kTooLate, kBroken };

// Waits until fd is ready for events or the deadline passes.
Io WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return Io::kTooLate;
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 60'000)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Io::kBroken;
    if (n > 0) return Io::kDone;
  }
}

Io SendAll(int fd, const uint8_t* data, size_t size, Clock::time_point deadline) {
  while (size > 0) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return Io::kBroken;
    const Io ready = WaitFor(fd, POLLOUT, deadline);
    if (ready != Io::kDone) return ready;
  }
  return Io::kDone;
}

Io ReceiveAll(int fd, uint8_t* data, size_t size, Clock::time_point deadline) {
  while (size > 0) {
    const ssize_t n = recv(fd, data, size, MSG_DONTWAIT);
    if (n == 0) return Io::kBroken;
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return Io::kBroken;
    const Io ready = WaitFor(fd, POLLIN, deadline);
    if (ready != Io::kDone) return ready;
  }
  return Io::kDone;
}

VerifyResult Failed(const char* error) {
  VerifyResult result;
  result.status = VerifyStatus::kFailed;
  result.error = error;
  return result;
}

}  // namespace

VerifierPool::VerifierPool(std::string program, std::vector<std::string> args, int workers,
                           int queue, std::chrono::milliseconds jobLimit)
    : program_(std::move(program)),
      args_(std::move(args)),
      queue_(static_cast<size_t>(std::max(queue, 0))),
      jobLimit_(jobLimit) {
  // Each worker is started and replaced by its own thread: the kernel sends a child its
  // parent-death signal when the thread that forked it ends, so that thread must outlive it.
  for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { Serve(); });
}

VerifierPool::~VerifierPool() {
  Shutdown();
}

bool VerifierPool::Submit(std::vector<uint8_t> replay, Done done) {
  Job job;
  job.tooLong = replay.size() > kMaxVerifyBytes;
  if (!job.tooLong) job.replay = std::move(replay);
  job.done = std::move(done);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || jobs_.size() >= queue_) return false;
    jobs_.push_back(std::move(job));
  }
  ready_.notify_one();
  return true;
}

size_t VerifierPool::Waiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobs_.size();
}

void VerifierPool::Shutdown() {
  std::lock_guard<std::mutex> once(shutdown_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  // With no worker threads (workers 0) nobody else answers what waits.
  std::deque<Job> left;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    left.swap(jobs_);
  }
  for (Job& job : left) job.done(Failed("the verifier was stopped"));
}

void VerifierPool::Serve() {
  Worker worker;
  Start(worker);
  for (;;) {
    Job job;
    bool stopping = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) break;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      stopping = stopping_;
    }
    VerifyResult result;
    if (stopping) {
      result = Failed("the verifier was stopped");
    } else if (job.tooLong) {
      result.status = VerifyStatus::kDamaged;
      result.error = "the replay is longer than " + std::to_string(kMaxVerifyBytes) + " bytes";
    } else {
      result = Play(worker, job.replay);
    }
    job.replay = {};
    job.done(std::move(result));
  }
  Stop(worker);
}

VerifyResult VerifierPool::Play(Worker& worker, const std::vector<uint8_t>& replay) {
  if (worker.pid < 0 && !Start(worker)) return Failed("the verifier failed");
  const Clock::time_point deadline = Clock::now() + jobLimit_;
  uint8_t length[kVerifyLengthBytes];
  PutVerifyLength(length, static_cast<uint32_t>(replay.size()));
  Io io = SendAll(worker.fd, length, sizeof length, deadline);
  if (io == Io::kDone) io = SendAll(worker.fd, replay.data(), replay.size(), deadline);
  if (io == Io::kDone) io = ReceiveAll(worker.fd, length, sizeof length, deadline);
  std::vector<uint8_t> message;
  if (io == Io::kDone) {
    const uint32_t size = GetVerifyLength(length);
    if (size > kMaxVerifyResultBytes) {
      io = Io::kBroken;
    } else {
      message.resize(size);
      io = ReceiveAll(worker.fd, message.data(), size, deadline);
    }
  }
  VerifyResult result;
  if (io == Io::kDone && DecodeVerifyResult(message.data(), message.size(), result)) {
    return result;
  }
  // The worker is dead, stuck or talking nonsense: a new one takes its place.
  Stop(worker);
  Start(worker);
  return Failed(io == Io::kTooLate ? "verification took too long" : "the verifier failed");
}

bool VerifierPool::Start(Worker& worker) const {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  // Everything the child needs is made before the fork: after it, in a process with many
  // threads, the child may only make system calls until it runs the program.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program_.c_str()));
  for (const std::string& arg : args_) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const long openMax = sysconf(_SC_OPEN_MAX);
  sigset_t none;
  sigemptyset(&none);
  const pid_t pid = fork();
  if (pid == 0) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    // Above 2 first, so that neither dup2 below is a no-op that leaves close-on-exec set.
    const int end = fcntl(ends[1], F_DUPFD, 3);
    if (end < 0 || dup2(end, 0) != 0 || dup2(end, 1) != 1) _exit(127);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (syscall(SYS_close_range, 3u, ~0u, 0u) != 0) {
      for (long fd = 3; fd < openMax; ++fd) close(static_cast<int>(fd));
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return false;
  }
  worker.pid = pid;
  worker.fd = ends[0];
  return true;
}

void VerifierPool::Stop(Worker& worker) {
  if (worker.fd >= 0) close(worker.fd);
  worker.fd = -1;
  if (worker.pid < 0) return;
  kill(worker.pid, SIGKILL);
  while (waitpid(worker.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  worker.pid = -1;
}
