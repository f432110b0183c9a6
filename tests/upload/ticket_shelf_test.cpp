// The ticket shelf on a clock of the test's own: the board's answer read strictly, one ticket
// per mode fetched at a time, a ticket taken once, stale before the end of its life, and the
// retries after a board not reached or a refusal.
#include "upload/ticket_shelf.h"

#include <gtest/gtest.h>

namespace {

using Clock = TicketShelf::Clock;
using std::chrono::seconds;

const std::string kTicket(43, 'A');

std::string Answer(const std::string& ticket, const std::string& seed, const std::string& life) {
  return R"({"ticket":")" + ticket + R"(","seed":)" + seed + R"(,"mode":"normal","expiresIn":)" +
         life + "}";
}

BoardPostResult Dealt(const std::string& body) {
  return {201, body, ""};
}

TEST(TicketAnswer, OnlyAWholeTicketASeedAndALifeAreTaken) {
  long life = 0;
  const auto good =
      ReadTicketAnswer(Answer("aZ09-_" + kTicket.substr(6), "4294967295", "900"), life);
  ASSERT_TRUE(good);
  EXPECT_EQ(good->text, "aZ09-_" + kTicket.substr(6));
  EXPECT_EQ(good->seed, 4294967295u);
  EXPECT_EQ(life, 900);
  const std::pair<const char*, std::string> bad[] = {
      {"ticket short", Answer(kTicket.substr(1), "1", "900")},
      {"ticket long", Answer(kTicket + "A", "1", "900")},
      {"ticket padded", Answer(kTicket.substr(1) + "=", "1", "900")},
      {"seed past 32 bits", Answer(kTicket, "4294967296", "900")},
      {"seed not a number", Answer(kTicket, "\"7\"", "900")},
      {"no life", Answer(kTicket, "1", "null")},
      {"life 0", Answer(kTicket, "1", "0")},
      {"no ticket", R"({"seed":1,"expiresIn":900})"},
  };
  for (const auto& [what, body] : bad) EXPECT_FALSE(ReadTicketAnswer(body, life)) << what;
}

TEST(TicketShelf, EachModeIsFetchedOnceAtATimeAndTakenOnceWhileFresh) {
  TicketShelf shelf;
  const Clock::time_point t0 = Clock::now();
  auto next = Clock::time_point::max();
  EXPECT_TRUE(shelf.NextLook(t0, next));
  EXPECT_EQ(shelf.Due(t0, next), 0);
  EXPECT_EQ(shelf.Due(t0, next), 1);
  EXPECT_EQ(shelf.Due(t0, next), -1);  // both in flight
  EXPECT_FALSE(shelf.Take(0, t0)) << "nothing on hand yet";

  shelf.Settle(0, Dealt(Answer(kTicket, "77", "900")), t0);
  shelf.Settle(1, Dealt(Answer(kTicket, "78", "900")), t0);
  next = Clock::time_point::max();
  EXPECT_EQ(shelf.Due(t0, next), -1);
  EXPECT_EQ(next, t0 + seconds(840)) << "the next look is when the first goes stale";

  const auto taken = shelf.Take(0, t0 + seconds(839));
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->seed, 77u);
  EXPECT_FALSE(shelf.Take(0, t0 + seconds(839))) << "a ticket is taken once";
  EXPECT_EQ(shelf.Due(t0 + seconds(839), next), 0) << "the next is due once one is taken";

  // Mode 1's ticket is stale 60 s before its life ends: not given, and another is due.
  EXPECT_FALSE(shelf.Take(1, t0 + seconds(840)));
  EXPECT_EQ(shelf.Due(t0 + seconds(840), next), 1);
}

TEST(TicketShelf, ABoardNotReachedIsOfflineAndTriedAgainSoonerThanOneThatRefuses) {
  TicketShelf shelf;
  const Clock::time_point t0 = Clock::now();
  auto next = Clock::time_point::max();
  ASSERT_EQ(shelf.Due(t0, next), 0);
  ASSERT_EQ(shelf.Due(t0, next), 1);
  shelf.Settle(0, {0, "", "Connection refused"}, t0);
  shelf.Settle(1, {429, R"({"error":"too many tickets"})", ""}, t0);
  EXPECT_TRUE(shelf.Offline(0));
  EXPECT_FALSE(shelf.Offline(1));
  next = Clock::time_point::max();
  EXPECT_FALSE(shelf.NextLook(t0 + seconds(9), next));
  EXPECT_EQ(next, t0 + TicketShelf::kRetryOffline);
  EXPECT_EQ(shelf.Due(t0 + TicketShelf::kRetryOffline, next), 0);
  EXPECT_EQ(shelf.Due(t0 + TicketShelf::kRetryOffline, next), -1);
  EXPECT_EQ(shelf.Due(t0 + TicketShelf::kRetryRefused, next), 1);
  // A 201 that is not a ticket counts as a refusal, and an answer ends being offline.
  shelf.Settle(0, Dealt("{}"), t0 + seconds(20));
  EXPECT_FALSE(shelf.Offline(0));
  EXPECT_FALSE(shelf.Take(0, t0 + seconds(20)));
}

}  // namespace
