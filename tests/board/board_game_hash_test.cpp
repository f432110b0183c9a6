// A run's identity on the board: one game written in other ways (runs split, the generator at
// another index of the same draws, another score in the header) has one identity; any change
// to what is played (an input frame, the mode, the pause flag, the first sample, the
// generator's draws) gives another; and the identities boards keep stay what they are.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/board_hash.h"
#include "platform/random.h"
#include "replay/replay_bot.h"
#include "replay/replay_format.h"
#include "support/damaged_replays.h"

namespace {

// A replay taken apart: its start, its score and its runs as written (merged or not).
struct Game {
  ReplayStart start;
  int32_t score = 0;
  std::vector<std::pair<uint8_t, uint32_t>> runs;

  std::vector<uint8_t> File() const {
    std::vector<uint8_t> bytes;
    uint32_t frames = 0;
    for (const auto& [input, length] : runs) {
      AppendReplayRun(bytes, input, length);
      frames += length;
    }
    return BuildReplayFile(start, score, frames, static_cast<uint32_t>(runs.size()), bytes);
  }
};

Game Parse(const std::vector<uint8_t>& bytes) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(ReadReplay(bytes.data(), bytes.size(), replay, error)) << error;
  Game game{replay.start, replay.score, {}};
  // Written again as version 1, whose generator words can be set at will: the same game.
  game.start.version = 1;
  ReplayCursor cursor(replay);
  for (uint8_t input = 0; cursor.Next(input);) {
    if (!game.runs.empty() && game.runs.back().first == input) {
      ++game.runs.back().second;
    } else {
      game.runs.emplace_back(input, 1);
    }
  }
  return game;
}

std::string Hex(const ReplayHash& hash) {
  std::string out;
  for (uint8_t b : hash) {
    out += "0123456789abcdef"[b >> 4];
    out += "0123456789abcdef"[b & 15];
  }
  return out;
}

// HashGame of a file, which must read.
std::string HashOf(const std::vector<uint8_t>& bytes) {
  ReplayHash hash{};
  EXPECT_TRUE(HashGameFile(bytes.data(), bytes.size(), hash));
  return Hex(hash);
}

// The first run of at least length frames, from the start or from the end.
size_t RunOf(const Game& game, uint32_t length, bool fromEnd = false) {
  for (size_t i = 0; i < game.runs.size(); ++i) {
    const size_t at = fromEnd ? game.runs.size() - 1 - i : i;
    if (game.runs[at].second >= length) return at;
  }
  ADD_FAILURE() << "no run of " << length << " frames";
  return 0;
}

// Run at split in two: first frames, then the rest.
void Split(Game& game, size_t at, uint32_t first) {
  const auto [input, length] = game.runs[at];
  game.runs[at].second = first;
  game.runs.insert(game.runs.begin() + static_cast<long>(at) + 1, {input, length - first});
}

// The platform's generator: state after draws from state.
RandomState Drawn(RandomState state, int draws) {
  RestoreRandomState(state);
  for (int i = 0; i < draws; ++i) RandomInt(1000);
  return SaveRandomState();
}
// The words the platform's generator renews from state's words.
RandomState Renewed(const RandomState& state) {
  RandomState all = state;
  all.next = kRandomWords;
  RandomState renewed = Drawn(all, 1);
  renewed.next = 0;
  return renewed;
}

class BoardGameHash : public testing::Test {
 protected:
  static void SetUpTestSuite() { bot_ = new std::vector<uint8_t>(RecordBotReplay(0, 42, 900)); }
  static void TearDownTestSuite() {
    delete bot_;
    bot_ = nullptr;
  }
  static const std::vector<uint8_t>& Bot() { return *bot_; }

 private:
  static std::vector<uint8_t>* bot_;
};
std::vector<uint8_t>* BoardGameHash::bot_ = nullptr;

TEST_F(BoardGameHash, OneGameWrittenInOtherWaysHasOneIdentity) {
  const Game bot = Parse(Bot());
  ASSERT_EQ(bot.start.random.next, uint32_t{kRandomWords});  // a generator just seeded
  ASSERT_GT(bot.runs.size(), 4u);
  // Pairs of files of one game; the first is the bot's own file where it is null.
  const std::function<void(Game&)> same = nullptr;
  const struct {
    const char* name;
    std::function<void(Game&)> first, second;
  } cases[] = {
      {"written as version 2 (its seed) and as version 1 (its words)",
       [](Game& g) {
         g.start.version = 2;
         g.start.seed = 42;
       },
       [](Game&) {}},
      {"its first long run split in two", same, [](Game& g) { Split(g, RunOf(g, 2), 1); }},
      {"its last run split in two", same,
       [](Game& g) { Split(g, g.runs.size() - 1, g.runs.back().second / 2); }},
      {"every run split into single frames", same,
       [](Game& g) {
         std::vector<std::pair<uint8_t, uint32_t>> frames;
         for (const auto& [input, length] : g.runs) frames.insert(frames.end(), length, {input, 1});
         g.runs = frames;
       }},
      // An index of 624 renews the words before the next draw: the renewed words from 0.
      {"the generator at 624 and its renewed words at 0", same,
       [](Game& g) { g.start.random = Renewed(g.start.random); }},
      // Some draws on, the next 624 words are the rest of these and the first renewed ones.
      {"the generator 100 draws on, and its next 624 words at 0",
       [](Game& g) { g.start.random = Drawn(g.start.random, 100); },
       [](Game& g) {
         const RandomState on = Drawn(g.start.random, 100);
         const RandomState renewed = Renewed(on);
         RandomState next{};
         for (int i = 0; i < kRandomWords; ++i) {
           next.words[i] = i + 100 < kRandomWords ? on.words[i + 100] : renewed.words[i - 524];
         }
         g.start.random = next;
       }},
      // A renewal reads only the top bit of word 0 once it is drawn.
      {"word 0 drawn, its low 31 bits changed",
       [](Game& g) { g.start.random = Drawn(g.start.random, 5); },
       [](Game& g) {
         g.start.random = Drawn(g.start.random, 5);
         g.start.random.words[0] ^= 0x7fffffffu;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Game a = bot, b = bot;
    if (c.first) c.first(a);
    c.second(b);
    const std::vector<uint8_t> fileA = a.File(), fileB = b.File();
    EXPECT_NE(fileA, fileB);
    EXPECT_EQ(HashOf(fileA), HashOf(fileB));
  }
  // Another score in the header, the checksum made right: the score is the game's outcome,
  // not a part of it (the board plays the game to check it).
  std::vector<uint8_t> scored = Bot();
  test_support::PutReplay32(
      scored, test_support::ReplayScoreAt(scored),
      test_support::GetReplay32(scored, test_support::ReplayScoreAt(scored)) + 1000);
  test_support::ResealReplay(scored);
  EXPECT_EQ(HashOf(scored), HashOf(Bot()));
  EXPECT_NE(HashReplay(scored.data(), scored.size()), HashReplay(Bot().data(), Bot().size()));
}

TEST_F(BoardGameHash, AnythingPlayedOtherwiseIsAnotherGame) {
  const Game bot = Parse(Bot());
  const struct {
    const char* name;
    std::function<void(Game&)> change;
  } cases[] = {
      {"one frame in a run",
       [](Game& g) {
         const size_t at = RunOf(g, 3);
         Split(g, at, 1);
         Split(g, at + 1, 1);
         g.runs[at + 1].first ^= kReplayButton1;
       }},
      {"the last frame",
       [](Game& g) {
         Split(g, g.runs.size() - 1, g.runs.back().second - 1);
         g.runs.back().first ^= kReplayLeft;
       }},
      {"a frame more", [](Game& g) { g.runs.back().second += 1; }},
      {"a frame less", [](Game& g) { g.runs.back().second -= 1; }},
      {"the mode", [](Game& g) { g.start.mode = 1; }},
      {"the pause flag", [](Game& g) { g.start.paused = 1; }},
      {"the sample before frame 0", [](Game& g) { g.start.inputBefore = kReplayButton1; }},
      {"another seed",
       [](Game& g) {
         SeedRandom(43);
         g.start.random = SaveRandomState();
       }},
      {"one draw on", [](Game& g) { g.start.random = Drawn(g.start.random, 1); }},
      {"one bit of a word", [](Game& g) { g.start.random.words[600] ^= 1u; }},
      {"the top bit of word 0 drawn",
       [](Game& g) {
         g.start.random = Drawn(g.start.random, 5);
         g.start.random.words[0] ^= 0x80000000u;
       }},
      {"the low bit of word 0 still to be drawn",
       [](Game& g) {
         g.start.random = Renewed(g.start.random);
         g.start.random.words[0] ^= 1u;
       }},
  };
  ASSERT_GT(bot.runs.back().second, 2u);
  std::set<std::string> hashes = {HashOf(Bot())};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Game g = bot;
    c.change(g);
    EXPECT_TRUE(hashes.insert(HashOf(g.File())).second) << "the same identity as another";
  }
}

TEST_F(BoardGameHash, IdentitiesStayAsBoardsKeepThem) {
  // A game of a start fixed by hand: a change of the canonical form is a change to every
  // identity stored, which needs a new layout version and a migration of the boards.
  Game game;
  game.start.mode = 1;
  game.start.inputBefore = kReplayKeyP;
  for (int i = 0; i < kRandomWords; ++i) game.start.random.words[i] = 0x9e3779b9u * (i + 1);
  game.start.random.next = 7;
  game.score = 120;
  game.runs = {{0, 30}, {kReplayLeft, 200}, {kReplayLeft, 5}, {kReplayKeyF12, 1}, {0, 60}};
  // Worked out apart from this code, from the layout in board_hash.cpp: the runs merged to
  // (0, 30) (Left, 205) (F12, 1) (0, 60), words 7 to 623 and then the first 7 renewed ones.
  EXPECT_EQ(HashOf(game.File()),
            "d2cdc4499da045f49528f2503951db7cdff749f328f912aea4f6118b4ce9ccce");
}

}  // namespace
