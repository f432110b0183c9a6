// Sending the saved replays to the board from a background thread, so that the game never
// waits on the network.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "upload/ticket_shelf.h"
#include "upload/upload_settings.h"

// What one answered or failed post comes to: the corner message (letters, digits, space and
// . : - / ( ) ' only) and the line written on standard error.
struct BoardOutcome {
  std::string corner;
  std::string line;
};
using BoardOutcomeSink = std::function<void(const BoardOutcome&)>;

// Posts replays of folder to the board of settings, one at a time, on a thread of its own.
// At start it queues every replay in folder that board-sent.txt does not list (the best-*.krp
// copies aside); Add queues one more. A replay the board answered (201, 409, 422, 400) goes
// into board-sent.txt and is never sent again; any other outcome leaves it for the next start,
// or for the next Add of this run. With tickets, it also keeps one ticket of each mode fetched
// ahead on the same thread: at start, after each one is taken, and when one goes stale.
class BoardUploader {
 public:
  // Starts the thread; each outcome goes to sink, on that thread.
  BoardUploader(const BoardSettings& settings, const std::filesystem::path& folder,
                BoardOutcomeSink sink, bool tickets = false);
  // Gives up the post in flight and waits for the thread at most about a second; one still
  // running then is left to end on its own.
  ~BoardUploader();
  BoardUploader(const BoardUploader&) = delete;
  BoardUploader& operator=(const BoardUploader&) = delete;

  // Queues the replay folder/name (a plain file name) to be sent; note (e.g. "offline") is
  // added to what a free run's outcome says.
  void Add(const std::string& name, const std::string& note = "");
  // The fresh ticket of mode (0 normal, 1 extra), taken: the next is fetched in the
  // background; nullopt when none is on hand. Never waits on the network.
  std::optional<BoardTicket> TakeTicket(int mode);
  // True when the last try for mode's ticket could not reach the board.
  bool TicketsOffline(int mode) const;
  // Blocks until every queued replay has been tried and no ticket is due or being fetched (for
  // tests); false after timeoutMillis.
  bool WaitIdle(int timeoutMillis);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

// The corner message and stderr line for one post's result (status 0: no answer): "rank 3 on
// the board", "held for review", "kept as a free run: <the board's reason>" with " (note)" when
// note is not empty, ...
BoardOutcome DescribeBoardAnswer(const std::string& file, int status, const std::string& body,
                                 const std::string& error, const std::string& note = "");
// True for the statuses that settle a replay for good: 201, 400, 409, 422.
bool BoardAnswerIsFinal(int status);
// The uploader of config.ini's section Board, with tickets, outcomes shown in the corner and on
// standard error (and the page's status line in the browser); null (and nothing sent, no thread)
// when Url is empty, the settings are unusable (one line on standard error) or this build does not
// send replays itself.
std::unique_ptr<BoardUploader> StartBoardUploads(const std::filesystem::path& folder);
