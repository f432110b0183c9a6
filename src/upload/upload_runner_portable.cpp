// Posting and fetching tickets from a thread of the uploader's own, so that the game never
// waits on the network.
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/screen.h"
#include "upload/upload_queue.h"
#include "upload/upload_runner.h"

namespace {

using Clock = TicketShelf::Clock;

// Waits until there is something to do: a replay queued, a ticket due, or the stop.
void WaitForWork(BoardUploader::Shared& s, std::unique_lock<std::mutex>& lock) {
  for (;;) {
    if (s.stopping || !s.queue.empty()) return;
    auto next = Clock::time_point::max();
    if (s.ticketAddress[0].empty()) {
      s.wake.wait(lock);
      continue;
    }
    if (s.tickets.NextLook(Clock::now(), next)) return;
    if (next == Clock::time_point::max()) {
      s.wake.wait(lock);
    } else {
      s.wake.wait_until(lock, next);
    }
  }
}

void Run(const std::shared_ptr<BoardUploader::Shared>& s) {
  std::string name;
  std::vector<uint8_t> bytes;
  const auto post = [&s](const std::string& address) { return PostReplay(address, {}, s->cancel); };
  for (;;) {
    {
      std::unique_lock lock(s->mutex);
      s->busy = false;
      s->wake.notify_all();
      WaitForWork(*s, lock);
      if (s->stopping) break;
      s->busy = true;
    }
    // Tickets first: the next stage may want one soon.
    if (!FetchDueTickets(*s, post)) break;
    while (TakeNextReplay(*s, name, bytes)) {
      const BoardPostResult result = PostReplay(s->address, bytes, s->cancel);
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

void ShowBoardOutcome(const BoardOutcome& outcome) {
  std::fprintf(stderr, "%s\n", outcome.line.c_str());
  if (!outcome.corner.empty()) ShowOverlayLater(outcome.corner);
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
