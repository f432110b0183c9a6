// The board uploader: a queue of replay names, posted one after another by the system's runner.
#include "upload/uploader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

#include "files/whole_file.h"
#include "upload/sent_list.h"
#include "upload/upload_queue.h"
#include "upload/upload_runner.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMaxSentReplaySize = 2 << 20;

// The value of "key":<number> in a JSON answer, or -1.
long JsonNumber(const std::string& body, const std::string& key) {
  const size_t at = body.find("\"" + key + "\":");
  if (at == std::string::npos) return -1;
  // Skips the key, its two quotes and the colon: in {"rank":3} the match is at 1, and 1 + 4 + 3 =
  // 8 is the digit. Text with a space after the colon gives -1.
  size_t i = at + key.size() + 3;
  long value = 0;
  bool any = false;
  // The bound is tested before multiplying, so value ends at 999999999 at most and fits a 32-bit
  // long.
  while (i < body.size() && body[i] >= '0' && body[i] <= '9' && value < 100000000) {
    value = value * 10 + (body[i++] - '0');
    any = true;
  }
  return any ? value : -1;
}

// The value of "key":"<text>" in a JSON answer (the board's "error" line, ...), its escapes left
// as they are, control characters dropped.
std::string JsonText(const std::string& body, const std::string& name) {
  // The pattern includes the value's opening quote, so a number or null under this name reads as
  // empty.
  const std::string key = "\"" + name + "\":\"";
  const size_t at = body.find(key);
  if (at == std::string::npos) return {};
  std::string text;
  for (size_t i = at + key.size(); i < body.size() && text.size() < 200; ++i) {
    // A quote after a backslash belongs to the text. Looking back one byte is in range because i
    // starts past the key.
    if (body[i] == '"' && body[i - 1] != '\\') break;
    if (static_cast<unsigned char>(body[i]) >= ' ') text += body[i];
  }
  return text;
}

// The replays of folder not yet answered, oldest name first; the best-*.krp copies aside.
std::vector<std::string> Unsent(const fs::path& folder) {
  const std::set<std::string> sent = ReadSentList(folder);
  std::vector<std::string> names;
  std::error_code ec;
  // With ec, a missing folder ends the loop and yields no names instead of throwing.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!IsReplayListName(name) || name.rfind("best-", 0) == 0 || sent.count(name)) continue;
    if (it->is_regular_file(ec)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// DescribeBoardAnswer must agree with this set: its other cases, 0 and the default, promise that
// the replay is sent later.
bool BoardAnswerIsFinal(int status) {
  return status == 201 || status == 400 || status == 409 || status == 422;
}

BoardOutcome DescribeBoardAnswer(const std::string& file, int status, const std::string& body,
                                 const std::string& error, const std::string& note) {
  const std::string head = "kessaria: board: " + file + ": ";
  const std::string said = JsonText(body, "error");
  switch (status) {
    case 0:
      return {"board not reached - sent later", head + "not reached (" + error + "), sent later"};
    // The braces are required, since later cases may not jump over these initialised locals.
    // Inside them status is the answer's text and hides the number.
    case 201: {
      // Kept, but not ranked: not from a ticket of the board's, or waiting for its review.
      const std::string status = JsonText(body, "status");
      if (status == "free") {
        std::string kept = "kept as a free run";
        const std::string reason = JsonText(body, "reason");
        // With reason "no ticket" and note "offline" this ends as "kept as a free run: no ticket
        // (offline)".
        if (!reason.empty()) kept += ": " + reason;
        if (!note.empty()) kept += " (" + note + ")";
        return {kept, head + kept};
      }
      if (status == "held") return {"held for review", head + "held for review"};
      const long rank = JsonNumber(body, "rank");
      const std::string ranked =
          "rank " + (rank > 0 ? std::to_string(rank) : "?") + " on the board";
      return {ranked, head + ranked};
    }
    case 409:
      return {"already on the board", head + "already on the board"};
    case 422:
      return {"board: does not play as recorded", head + "refused: " + said};
    case 400:
      return {"board refused the replay", head + "refused: " + said};
    default:
      return {"board answered " + std::to_string(status) + " - sent later",
              head + "answered " + std::to_string(status) +
                  (said.empty() ? "" : " (" + said + ")") + ", sent later"};
  }
}

BoardUploader::BoardUploader(const BoardSettings& settings, const fs::path& folder,
                             BoardOutcomeSink sink, bool tickets)
    : shared_(std::make_shared<Shared>()) {
  shared_->address = BoardRunsAddress(settings);
  // Without tickets both addresses stay empty, and the runners test the first one to see whether
  // tickets are wanted.
  if (tickets) {
    for (int mode = 0; mode < 2; ++mode) {
      shared_->ticketAddress[mode] = BoardTicketAddress(settings, TicketModeName(mode));
    }
  }
  shared_->folder = folder;
  shared_->sink = std::move(sink);
  shared_->sent = ReadSentList(folder);
  for (const std::string& name : Unsent(folder)) shared_->queue.push_back(name);
  // Must come last: the runner may start at once on another thread, and the fields above are
  // filled without the lock.
  StartBoardRunner(shared_);
}

BoardUploader::~BoardUploader() {
  StopBoardRunner(shared_);
}

void BoardUploader::Add(const std::string& name, const std::string& note) {
  if (!IsReplayListName(name)) return;
  {
    // The lock ends with this block because the threaded WakeBoardRunner takes the same mutex,
    // which would deadlock if still held. An empty note leaves an earlier one for the name in
    // place.
    std::lock_guard lock(shared_->mutex);
    shared_->queue.push_back(name);
    if (!note.empty()) shared_->notes[name] = note;
  }
  WakeBoardRunner(shared_);
}

std::optional<BoardTicket> BoardUploader::TakeTicket(int mode) {
  if (mode < 0 || mode > 1 || shared_->ticketAddress[mode].empty()) return std::nullopt;
  std::optional<BoardTicket> ticket = shared_->tickets.Take(mode, TicketShelf::Clock::now());
  WakeBoardRunner(shared_);
  return ticket;
}

bool BoardUploader::TicketsOffline(int mode) const {
  return mode >= 0 && mode <= 1 && shared_->tickets.Offline(mode);
}

bool FetchDueTickets(BoardUploader::Shared& s,
                     const std::function<BoardPostResult(const std::string&)>& post) {
  if (s.ticketAddress[0].empty()) return true;
  for (;;) {
    auto next = TicketShelf::Clock::time_point::max();
    const int mode = s.tickets.Due(TicketShelf::Clock::now(), next);
    if (mode < 0) return true;
    const BoardPostResult result = post(s.ticketAddress[mode]);
    // A cancelled request is not settled, so stopping is never recorded as a failed try.
    if (s.cancel.load()) return false;
    s.tickets.Settle(mode, result, TicketShelf::Clock::now());
  }
}

bool BoardUploader::WaitIdle(int timeoutMillis) {
  std::unique_lock lock(shared_->mutex);
  return shared_->wake.wait_for(lock, std::chrono::milliseconds(timeoutMillis), [&] {
    // A finished runner counts as idle even with names left. busy matters because a name leaves
    // the queue before its post ends.
    if (shared_->done) return true;
    if (shared_->busy || !shared_->queue.empty()) return false;
    return shared_->ticketAddress[0].empty() ||
           !shared_->tickets.Pending(TicketShelf::Clock::now());
  });
}

// Holds the lock only while popping, so Add need not wait for the file read.
bool TakeNextReplay(BoardUploader::Shared& s, std::string& name, std::vector<uint8_t>& bytes) {
  for (;;) {
    {
      std::lock_guard lock(s.mutex);
      if (s.stopping || s.queue.empty()) return false;
      name = s.queue.front();
      s.queue.pop_front();
    }
    // Catches a name queued twice: once the first copy is settled for good, the second is dropped.
    if (s.sent.count(name)) continue;
    if (ReadWholeFile((s.folder / name).string().c_str(), bytes, kMaxSentReplaySize) ==
        ReadResult::kOk) {
      return true;
    }
    s.sink({"", "kessaria: board: " + name + ": cannot be read"});
  }
}

void SettleReplay(BoardUploader::Shared& s, const std::string& name,
                  const BoardPostResult& result) {
  const bool final = BoardAnswerIsFinal(result.status);
  if (final) {
    // Inserted before saving, so even if the write fails this run does not post the replay again.
    s.sent.insert(name);
    if (!SaveSentList(s.folder, s.sent)) {
      s.sink({"", std::string("kessaria: board: cannot write ") + kSentListName});
    }
  }
  std::string note;
  {
    std::lock_guard lock(s.mutex);
    const auto it = s.notes.find(name);
    if (it != s.notes.end()) {
      note = it->second;
      // A note survives an answer that is not final, so a later try in this run can still report
      // it.
      if (final) s.notes.erase(it);
    }
  }
  s.sink(DescribeBoardAnswer(name, result.status, result.body, result.error, note));
  if (!final) {
    // The board is down or busy: the rest waits for the next replay of this run, or the
    // next start.
    std::lock_guard lock(s.mutex);
    // The dropped names are not in the sent list, so Unsent finds them again at the next start.
    s.queue.clear();
  }
}

std::unique_ptr<BoardUploader> StartBoardUploads(const fs::path& folder) {
  const BoardSettings settings = BoardRunnerSettings();
  // An empty Url is the silent off switch; it must be tested before BoardSettingsProblem, which
  // would report it as a bad address.
  if (settings.url.empty()) return nullptr;
  const std::string problem = BoardSettingsProblem(settings);
  if (!problem.empty() || !BoardRunnerSends()) {
    std::fprintf(stderr, "kessaria: board: nothing sent: %s\n",
                 problem.empty() ? "this build does not send replays" : problem.c_str());
    return nullptr;
  }
  return std::make_unique<BoardUploader>(settings, folder, ShowBoardOutcome, true);
}
