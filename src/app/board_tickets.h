// The stages' starts from the board's tickets: while installed, a stage that starts with a
// fresh ticket of its mode on hand plays from the ticket's seed and records the ticket; any
// other plays as a free run, from the default start.
#pragma once
#include <string>

#include "upload/uploader.h"

class BoardTicketStarts {
 public:
  // Installs the stages' provider taking tickets from board, which must outlive this.
  explicit BoardTicketStarts(BoardUploader& board);
  // Restores the default provider.
  ~BoardTicketStarts();
  BoardTicketStarts(const BoardTicketStarts&) = delete;
  BoardTicketStarts& operator=(const BoardTicketStarts&) = delete;

  // What the last stage's start adds to what its run became: "offline" when it had no ticket
  // because the board could not be reached, else "".
  const std::string& LastNote() const { return note_; }

 private:
  std::string note_;
};
