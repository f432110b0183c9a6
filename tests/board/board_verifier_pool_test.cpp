// The verifier pool against in-process verification: the same results from worker processes,
// its bounded queue in order, workers that die or overrun replaced, and every job answered once
// at shutdown. Also when a play counts as having reached play.
#include "board/board_verifier_pool.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/board_verify.h"
#include "replay/replay_bot.h"
#include "replay/replay_format.h"
#include "scene/scene.h"
#include "support/damaged_replays.h"
#include "support/test_env.h"

namespace {

using namespace std::chrono_literals;

// Jobs go to a VerifierPool with a callback from Answers, which files each result under its job
// number while the test thread blocks in WaitFor. To hold a worker busy at a known moment, tests
// start it with the HangOnce arguments and wait in HungWorker for its pid. They then kill it or
// let the job's limit end it, and look at what the waiting jobs get. The last test needs no pool:
// it builds replays from input runs and verifies them in process.
constexpr uint32_t kMinute = 60 * 60;  // frames

// The results of a pool's jobs, by the order they were submitted in.
class Answers {
 public:
  // The done of job i.
  VerifierPool::Done For(size_t i) {
    // The slots are grown before the callback exists, so its index is in range. The lock is needed
    // because earlier jobs may be answering on other threads while the vectors move. The callback
    // keeps a pointer to this object, so the Answers must outlive the pool; the tests declare it
    // first.
    std::lock_guard<std::mutex> lock(mutex_);
    if (results_.size() <= i) results_.resize(i + 1);
    if (calls_.size() <= i) calls_.resize(i + 1);
    return [this, i](VerifyResult r) {
      std::lock_guard<std::mutex> lock(mutex_);
      results_[i] = std::move(r);
      // A count and not a flag, so that a job answered twice shows as 2 in Calls.
      ++calls_[i];
      order_.push_back(i);
      changed_.notify_all();
    };
  }
  // Waits until n answers have come (at most a minute).
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested before the first wait, so answers that came before this call count
    // too. On a timeout the result is false.
    return changed_.wait_for(lock, 60s, [&] { return order_.size() >= n; });
  }
  // A copy, made under the lock. Job i must have been given to For before; without an answer yet,
  // the result is a default one.
  VerifyResult Result(size_t i) {
    std::lock_guard<std::mutex> lock(mutex_);
    return results_[i];
  }
  std::vector<int> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  std::vector<size_t> Order() {
    std::lock_guard<std::mutex> lock(mutex_);
    return order_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<VerifyResult> results_;
  std::vector<int> calls_;
  std::vector<size_t> order_;
};

// Waits until a worker started with --hang-once folder has taken its job; its pid.
pid_t HungWorker(const TempFolder& folder) {
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream in(folder / "pid");
    int pid = 0;
    // While the file is missing the read fails and the loop tries again. The worker writes the pid
    // under another name and renames it, so half a number is never read here.
    if (in >> pid) return pid;
    std::this_thread::sleep_for(5ms);
  }
  // Callers must check for this before they signal: kill with pid -1 would reach every process the
  // user may signal.
  return -1;
}

std::vector<std::string> HangOnce(const TempFolder& folder) {
  return {"--hang-once", folder.path().string()};
}

bool NoChildLeft() {
  // With a child still running waitpid gives 0, and with one that ended unreaped its pid; only
  // with no children at all does it fail with ECHILD. It looks at the whole test process, not at
  // one pool.
  return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

TEST(VerifierPool, GivesTheSameResultsAsVerifyingInProcess) {
  std::vector<std::vector<uint8_t>> replays = {
      RecordBotReplay(MODE_NORMAL, 1, 2 * kMinute), RecordBotReplay(MODE_EXTRA, 2, 2 * kMinute),
      RecordBotReplay(MODE_NORMAL, 3, kMinute / 2), RecordBotReplay(MODE_EXTRA, 4, kMinute)};
  // One that reads but plays to another score.
  std::vector<uint8_t> wrongScore = replays[2];
  const size_t scoreAt = test_support::ReplayScoreAt(wrongScore);
  test_support::PutReplay32(wrongScore, scoreAt,
                            test_support::GetReplay32(wrongScore, scoreAt) + 10);
  test_support::ResealReplay(wrongScore);
  // A copy, since push_back below may move the elements of replays. Each kind of damage starts
  // from it afresh.
  const std::vector<uint8_t> good = replays[0];
  for (const test_support::ReplayDamage& d : test_support::ReplayDamages()) {
    std::vector<uint8_t> bytes = good;
    d.damage(bytes);
    replays.push_back(bytes);
  }
  replays.push_back(wrongScore);
  std::vector<uint8_t> huge = good;
  // One byte past the limit. It must stay last in replays, with the wrong score just before it:
  // the checks below go by position.
  huge.resize(kMaxVerifyBytes + 1);
  replays.push_back(huge);

  Answers answers;
  {
    // The queue has room for all jobs, so no Submit is refused even if no worker has taken one
    // yet. The pool's scope ends before the check for children left.
    VerifierPool pool(KESSARIA_VERIFY_WORKER, {}, 3, static_cast<int>(replays.size()), 60s);
    for (size_t i = 0; i < replays.size(); ++i) {
      ASSERT_TRUE(pool.Submit(replays[i], answers.For(i)));
    }
    ASSERT_TRUE(answers.WaitFor(replays.size()));
  }
  for (size_t i = 0; i < replays.size(); ++i) {
    SCOPED_TRACE("replay " + std::to_string(i));
    const VerifyResult got = answers.Result(i);
    if (i == replays.size() - 1) {
      EXPECT_EQ(got.status, VerifyStatus::kDamaged);
      EXPECT_NE(got.error.find("longer than"), std::string::npos) << got.error;
      continue;
    }
    const VerifyResult expected = VerifyReplay(replays[i].data(), replays[i].size());
    EXPECT_EQ(got, expected) << got.error;
    // With 5 kinds of damage there would be 11 replays: 0 to 3 as recorded, 4 to 8 damaged, 9 with
    // the wrong score and 10 too long.
    if (i < 4) {
      EXPECT_EQ(got.status, VerifyStatus::kPlays);
      EXPECT_TRUE(got.reachedPlay);
    } else if (i < replays.size() - 2) {
      EXPECT_EQ(got.status, VerifyStatus::kDamaged);
      EXPECT_FALSE(got.error.empty());
    } else {
      EXPECT_EQ(got.status, VerifyStatus::kDoesNotPlay);
    }
  }
  EXPECT_EQ(answers.Calls(), std::vector<int>(replays.size(), 1));
  EXPECT_TRUE(NoChildLeft());
}

TEST(VerifierPool, RefusesJobsPastItsQueueAndTakesThemInOrder) {
  const std::vector<uint8_t> replay = RecordBotReplay(MODE_NORMAL, 5, kMinute / 4);
  const TempFolder folder("kessaria-verifier-");
  Answers answers;
  VerifierPool pool(KESSARIA_VERIFY_WORKER, HangOnce(folder), 1, 3, 60s);
  ASSERT_TRUE(pool.Submit(replay, answers.For(0)));
  // The pid appears only once the worker has read from job 0, so the queue is empty from here and
  // the counts below are exact.
  const pid_t hung = HungWorker(folder);
  ASSERT_GT(hung, 0);
  EXPECT_EQ(pool.Waiting(), 0u);
  for (size_t i = 1; i <= 3; ++i) ASSERT_TRUE(pool.Submit(replay, answers.For(i)));
  EXPECT_EQ(pool.Waiting(), 3u);
  bool called = false;
  EXPECT_FALSE(pool.Submit(replay, [&](const VerifyResult&) { called = true; }));
  EXPECT_EQ(pool.Waiting(), 3u);
  // Ends job 0 as failed, which is why the statuses are checked from job 1 on.
  kill(hung, SIGKILL);
  ASSERT_TRUE(answers.WaitFor(4));
  EXPECT_EQ(answers.Order(), (std::vector<size_t>{0, 1, 2, 3}));
  for (size_t i = 1; i <= 3; ++i) EXPECT_EQ(answers.Result(i).status, VerifyStatus::kPlays);
  EXPECT_FALSE(called);
}

TEST(VerifierPool, AWorkerThatDiesOrOverrunsIsReplacedAndItsJobFails) {
  struct Case {
    const char* name;
    bool killed;  // else the job's limit ends it
    const char* error;
  };
  const std::vector<uint8_t> replay = RecordBotReplay(MODE_EXTRA, 6, kMinute / 4);
  const VerifyResult expected = VerifyReplay(replay.data(), replay.size());
  for (const Case& c : {Case{"killed", true, "the verifier failed"},
                        Case{"overran", false, "verification took too long"}}) {
    SCOPED_TRACE(c.name);
    const TempFolder folder("kessaria-verifier-");
    Answers answers;
    // The killed case gets a limit too long to be what ends the job.
    VerifierPool pool(KESSARIA_VERIFY_WORKER, HangOnce(folder), 1, 4, c.killed ? 60s : 2s);
    // Taken before Submit, so the time measured can't be shorter than the job's own.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(pool.Submit(replay, answers.For(0)));
    const pid_t hung = HungWorker(folder);
    ASSERT_GT(hung, 0);
    if (c.killed) kill(hung, SIGKILL);
    ASSERT_TRUE(answers.WaitFor(1));
    if (!c.killed) {
      EXPECT_GE(std::chrono::steady_clock::now() - start, 2s);
    }
    const VerifyResult failed = answers.Result(0);
    EXPECT_EQ(failed.status, VerifyStatus::kFailed);
    EXPECT_EQ(failed.error, c.error);
    // The hung worker is gone, reaped, and a new one serves the next jobs.
    EXPECT_NE(kill(hung, 0), 0);
    // The new worker gets the same arguments but finds the folder claimed, so it verifies.
    for (size_t i = 1; i <= 2; ++i) ASSERT_TRUE(pool.Submit(replay, answers.For(i)));
    ASSERT_TRUE(answers.WaitFor(3));
    EXPECT_EQ(answers.Result(1), expected);
    EXPECT_EQ(answers.Result(2), expected);
  }
}

TEST(VerifierPool, ShutdownAnswersEveryJobOnceAndReapsTheWorkers) {
  const std::vector<uint8_t> replay = RecordBotReplay(MODE_NORMAL, 7, kMinute / 4);
  const TempFolder folder("kessaria-verifier-");
  Answers answers;
  VerifierPool pool(KESSARIA_VERIFY_WORKER, HangOnce(folder), 1, 8, 1s);
  // Job 0 holds the only worker until its limit; the others wait behind it.
  ASSERT_TRUE(pool.Submit(replay, answers.For(0)));
  ASSERT_GT(HungWorker(folder), 0);
  for (size_t i = 1; i <= 6; ++i) ASSERT_TRUE(pool.Submit(replay, answers.For(i)));
  pool.Shutdown();
  // Read with no WaitFor: Shutdown must have run every callback by the time it returns.
  EXPECT_EQ(answers.Calls(), std::vector<int>(7, 1));
  EXPECT_EQ(answers.Result(0).error, "verification took too long");
  for (size_t i = 1; i <= 6; ++i) {
    EXPECT_EQ(answers.Result(i).status, VerifyStatus::kFailed);
    EXPECT_EQ(answers.Result(i).error, "the verifier was stopped");
  }
  EXPECT_TRUE(NoChildLeft());
  EXPECT_FALSE(pool.Submit(replay, [](const VerifyResult&) {}));
  // A second call must answer nothing again.
  pool.Shutdown();
  EXPECT_EQ(answers.Calls(), std::vector<int>(7, 1));
}

// A replay from a bot game's start with the given input frame by frame.
std::vector<uint8_t> ReplayOf(bool paused, const std::vector<std::pair<uint8_t, uint32_t>>& runs) {
  const std::vector<uint8_t> bot = RecordBotReplay(MODE_NORMAL, 8, 10);
  Replay read;
  std::string error;
  // EXPECT and not ASSERT, which can't be used in a function that returns a value.
  EXPECT_TRUE(ReadReplay(bot.data(), bot.size(), read, error)) << error;
  ReplayStart start = read.start;
  start.paused = paused ? 1 : 0;
  std::vector<uint8_t> bytes;
  uint32_t frames = 0;
  for (const auto& [input, length] : runs) {
    AppendReplayRun(bytes, input, length);
    // For runs of 100, 1 and 100 the file states 201 frames in 3 runs.
    frames += length;
  }
  return BuildReplayFile(start, 0, frames, static_cast<uint32_t>(runs.size()), bytes);
}

TEST(VerifyReplay, TellsWhetherTheOpeningFadeEndedInPlay) {
  struct Case {
    const char* name;
    bool paused;
    std::vector<std::pair<uint8_t, uint32_t>> runs;
    bool reachedPlay;
  };
  // The opening fade's last step is the 40th frame.
  const Case cases[] = {
      {"paused from its start", true, {{0, 600}}, false},
      {"paused, then unpaused", true, {{0, 100}, {kReplayKeyP, 1}, {0, 100}}, true},
      {"unpaused with F12 held",
       true,
       {{kReplayKeyF12, 100}, {kReplayKeyF12 | kReplayKeyP, 1}, {kReplayKeyF12, 100}},
       false},
      {"left on the fade's last but one frame",
       false,
       {{0, 38}, {kReplayKeyF12, 1}, {0, 100}},
       false},
      {"left on the fade's last frame", false, {{0, 39}, {kReplayKeyF12, 1}, {0, 100}}, true},
      {"ended at once with Esc", false, {{kReplayKeyEsc, 1}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = ReplayOf(c.paused, c.runs);
    const VerifyResult r = VerifyReplay(bytes.data(), bytes.size());
    // Not playing to the stated result is accepted here; only a damaged file would make
    // reachedPlay meaningless.
    ASSERT_NE(r.status, VerifyStatus::kDamaged) << r.error;
    EXPECT_EQ(r.reachedPlay, c.reachedPlay);
  }
}

}  // namespace
