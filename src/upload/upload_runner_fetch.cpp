// Posting from the browser: the page's fetch sends one replay at a time and hands the answer
// back through kessaria_board_answer, and asks for one ticket at a time, answered through
// kessaria_ticket_answer, so the game's frames never wait on the network. Everything runs on the
// page's one event loop. The settings are the page's: its Board setting, or the board that
// serves the page.
#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <cstdio>

#include "platform/screen.h"
#include "upload/upload_queue.h"
#include "upload/upload_runner.h"

namespace {

// The uploader of this page while it runs; one at a time.
std::shared_ptr<BoardUploader::Shared> g_uploads;
std::string g_inFlight;     // the replay whose post is under way, "" none
int g_ticketInFlight = -1;  // the mode whose ticket is asked for, -1 none
int g_ticketTimer = 0;      // the interval that looks for stale tickets and retries, 0 none

EM_JS(void, FetchReplay, (const char* address, const uint8_t* bytes, int size),
      { Module["kessariaBoard"].post(UTF8ToString(address), HEAPU8.slice(bytes, bytes + size)); });

EM_JS(void, FetchTicket, (const char* address),
      { Module["kessariaBoard"].ticket(UTF8ToString(address)); });

EM_JS(void, TellPage, (const char* text), { Module["kessariaBoard"].tell(UTF8ToString(text)); });

// One of the page's texts (0 the board's address, 1 the name, 2 the last answer's body, 3 the
// last failure, 4 the last ticket answer's body, 5 its failure) into out, cut to size bytes; its
// whole length in bytes.
EM_JS(int, PageBoardText, (int which, char* out, int size), {
  var board = Module["kessariaBoard"];
  var text = board ? String([
    board.url, board.name, board.answer, board.error, board.ticketAnswer, board.ticketError
  ][which] || "")
                   : "";
  if (size > 0) stringToUTF8(text, out, size);
  return lengthBytesUTF8(text);
});

std::string PageText(int which) {
  const int length = PageBoardText(which, nullptr, 0);
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  PageBoardText(which, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

// Asks for the next ticket due, if none is asked for already.
void FetchNextTicket() {
  if (!g_uploads || g_uploads->ticketAddress[0].empty() || g_ticketInFlight >= 0) return;
  auto next = TicketShelf::Clock::time_point::max();
  const int mode = g_uploads->tickets.Due(TicketShelf::Clock::now(), next);
  if (mode < 0) return;
  g_ticketInFlight = mode;
  FetchTicket(g_uploads->ticketAddress[mode].c_str());
}

void LookForTickets(void* /*unused*/) {
  FetchNextTicket();
}

void SendNext() {
  FetchNextTicket();
  if (!g_uploads || !g_inFlight.empty()) return;
  std::vector<uint8_t> bytes;
  std::string name;
  if (!TakeNextReplay(*g_uploads, name, bytes)) return;
  g_inFlight = name;
  g_uploads->busy = true;
  FetchReplay(g_uploads->address.c_str(), bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

// The page's fetch has ended: status 0 when no answer came (the page then holds why).
extern "C" EMSCRIPTEN_KEEPALIVE void kessaria_board_answer(int status) {
  if (!g_uploads || g_inFlight.empty()) return;
  const std::string name = g_inFlight;
  g_inFlight.clear();
  g_uploads->busy = false;
  BoardPostResult result;
  result.status = status;
  result.body = PageText(2);
  result.error = PageText(3);
  SettleReplay(*g_uploads, name, result);
  SendNext();
}

// The page's ticket fetch has ended: status 0 when no answer came.
extern "C" EMSCRIPTEN_KEEPALIVE void kessaria_ticket_answer(int status) {
  if (!g_uploads || g_ticketInFlight < 0) return;
  const int mode = g_ticketInFlight;
  g_ticketInFlight = -1;
  BoardPostResult result;
  result.status = status;
  result.body = PageText(4);
  result.error = PageText(5);
  g_uploads->tickets.Settle(mode, result, TicketShelf::Clock::now());
  FetchNextTicket();
}

bool BoardRunnerSends() {
  return true;
}

BoardSettings BoardRunnerSettings() {
  return {PageText(0), PageText(1)};
}

void ShowBoardOutcome(const BoardOutcome& outcome) {
  std::fprintf(stderr, "%s\n", outcome.line.c_str());
  if (outcome.corner.empty()) return;
  ShowOverlayLater(outcome.corner);
  TellPage(outcome.corner.c_str());
}

void StartBoardRunner(const std::shared_ptr<BoardUploader::Shared>& s) {
  g_uploads = s;
  g_inFlight.clear();
  g_ticketInFlight = -1;
  if (!s->ticketAddress[0].empty() && g_ticketTimer == 0) {
    g_ticketTimer = emscripten_set_interval(LookForTickets, 5000, nullptr);
  }
  SendNext();
}

void WakeBoardRunner(const std::shared_ptr<BoardUploader::Shared>& /*s*/) {
  SendNext();
}

void StopBoardRunner(const std::shared_ptr<BoardUploader::Shared>& s) {
  // A post in flight is left to end on its own; its answer then finds no uploader.
  s->stopping = true;
  s->done = true;
  if (g_uploads == s) g_uploads.reset();
  g_inFlight.clear();
  g_ticketInFlight = -1;
  if (g_ticketTimer != 0) emscripten_clear_interval(g_ticketTimer);
  g_ticketTimer = 0;
}
