// What a stored run becomes (ranked, free or held) and what an operator may change, decided in
// one place for both databases: each store gives the steps on the transaction it has open.
#pragma once
#include <string>

#include "board/board_store.h"
#include "board/board_ticket.h"

// One store's statements, each run on its open transaction.
class BoardSteps {
 public:
  virtual ~BoardSteps() = default;
  // The ticket with this hash; false when none is stored.
  virtual bool FindTicket(const ReplayHash& hash, TicketRow& ticket) = 0;
  // The rank a ranked run of mode with score and id has (or would have): 1 + the ranked runs
  // before it.
  virtual int64_t RankOf(uint8_t mode, int32_t score, int64_t id) = 0;
  // Inserts a run and its replay with status and reason; false when its identity is taken.
  virtual bool Insert(const NewRun& run, RunStatus status, const std::string& reason,
                      int64_t& id) = 0;
  // Marks the ticket spent by run id; false when it is spent already.
  virtual bool Spend(const ReplayHash& ticket, int64_t id) = 0;
  // A run's row; false when there is none.
  virtual bool Find(int64_t id, RunRow& row) = 0;
  virtual void SetStatus(int64_t id, RunStatus status, const std::string& reason) = 0;
  virtual void SetName(int64_t id, const std::string& name) = 0;
  // One more (delta 1) or one less (-1) ranked run of mode with score in the rank counts.
  virtual void Count(uint8_t mode, int32_t score, int delta) = 0;
  virtual void Audit(int64_t atMs, const std::string& who, const std::string& action, int64_t id,
                     const std::string& detail) = 0;
};

// Stores run: ranked when its ticket allows it (and spends the ticket), held when it would enter
// the best run.reviewTop, else free with the reason. false when its identity is taken.
bool AdmitRun(BoardSteps& steps, const NewRun& run, AddedRun& added);
// An operator's change, with its audit row; "" when done, else why not.
std::string ChangeStoredRun(BoardSteps& steps, int64_t id, RunChange change,
                            const std::string& text, const std::string& who, int64_t atMs);
