// The admin commands, each on a store opened with one connection; who made a change is the
// system user running the command.
#include "board/board_admin.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "board/board_http_message.h"
#include "board/board_review.h"
#include "board/board_store.h"

namespace {

constexpr const char* kUsage =
    "usage: kessaria-board admin --db FILE|postgresql://... COMMAND\n"
    "  held                      the runs held for review, with figures to judge them\n"
    "  release ID                puts a held run on the board\n"
    "  remove ID --reason TEXT   takes a run off every list (its replay stays)\n"
    "  rename ID NAME            gives a run another name\n"
    "  runs --name NAME          a name's runs\n";

// Returns the exit status for a bad command line, so a caller can print the error and leave in one
// statement.
int Usage(const std::string& error) {
  std::fprintf(stderr, "kessaria-board admin: %s\n%s", error.c_str(), kUsage);
  return 2;
}

// Goes by the effective user, so under sudo this is the user switched to. A uid without a passwd
// entry gives text such as "uid 1000", so the name is never empty for want of an entry.
std::string Who() {
  const passwd* user = getpwuid(geteuid());
  return user && user->pw_name ? user->pw_name : "uid " + std::to_string(geteuid());
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

const char* ModeName(uint8_t mode) {
  return mode == 1 ? "extra" : "normal";
}

// Fetches and measures each held run's replay in turn. A replay that is absent or cannot be
// measured costs only its own row the figures; the listing goes on.
void PrintHeld(BoardStore& store) {
  std::printf(
      "id\tmode\tname\tscore\tlength\tmisses\tone-frame presses\t"
      "arrival to bounce (least/median)\tmissed at top speed\n");
  for (const uint8_t mode : {0, 1}) {
    // A page of fewer than 100 rows is the last: 250 runs come as 100, 100 and 50, while exactly
    // 200 take a third, empty page to end the loop.
    for (int64_t offset = 0;; offset += 100) {
      const auto rows = store.Runs(mode, RunStatus::kHeld, 100, offset);
      for (const RunRow& row : rows) {
        std::vector<uint8_t> bytes;
        ReviewFigures f;
        std::string error;
        // When FindReplay fails, MeasureReplay is not called and error stays empty, which is how
        // "no replay" is told from a failed measurement below.
        const bool measured =
            store.FindReplay(row.id, bytes) && MeasureReplay(bytes.data(), bytes.size(), f, error);
        // The length is minutes and seconds at 60 frames a second: 5430 frames print as 1:30. The
        // row has no line break yet; either branch below ends it.
        std::printf("%lld\t%s\t%s\t%d\t%u:%02u", static_cast<long long>(row.id), ModeName(mode),
                    row.name.c_str(), row.score, row.frames / 3600, row.frames / 60 % 60);
        if (!measured) {
          std::printf("\t(not measured: %s)\n", error.empty() ? "no replay" : error.c_str());
          continue;
        }
        std::printf("\t%d\t%.0f%% of %d\t%d/%d\t%s\n", f.misses, 100 * f.oneFramePress, f.presses,
                    f.arrivalLeast, f.arrivalMedian, f.missedAtTopSpeed ? "yes" : "no");
      }
      if (rows.size() < 100) break;
    }
  }
}

void PrintRuns(const std::vector<RunRow>& rows) {
  std::printf("id\tmode\tname\tscore\tframes\tstatus\trank\treason\n");
  for (const RunRow& row : rows) {
    std::printf("%lld\t%s\t%s\t%d\t%u\t%s\t%lld\t%s\n", static_cast<long long>(row.id),
                ModeName(row.mode), row.name.c_str(), row.score, row.frames,
                RunStatusName(row.status), static_cast<long long>(row.rank), row.reason.c_str());
  }
}

}  // namespace

// The whole command line is checked before the store is opened, so a mistake in it returns 2
// without touching the database.
int RunBoardAdmin(int argc, const char* const* argv) {
  std::string db, reason, name;
  std::vector<std::string> words;
  bool hasReason = false, hasName = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--db" || arg == "--reason" || arg == "--name") {
      if (i + 1 >= argc) return Usage(arg + " needs a value");
      // The next argument is taken as the value whatever it looks like, even if it starts with
      // "--". When an option is repeated, its last value counts.
      const std::string value = argv[++i];
      if (arg == "--db") db = value;
      if (arg == "--reason") reason = value, hasReason = true;
      // The flag records that the option was given, so an empty --name passes the check below and
      // is looked up as it is.
      if (arg == "--name") name = value, hasName = true;
    } else if (arg.rfind("--", 0) == 0) {
      return Usage("unknown option " + arg);
    } else {
      words.push_back(arg);
    }
  }
  if (db.empty()) return Usage("--db is required");
  if (words.empty()) return Usage("a command is required");
  const std::string& command = words[0];
  // Counts the command word itself, so rename is 3: the command, ID and NAME. An unknown command
  // gets 2 here, but is refused before the count is compared.
  const size_t wanted = command == "held" || command == "runs" ? 1 : command == "rename" ? 3 : 2;
  if (command != "held" && command != "release" && command != "remove" && command != "rename" &&
      command != "runs") {
    return Usage("unknown command " + command);
  }
  if (words.size() != wanted)
    return Usage(command + " takes " + std::to_string(wanted - 1) + " argument(s)");
  if (command == "remove" && (!hasReason || reason.empty())) {
    return Usage("remove needs --reason TEXT");
  }
  if (command == "runs" && !hasName) return Usage("runs needs --name NAME");
  // Stays empty for held and runs, which both return before id is dereferenced.
  std::optional<int64_t> id;
  if (wanted >= 2) {
    id = ParseWholeNumber(words[1], 1, INT64_MAX);
    if (!id) return Usage("ID is a run's number, not " + words[1]);
  }
  try {
    auto store = OpenBoardStore(db, 1);
    if (command == "held") {
      PrintHeld(*store);
      return 0;
    }
    if (command == "runs") {
      PrintRuns(store->RunsNamed(name));
      return 0;
    }
    // Only release, remove and rename get this far, so the last case must be rename.
    const RunChange change = command == "release"  ? RunChange::kRelease
                             : command == "remove" ? RunChange::kRemove
                                                   : RunChange::kRename;
    // A rename passes its new name as the text; the other two pass the reason, which is empty for
    // a release without --reason.
    const std::string error =
        store->ChangeRun(*id, change, command == "rename" ? words[2] : reason, Who(), NowMs());
    // A refusal comes back as text and a failure as an exception; both end with status 1.
    if (!error.empty()) {
      std::fprintf(stderr, "kessaria-board admin: %s\n", error.c_str());
      return 1;
    }
    std::printf("run %lld: %s done\n", static_cast<long long>(*id), command.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kessaria-board admin: %s\n", e.what());
    return 1;
  }
}
