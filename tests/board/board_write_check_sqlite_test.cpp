// The store's cases that only SQLite has: the write check, where a full disk is made real for
// one process (a size limit on its files), and the file names the store does not open. Linked
// into the SQLite program only.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "board/board_store.h"
#include "support/board_databases.h"

namespace {

// Reads from fd until it has lines lines or the end, for 30 s at most.
std::string ReadLines(int fd, int lines) {
  std::string out;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::count(out.begin(), out.end(), '\n') < lines) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        giveUp - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1) break;
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

// A full disk, made real for one process: it may not write past a size of file. A rolled back
// transaction would not see it; the write check's commit appends to the log and does.
TEST(BoardStore, TheWriteCheckSeesADiskThatIsFull) {
  const std::string db = test_support::NewBoardDatabase("full");
  ASSERT_EQ(OpenBoardStore(db, 1)->CheckWrite(), "");
  int up[2], down[2];  // child to parent, parent to child
  ASSERT_EQ(pipe(up), 0);
  ASSERT_EQ(pipe(down), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child: its answers go up the pipe, one line each; no test macros here.
    close(up[0]);
    close(down[1]);
    auto say = [&](const std::string& line) {
      const std::string text = line + "\n";
      return write(up[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    };
    {
      auto store = OpenBoardStore(db, 1);
      const std::string before = store->CheckWrite();
      // No file of this process grows more than a few of the log's pages past where the log
      // ends now; a write past that fails (with EFBIG, the signal ignored).
      struct stat wal {};
      if (stat((db + "-wal").c_str(), &wal) != 0) _exit(1);
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(wal.st_size) + 4 * 4120,
                         static_cast<rlim_t>(wal.st_size) + 4 * 4120};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(1);
      const std::string within = store->CheckWrite();
      if (!say(before) || !say(within)) _exit(1);
      char grown = 0;
      if (read(down[0], &grown, 1) != 1) _exit(1);
      const std::string past = store->CheckWrite();
      if (!say(past)) _exit(1);
    }
    _exit(0);
  }
  close(up[1]);
  close(down[0]);
  const std::string first = ReadLines(up[0], 2);
  // Another writer grows the log past the child's limit: the disk is full for the child.
  auto store = OpenBoardStore(db, 1);
  NewRun big;  // a run with a large replay, only to grow the log
  big.name = "big";
  big.score = 10;
  big.frames = 100;
  big.hash.fill(0x77);
  big.replay.assign(64 * 1024, 0x5a);
  store->ImportRuns({big});
  EXPECT_EQ(write(down[1], "g", 1), 1);
  const std::string answers = first + ReadLines(up[0], 1);
  close(up[0]);
  close(down[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Before the limit, within it, past it.
  const size_t a = answers.find('\n'), b = answers.find('\n', a + 1);
  ASSERT_EQ(std::count(answers.begin(), answers.end(), '\n'), 3) << answers;
  EXPECT_EQ(answers.substr(0, a), "");
  EXPECT_EQ(answers.substr(a + 1, b - a - 1), "");
  const std::string past = answers.substr(b + 1, answers.size() - b - 2);
  EXPECT_NE(past, "");
  // Without the limit, the same database takes the write, whole.
  EXPECT_EQ(store->CheckWrite(), "");
  EXPECT_EQ(store->CheckIntegrity(), "");
}

// A name with '=' (which the database library would read as its options, opening another file)
// and a symbolic link are refused, and no file is made for either.
TEST(BoardStore, ANameWithOptionsOrALinkOpensNoOtherFile) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(test_support::NewBoardDatabase("named")).parent_path();
  const fs::path target = folder / "target.sqlite";
  fs::create_symlink(target, folder / "link.sqlite");
  for (const fs::path& name : {folder / "db=target.sqlite", folder / "link.sqlite"}) {
    EXPECT_THROW(OpenBoardStore(name.string(), 1), std::runtime_error) << name;
  }
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(folder / "db=target.sqlite"));
  EXPECT_FALSE(fs::exists("target.sqlite"));
}

}  // namespace
