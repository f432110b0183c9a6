// Posting from a thread of the uploader's own, so that the game never waits on the network.
#include <chrono>
#include <thread>

#include "upload/board_queue.h"
#include "upload/board_runner.h"

namespace {

// Runs the queue on a detached thread that sleeps until there is a name to send or a stop. The
// mutex guards queue, stopping, busy and done, and one condition variable serves the runner,
// WaitIdle and StopBoardRunner, hence notify_all. The thread holds its own shared_ptr, so the
// state outlives an uploader that stops waiting.
void Run(const std::shared_ptr<BoardUploader::Shared>& s) {
  std::string name;
  std::vector<uint8_t> bytes;
  for (;;) {
    {
      std::unique_lock lock(s->mutex);
      s->busy = false;
      s->wake.notify_all();
      s->wake.wait(lock, [&] { return s->stopping || !s->queue.empty(); });
      if (s->stopping) break;
      s->busy = true;
    }
    while (TakeNextReplay(*s, name, bytes)) {
      const BoardPostResult result = PostReplay(s->address, bytes, s->cancel);
      // A cancelled post is not settled: its name stays out of the sent list, and the next start
      // queues it again.
      if (s->cancel.load()) break;
      SettleReplay(*s, name, result);
    }
    if (s->cancel.load()) break;
  }
  std::lock_guard lock(s->mutex);
  s->busy = false;
  s->done = true;
  s->wake.notify_all();
}

}  // namespace

bool BoardRunnerSends() {
  return BoardPostBuiltIn();
}

BoardSettings BoardRunnerSettings() {
  return LoadBoardSettings();
}

void StartBoardRunner(const std::shared_ptr<BoardUploader::Shared>& s) {
  std::thread([s] { Run(s); }).detach();
}

void WakeBoardRunner(const std::shared_ptr<BoardUploader::Shared>& s) {
  std::lock_guard lock(s->mutex);
  s->wake.notify_all();
}

void StopBoardRunner(const std::shared_ptr<BoardUploader::Shared>& s) {
  std::unique_lock lock(s->mutex);
  s->stopping = true;
  s->cancel = true;
  s->wake.notify_all();
  s->wake.wait_for(lock, std::chrono::milliseconds(900), [&] { return s->done; });
}
