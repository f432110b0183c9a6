// The stages' starts from the board's tickets, one taken for each stage.
#include "app/board_tickets.h"

#include <algorithm>

#include "stage/stage_start.h"

// Hooks a lambda into stage starting that turns a board ticket into a seeded start and rewrites
// note_ on each call; the destructor unhooks it because it captures this.
BoardTicketStarts::BoardTicketStarts(BoardUploader& board) {
  SetStageStartProvider([this, &board](uint8_t mode) {
    const std::optional<BoardTicket> ticket = board.TakeTicket(mode);
    // A ticket of any other length counts as none, so the copy below always writes exactly
    // kStageTicketSize characters.
    if (!ticket || ticket->text.size() != kStageTicketSize) {
      note_ = board.TicketsOffline(mode) ? "offline" : "";
      return DefaultStageStart();
    }
    note_.clear();
    StageStart start;
    start.seed = ticket->seed;
    std::copy(ticket->text.begin(), ticket->text.end(), start.ticket.begin());
    return start;
  });
}

BoardTicketStarts::~BoardTicketStarts() {
  SetStageStartProvider(nullptr);
}
