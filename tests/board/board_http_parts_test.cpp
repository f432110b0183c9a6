// The small parts under the board's HTTP engine: ranges, query and number parsing, the client's
// address behind a proxy, access log lines, the once-a-second failure log and the cost limits.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "board/board_access_log.h"
#include "board/board_failure_log.h"
#include "board/board_http.h"
#include "board/board_http_message.h"
#include "board/board_range.h"
#include "board/board_rate_limit.h"

namespace {

TEST(BoardHttpParts, RangesAreOneRangeOrTheWholeFile) {
  struct Case {
    const char* header;
    ByteRange::Kind kind;
    uint64_t first, length;
  } cases[] = {
      {"", ByteRange::kWhole, 0, 1000},
      {"bytes=0-99", ByteRange::kPart, 0, 100},
      {"bytes=900-", ByteRange::kPart, 900, 100},
      {"bytes=-10", ByteRange::kPart, 990, 10},
      {"bytes=-5000", ByteRange::kPart, 0, 1000},
      {"bytes=500-99999", ByteRange::kPart, 500, 500},
      {"bytes=1000-", ByteRange::kUnsatisfiable, 0, 0},
      // Lists, however short, and anything not understood: the whole file, once.
      {"bytes=0-,0-", ByteRange::kWhole, 0, 1000},
      {"bytes=0-1,5-9", ByteRange::kWhole, 0, 1000},
      {"bytes=9-1", ByteRange::kWhole, 0, 1000},
      {"bytes=x-1", ByteRange::kWhole, 0, 1000},
      {"items=0-1", ByteRange::kWhole, 0, 1000},
      {"bytes=-0", ByteRange::kWhole, 0, 1000},
      {"bytes=99999999999999999999-", ByteRange::kWhole, 0, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const ByteRange r = ParseByteRange(c.header, 1000);
    EXPECT_EQ(r.kind, c.kind);
    if (r.kind == ByteRange::kUnsatisfiable) continue;
    EXPECT_EQ(r.first, c.first);
    EXPECT_EQ(r.length, c.length);
    EXPECT_LE(r.first + r.length, 1000u);
  }
  // 2,700 times "0-" is still one file's worth.
  std::string many = "bytes=0-";
  for (int i = 0; i < 2700; ++i) many += ",0-";
  EXPECT_EQ(ParseByteRange(many, 1 << 20).length, 1u << 20);
}

TEST(BoardHttpParts, QueriesAndNumbersAreReadOneWay) {
  HttpRequest req;
  req.query = "name=Ann+Lee%21&empty=&flag&limit=5&bad=%zz";
  EXPECT_EQ(req.Param("name"), "Ann Lee!");
  EXPECT_EQ(req.Param("empty"), "");
  EXPECT_EQ(req.Param("flag"), "");
  EXPECT_EQ(req.Param("missing"), std::nullopt);
  EXPECT_EQ(req.Param("bad"), std::nullopt);
  EXPECT_EQ(PercentDecode("%4", false), std::nullopt);
  EXPECT_EQ(PercentDecode("a+b%2B", false), "a+b+");
  EXPECT_EQ(ParseWholeNumber("42", 0, 100), 42);
  for (const char* bad :
       {"", "-1", "+1", "1e3", " 1", "1 ", "101", "0x10", "99999999999999999999"}) {
    EXPECT_EQ(ParseWholeNumber(bad, 0, 100), std::nullopt) << bad;
  }
  req.headers = {{"Content-Type", "a"}, {"X-Forwarded-For", "b"}};
  EXPECT_EQ(req.Header("content-type"), "a");
  EXPECT_FALSE(req.HasHeader("Origin"));
}

TEST(BoardHttpParts, OnlyATrustedProxyNamesTheClient) {
  const std::vector<std::string> proxies = {"127.0.0.1", "::1"};
  struct Case {
    const char* peer;
    const char* forwarded;
    const char* client;
  } cases[] = {
      {"127.0.0.1", "203.0.113.5, 198.51.100.7", "198.51.100.7"},  // the last hop
      {"127.0.0.1", "198.51.100.7", "198.51.100.7"},
      {"::1", "2001:db8::1", "2001:db8::1"},
      {"127.0.0.1", "", "127.0.0.1"},
      {"127.0.0.1", "198.51.100.7, not-an-address", "127.0.0.1"},
      {"192.0.2.9", "198.51.100.7", "192.0.2.9"},  // not a proxy of ours: its word is not taken
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.forwarded);
    EXPECT_EQ(HttpClientAddress(c.peer, c.forwarded, proxies), c.client);
  }
}

TEST(BoardHttpParts, AccessLogLinesAreCommonLogFormatAndCannotBeForged) {
  EXPECT_EQ(CommonLogLine("127.0.0.1", "GET", "/healthz", 11, 200, 15, 1799002923),
            "127.0.0.1 - - [03/Jan/2027:19:02:03 +0000] \"GET /healthz HTTP/1.1\" 200 15");
  EXPECT_EQ(CommonLogLine("::1", "", "", 11, 431, 0, 0),
            "::1 - - [01/Jan/1970:00:00:00 +0000] \"-\" 431 -");
  const std::string forged =
      CommonLogLine("1.2.3.4", "GET", "/x\" 200 1\n5.6.7.8 - - \"GET /", 10, 404, 3, 0);
  EXPECT_EQ(forged.find('\n'), std::string::npos);
  EXPECT_NE(forged.find("/x\\x22 200 1\\x0a5.6.7.8"), std::string::npos) << forged;
}

TEST(BoardHttpParts, TheSameFailureIsLoggedOnceASecondWithItsCount) {
  const auto t0 = std::chrono::steady_clock::now();
  using std::chrono::milliseconds;
  EXPECT_EQ(LogFailureAt("test: the database is away", t0),
            "kessaria-board: test: the database is away");
  for (int i = 1; i <= 500; ++i) {
    EXPECT_EQ(LogFailureAt("test: the database is away", t0 + milliseconds(i)), "");
  }
  // Another failure is not held back by the first.
  EXPECT_NE(LogFailureAt("test: another", t0 + milliseconds(10)), "");
  EXPECT_EQ(LogFailureAt("test: the database is away", t0 + milliseconds(1001)),
            "kessaria-board: test: the database is away (and 500 more like it since the last "
            "such line)");
}

TEST(BoardHttpParts, AnAddressPaysForTheGameTimeItSends) {
  using Clock = RateLimiter::Clock;
  constexpr int64_t kBudget = 432000;  // two hours of frames a minute
  RateLimiter limiter(0, kBudget);
  const Clock::time_point t0{};
  int retry = 0;
  // A 24-hour run is played once, then the address waits for the debt to be repaid.
  EXPECT_TRUE(limiter.Charge("a", 5184000, t0, retry));
  EXPECT_FALSE(limiter.Charge("a", 600, t0 + std::chrono::seconds(30), retry));
  EXPECT_GT(retry, 9 * 60);
  EXPECT_LT(retry, 12 * 60);
  EXPECT_TRUE(limiter.Charge("b", 600, t0, retry)) << "another address has its own budget";
  EXPECT_TRUE(limiter.Charge("a", 600, t0 + std::chrono::minutes(12), retry));
  // Short runs: about two hours of them a minute.
  RateLimiter shorts(0, kBudget);
  int taken = 0;
  for (int i = 0; i < 1000; ++i) taken += shorts.Charge("c", 36000, t0, retry) ? 1 : 0;
  EXPECT_EQ(taken, 12);
  // The count of submissions is a bucket of its own.
  RateLimiter counted(2, 0);
  EXPECT_TRUE(counted.Allow("d", t0, retry));
  EXPECT_TRUE(counted.Allow("d", t0, retry));
  EXPECT_FALSE(counted.Allow("d", t0, retry));
  EXPECT_EQ(retry, 30);
}

}  // namespace
