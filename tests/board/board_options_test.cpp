// kessaria-board's command line: every option read, and every bad one refused with a reason.
#include "board/board_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes args by value, so the program name can be put in front without changing the caller's list.
// The count passed on includes that name, and no null pointer is added after the last argument.
bool Parse(std::vector<const char*> args, BoardOptions& o, std::string& error) {
  // Slot 0 holds the program's name, as in main's argv. Without it the first option would stand in
  // that slot.
  args.insert(args.begin(), "kessaria-board");
  return ParseBoardOptions(static_cast<int>(args.size()), args.data(), o, error);
}

// The values also mark where zero is allowed: port, rate limit, verify queue, ticket limit and
// review top take 0 here, while RefusesBadCommandLines has 0 refused for workers, verifiers,
// addresses' connections and ticket life.
TEST(BoardOptions, ReadsEveryOption) {
  BoardOptions o;
  std::string error;
  // A fatal check, as the comparisons below mean nothing once parsing has failed; the parser's
  // message is printed with it.
  ASSERT_TRUE(Parse({"--db",
                     "postgresql:///b",
                     "--listen",
                     "0.0.0.0",
                     "--port",
                     "0",
                     "--workers",
                     "3",
                     "--rate-limit",
                     "0",
                     "--read-timeout",
                     "2",
                     "--write-timeout",
                     "4",
                     "--allow-origin",
                     "https://a.example",
                     "--allow-origin",
                     "http://localhost:8000",
                     "--site",
                     "web",
                     "--body-timeout",
                     "7",
                     "--rate-frames",
                     "216000",
                     "--max-connections",
                     "500",
                     "--max-per-address",
                     "8",
                     "--verifiers",
                     "3",
                     "--verify-queue",
                     "0",
                     "--trust-proxy",
                     "127.0.0.1",
                     "--trust-proxy",
                     "::1",
                     "--access-log",
                     "-",
                     "--ticket-limit",
                     "0",
                     "--ticket-life",
                     "60",
                     "--review-top",
                     "0"},
                    o, error))
      << error;
  EXPECT_EQ(o.db, "postgresql:///b");
  EXPECT_EQ(o.host, "0.0.0.0");
  EXPECT_EQ(o.port, 0);
  EXPECT_EQ(o.workers, 3);
  EXPECT_EQ(o.rateLimit, 0);
  EXPECT_EQ(o.readTimeout, 2);
  EXPECT_EQ(o.writeTimeout, 4);
  // An option given twice adds to its list instead of replacing the first value. Comparing whole
  // vectors also fixes the order, that of the command line.
  EXPECT_EQ(o.allowOrigins,
            (std::vector<std::string>{"https://a.example", "http://localhost:8000"}));
  EXPECT_EQ(o.site, "web");
  EXPECT_EQ(o.bodyTimeout, 7);
  EXPECT_EQ(o.rateFrames, 216000);
  EXPECT_EQ(o.maxConnections, 500);
  EXPECT_EQ(o.maxPerAddress, 8);
  EXPECT_EQ(o.verifiers, 3);
  EXPECT_EQ(o.verifyQueue, 0);
  EXPECT_EQ(o.trustedProxies, (std::vector<std::string>{"127.0.0.1", "::1"}));
  EXPECT_EQ(o.accessLog, "-");
  EXPECT_EQ(o.ticketLimit, 0);
  EXPECT_EQ(o.ticketLife, 60);
  EXPECT_EQ(o.reviewTop, 0);
}

// After the first two rows, the rows give a valid --db first, so the missing database cannot be
// the reason they fail. Numbers must be whole and in range: 65536 is one past the largest port,
// and 80x and 1e6 have characters that are not digits.
TEST(BoardOptions, RefusesBadCommandLines) {
  // The second member is a part of the message, not all of it. For a bad value it is the option's
  // name, so the wording may change as long as the message names the option at fault.
  const std::pair<std::vector<const char*>, const char*> bad[] = {
      {{}, "--db is required"},
      {{"--db"}, "needs a value"},
      {{"--db", "b.sqlite", "--port", "65536"}, "--port"},
      {{"--db", "b.sqlite", "--port", "80x"}, "--port"},
      {{"--db", "b.sqlite", "--workers", "0"}, "--workers"},
      {{"--db", "b.sqlite", "--rate-limit", "-1"}, "--rate-limit"},
      {{"--db", "b.sqlite", "--read-timeout", ""}, "--read-timeout"},
      {{"--db", "b.sqlite", "--allow-origin", "*"}, "--allow-origin"},
      {{"--db", "b.sqlite", "--allow-origin", "https://a.example/path"}, "--allow-origin"},
      {{"--db", "b.sqlite", "--allow-origin", "https://a.example\r\nX: y"}, "--allow-origin"},
      {{"--db", "b.sqlite", "--verbose", "1"}, "unknown option"},
      {{"--db", "b.sqlite", "--rate-frames", "1e6"}, "--rate-frames"},
      {{"--db", "b.sqlite", "--verifiers", "0"}, "--verifiers"},
      {{"--db", "b.sqlite", "--max-per-address", "0"}, "--max-per-address"},
      {{"--db", "b.sqlite", "--trust-proxy", "proxy.example"}, "--trust-proxy"},
      {{"--db", "b.sqlite", "--trust-proxy", "10.0.0.0/8"}, "--trust-proxy"},
      {{"--db", "b.sqlite", "--ticket-life", "0"}, "--ticket-life"},
      {{"--db", "b.sqlite", "--ticket-limit", "-1"}, "--ticket-limit"},
      {{"--db", "b.sqlite", "--review-top", "x"}, "--review-top"},
  };
  for (const auto& [args, reason] : bad) {
    SCOPED_TRACE(reason);
    // New options and a new message for each row, so text left by an earlier row cannot satisfy
    // the search below.
    BoardOptions o;
    std::string error;
    EXPECT_FALSE(Parse(args, o, error));
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
}

}  // namespace
