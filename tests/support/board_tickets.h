// Tickets for tests of the board: one dealt by the server, a bot replay that names it, the
// ticket aged in the database (so that a run is not too soon for its length), and counts of
// rows in the test's database.
#pragma once
#include <httplib.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "board/board_ticket.h"
#include "replay/replay_bot.h"
#include "replay/replay_format.h"
#include "support/board_databases.h"

namespace test_support {

struct TestTicket {
  std::string text;
  uint32_t seed = 0;
};

// POST /api/v1/tickets?mode=...; nullopt (with a test failure) when it is not dealt.
inline std::optional<TestTicket> DealTestTicket(httplib::Client& client, const char* mode) {
  auto res = client.Post(std::string("/api/v1/tickets?mode=") + mode);
  EXPECT_TRUE(res && res->status == 201) << (res ? res->body : httplib::to_string(res.error()));
  if (!res || res->status != 201) return std::nullopt;
  const nlohmann::json body = nlohmann::json::parse(res->body);
  return TestTicket{body["ticket"].get<std::string>(), body["seed"].get<uint32_t>()};
}

// bytes, a replay, rebuilt naming ticket (any text, cut or padded with '\0' to the field).
inline std::vector<uint8_t> WithTicketText(const std::vector<uint8_t>& bytes,
                                           const std::string& ticket) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(ReadReplay(bytes.data(), bytes.size(), replay, error)) << error;
  ReplayStart start = replay.start;
  start.ticket.fill('\0');
  for (size_t i = 0; i < ticket.size() && i < start.ticket.size(); ++i) start.ticket[i] = ticket[i];
  const std::vector<uint8_t> runs(replay.runs, replay.runs + replay.runBytes);
  return BuildReplayFile(start, replay.score, replay.frames, replay.runCount, runs);
}

// An SQL literal of a ticket's hash as the store keeps it.
inline std::string TicketHashLiteral(const std::string& text) {
  const ReplayHash hash = TicketHash(text);
  const bool sqlite = std::string(BoardDatabaseKind()) == "SQLite";
  std::string out = sqlite ? "x'" : "'\\x";
  for (uint8_t b : hash) {
    out += "0123456789abcdef"[b >> 4];
    out += "0123456789abcdef"[b & 15];
  }
  return out + "'";
}

// Sets the ticket's time of dealing back by ms; "" or the database's error.
inline std::string AgeTicket(const std::string& db, const std::string& text, int64_t ms) {
  return ExecOnBoardDatabase(db, "UPDATE tickets SET dealt = dealt - " + std::to_string(ms) +
                                     " WHERE hash = " + TicketHashLiteral(text));
}

// Frames a replay file lasts.
inline uint32_t ReplayFrames(const std::vector<uint8_t>& bytes) {
  Replay replay;
  std::string error;
  return ReadReplay(bytes.data(), bytes.size(), replay, error) ? replay.frames : 0;
}

// A bot game of botFrames in mode from a ticket dealt by the server, naming it, with the ticket
// aged by the game's length and a second: a run that ranks when sent now. seed, when given, is
// put in the ticket's row instead of the one dealt (to play a chosen game). Empty on failure.
inline std::vector<uint8_t> TicketedBotRun(httplib::Client& client, const std::string& db,
                                           uint8_t mode, uint32_t botFrames,
                                           std::optional<uint32_t> seed = std::nullopt) {
  const auto ticket = DealTestTicket(client, mode == 1 ? "extra" : "normal");
  if (!ticket) return {};
  if (seed) {
    EXPECT_EQ(ExecOnBoardDatabase(db, "UPDATE tickets SET seed = " + std::to_string(*seed) +
                                          " WHERE hash = " + TicketHashLiteral(ticket->text)),
              "");
  }
  std::vector<uint8_t> bytes =
      WithTicketText(RecordBotReplay(mode, seed.value_or(ticket->seed), botFrames), ticket->text);
  EXPECT_EQ(AgeTicket(db, ticket->text, int64_t{ReplayFrames(bytes)} * 1000 / 60 + 1000), "");
  return bytes;
}

// "" when the database holds count rows of table matching where, else what it holds.
inline std::string CheckRowCount(const std::string& db, const std::string& table,
                                 const std::string& where, int count) {
  const std::string error = ExecOnBoardDatabase(
      db, "CREATE TEMP TABLE found (n INTEGER CHECK (n = " + std::to_string(count) +
              ")); INSERT INTO found SELECT COUNT(*) FROM " + table + " WHERE " + where + ";");
  return error.empty() ? ""
                       : "not " + std::to_string(count) + " rows of " + table + " where " + where +
                             ": " + error;
}

}  // namespace test_support
