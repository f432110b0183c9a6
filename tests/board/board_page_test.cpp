// The board page and the web game's files served by kessaria-board: both modes' ranked runs with
// rank, name, score, length, date and a watch link, and their free runs apart, those held for
// review marked; names escaped; ten-minute cache headers.
#include "board/board_page.h"

#include <gtest/gtest.h>

#include <fstream>

#include "replay/replay_bot.h"
#include "scene/scene.h"
#include "support/board_client.h"
#include "support/board_process.h"
#include "support/board_tickets.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

TEST(BoardPage, ShowsBothModesWithNamesEscapedAndServesTheGame) {
  const TempFolder folder("board-page");
  fs::create_directories(folder / "site");
  std::ofstream(folder / "site" / "index.html") << "<p>the game</p>";
  test_support::BoardProcess board;
  const std::string db = (folder / "b.sqlite").string();
  ASSERT_TRUE(board.Start(KESSARIA_BOARD_PROGRAM,
                          {"--db", db, "--site", (folder / "site").string(), "--review-top", "0"}));
  auto client = test_support::BoardClient(board.Port());
  // A ranked run of the normal mode, from a ticket; a free one of the extra, without.
  auto a =
      test_support::PostRun(client, test_support::TicketedBotRun(client, db, MODE_NORMAL, 3600, 3),
                            "<script>x()</script>");
  auto b = test_support::PostRun(client, RecordBotReplay(MODE_EXTRA, 4, 600), "Ann & \"Bo\"");
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->status, 201) << a->body;
  ASSERT_EQ(b->status, 201) << b->body;

  auto page = client.Get("/board");
  ASSERT_TRUE(page && page->status == 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page->get_header_value("Cache-Control"), "public, max-age=600");
  const std::string& html = page->body;
  EXPECT_EQ(html.find("<script>x"), std::string::npos);
  EXPECT_NE(html.find("<td>&lt;script&gt;x()&lt;/script&gt;</td>"), std::string::npos);
  EXPECT_NE(html.find("<td>Ann &amp; &quot;Bo&quot;</td>"), std::string::npos);
  EXPECT_NE(html.find("<table id=\"normal\">"), std::string::npos);
  EXPECT_NE(html.find("<table id=\"extra\">"), std::string::npos);
  EXPECT_NE(html.find("<td>1</td><td>&lt;script"), std::string::npos);  // rank 1 of normal
  // The free run in the extra mode's free table, without a rank; the ranked board without it.
  const size_t extra = html.find("<table id=\"extra\">"),
               extraFree = html.find("<table id=\"extra-free\">");
  ASSERT_NE(extraFree, std::string::npos);
  EXPECT_LT(extra, extraFree);
  EXPECT_NE(html.find("No runs yet.", extra), std::string::npos);
  EXPECT_GT(html.find("<td></td><td>Ann"), extraFree);
  EXPECT_NE(html.find("/index.html?replay=/api/v1/runs/1.krp\">watch</a>"), std::string::npos);
  EXPECT_NE(html.find("/index.html?replay=/api/v1/runs/2.krp\">watch</a>"), std::string::npos);

  auto game = client.Get("/index.html");
  ASSERT_TRUE(game && game->status == 200);
  EXPECT_EQ(game->body, "<p>the game</p>");
  EXPECT_EQ(game->get_header_value("Cache-Control"), "public, max-age=600");
  auto api = client.Get("/api/v1/boards/normal");
  ASSERT_TRUE(api && api->status == 200);
  EXPECT_EQ(api->get_header_value("Cache-Control"), "no-store");
  EXPECT_EQ(client.Get("/../b.sqlite")->status, 404);
  board.Stop(SIGTERM);
}

TEST(BoardPage, LengthAndDateAndEveryMarkupCharacter) {
  RunRow run;
  run.id = 7;
  run.rank = 3;
  run.name = "a'b<c>&\"";
  run.score = 1350;
  run.frames = 3 * 3600 + 5 * 60 + 59;  // 3:05, the part second dropped
  run.submittedMs = 1781600000000;      // 2026-06-16 UTC
  RunRow held = run;
  held.id = 8;
  held.name = "Held";
  const std::string html = BoardPageHtml({{run}, {held}, {}}, {});
  EXPECT_NE(html.find("<tr><td>3</td><td>a&#39;b&lt;c&gt;&amp;&quot;</td><td>1350</td>"
                      "<td>3:05</td><td>2026-06-16</td>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<tr class=\"held\"><td>held for review</td><td>Held</td>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("No runs yet."), std::string::npos);  // the empty extra board
}

}  // namespace
