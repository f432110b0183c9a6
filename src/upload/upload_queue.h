// The uploader's queue as its runners see it: the state the game and the runner share, what
// to send next and what an answer changes.
#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "upload/ticket_shelf.h"
#include "upload/upload_post.h"
#include "upload/uploader.h"

// The state the game thread and the runner share; the runner keeps it alive.
struct BoardUploader::Shared {
  std::string address;
  std::array<std::string, 2> ticketAddress;  // each mode's; empty when no tickets are fetched
  TicketShelf tickets;
  std::filesystem::path folder;
  BoardOutcomeSink sink;
  std::set<std::string> sent;  // the sent list; only the runner touches it once started
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::string> queue;
  std::map<std::string, std::string> notes;  // what Add said of a replay, until it is settled
  bool stopping = false;
  bool busy = false;
  bool done = false;
  std::atomic<bool> cancel{false};
};

// The next queued replay not yet answered, with its bytes (one that cannot be read is reported
// and skipped); false when the queue is empty or the uploader is stopping.
bool TakeNextReplay(BoardUploader::Shared& s, std::string& name, std::vector<uint8_t>& bytes);
// Fetches with post (the system's, or a stand-in in tests) every ticket due, one after another;
// false when cancel was set during one.
bool FetchDueTickets(BoardUploader::Shared& s,
                     const std::function<BoardPostResult(const std::string&)>& post);
// Records what the post of name came to: a final answer goes into the sent list; the outcome
// goes to the sink; any other answer empties the queue until the next Add or start.
void SettleReplay(BoardUploader::Shared& s, const std::string& name, const BoardPostResult& result);
