// A run is ranked only from an unspent ticket of its mode and seed, in its arrival window; the
// ticket is spent in the transaction that stores the run, so two runs of one ticket give one
// ranked run. A ranked run that would enter the top waits for an operator.
#include "board/board_admit.h"

#include "board/board_name.h"

namespace {

constexpr int64_t kLastId = INT64_MAX;  // a new run comes after every stored one

}  // namespace

const char* RunStatusName(RunStatus status) {
  switch (status) {
    case RunStatus::kRanked:
      return "ranked";
    case RunStatus::kFree:
      return "free";
    case RunStatus::kHeld:
      return "held";
    case RunStatus::kRemoved:
      return "removed";
  }
  return "free";
}

bool AdmitRun(BoardSteps& steps, const NewRun& run, AddedRun& added) {
  TicketRow ticket;
  const bool known = run.hasTicket && steps.FindTicket(run.ticket, ticket);
  std::string reason = TicketVerdict(known ? &ticket : nullptr, run.mode, run.seed, run.frames,
                                     run.submittedMs, run.ticketLifeMs);
  RunStatus status = RunStatus::kFree;
  if (reason.empty()) {
    const bool top =
        run.reviewTop > 0 && steps.RankOf(run.mode, run.score, kLastId) <= run.reviewTop;
    status = top ? RunStatus::kHeld : RunStatus::kRanked;
  }
  if (!steps.Insert(run, status, reason, added.id)) return false;
  // Another transaction may have spent the ticket since it was read: the run is free then.
  if (status != RunStatus::kFree && !steps.Spend(run.ticket, added.id)) {
    status = RunStatus::kFree;
    reason = "ticket spent";
    steps.SetStatus(added.id, status, reason);
  }
  if (status == RunStatus::kRanked) {
    steps.Count(run.mode, run.score, 1);
    added.rank = steps.RankOf(run.mode, run.score, added.id);
  }
  added.status = status;
  added.reason = reason;
  return true;
}

std::string ChangeStoredRun(BoardSteps& steps, int64_t id, RunChange change,
                            const std::string& text, const std::string& who, int64_t atMs) {
  RunRow row;
  if (!steps.Find(id, row)) return "no run " + std::to_string(id);
  const char* action = "";
  switch (change) {
    case RunChange::kRelease:
      if (row.status != RunStatus::kHeld) {
        return "run " + std::to_string(id) + " is " + RunStatusName(row.status) + ", not held";
      }
      steps.SetStatus(id, RunStatus::kRanked, "");
      steps.Count(row.mode, row.score, 1);
      action = "release";
      break;
    case RunChange::kRemove:
      if (text.empty()) return "a removal needs a reason";
      if (row.status == RunStatus::kRemoved) return "run " + std::to_string(id) + " is removed";
      steps.SetStatus(id, RunStatus::kRemoved, text);
      if (row.status == RunStatus::kRanked) steps.Count(row.mode, row.score, -1);
      action = "remove";
      break;
    case RunChange::kRename: {
      std::string name, error;
      if (!CheckBoardName(text, name, error)) return error;
      steps.SetName(id, name);
      steps.Audit(atMs, who, "rename", id, row.name + " -> " + name);
      return "";
    }
  }
  steps.Audit(atMs, who, action, id, text);
  return "";
}
