// The board page and the web game's files served by kessaria-board: both modes' ranked runs with
// rank, name, score, length, date and a watch link, and their free runs apart, those held for
// review marked; names escaped; the page's script and style; ten-minute cache headers.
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
  // Rank 1 of normal.
  EXPECT_NE(html.find("<td>1</td><td>&lt;script"), std::string::npos);
  // The free run in the extra mode's free table, without a rank; the ranked board without it.
  const size_t extra = html.find("<table id=\"extra\">"),
               extraFree = html.find("<table id=\"extra-free\">");
  ASSERT_NE(extraFree, std::string::npos);
  EXPECT_LT(extra, extraFree);
  EXPECT_NE(html.find("No runs yet.", extra), std::string::npos);
  EXPECT_GT(html.find("<td></td><td>Ann"), extraFree);
  EXPECT_NE(html.find("/index.html?replay=/api/v1/runs/1.krp\">watch</a>"), std::string::npos);
  EXPECT_NE(html.find("/index.html?replay=/api/v1/runs/2.krp\">watch</a>"), std::string::npos);

  // The page's script and style, and the API's rows with the length as the page shows it.
  struct File {
    const char* path;
    const char* type;
    std::string_view body;
  };
  for (const auto& [path, type, body] :
       {File{"/board/board.js", "text/javascript; charset=utf-8", BoardPageScript()},
        File{"/board/board.css", "text/css; charset=utf-8", BoardPageStyle()}}) {
    auto file = client.Get(path);
    ASSERT_TRUE(file && file->status == 200) << path;
    EXPECT_EQ(file->get_header_value("Content-Type"), type);
    EXPECT_EQ(file->get_header_value("Cache-Control"), "public, max-age=600");
    EXPECT_EQ(file->body, body);
    EXPECT_NE(html.find(std::string("\"") + path + "\""), std::string::npos) << path;
  }
  auto row = client.Get("/api/v1/runs/1");
  ASSERT_TRUE(row && row->status == 200);
  EXPECT_NE(row->body.find("\"length\":\"1:00\""), std::string::npos) << row->body;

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
  run.name = "a'b<c>&\"{score}";  // markup, and a field's name that must stay as it is
  run.score = 1350;
  run.frames = 3 * 3600 + 5 * 60 + 59;  // 3:05, the part second dropped
  run.submittedMs = 1781600000000;      // 2026-06-16 UTC
  RunRow held = run;
  held.id = 8;
  held.name = "Held";
  const std::string html = BoardPageHtml({{run}, {held}, {}}, {});
  EXPECT_NE(html.find("<tr class=\"\"><td>3</td>"
                      "<td>a&#39;b&lt;c&gt;&amp;&quot;{score}</td>"
                      "<td>1350</td><td>3:05</td>"
                      "<td>2026-06-16</td><td>"
                      "<a href=\"/index.html?replay=/api/v1/runs/7.krp\">watch</a></td></tr>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<tr class=\"held\"><td>held for review</td>"
                      "<td>Held</td>"),
            std::string::npos)
      << html;
  // Each list in its place: the normal mode's free runs hold the held one, the extra mode's
  // lists are empty.
  const size_t normalFree = html.find("<table id=\"normal-free\">"),
               extra = html.find("<table id=\"extra\">"),
               extraFree = html.find("<table id=\"extra-free\">");
  ASSERT_TRUE(normalFree != std::string::npos && extra != std::string::npos &&
              extraFree != std::string::npos);
  EXPECT_LT(html.find("held for review</td>"), extra);
  EXPECT_GT(html.find("held for review</td>"), normalFree);
  EXPECT_NE(html.find("No runs yet.", extra), std::string::npos);
  EXPECT_NE(html.find("No free runs.", extraFree), std::string::npos);
  // Every marker filled, and the templates left for the script.
  EXPECT_EQ(html.find("<!--runs"), std::string::npos);
  EXPECT_NE(html.find("<template id=\"run\">"), std::string::npos);
  EXPECT_NE(html.find("<meta name=\"viewport\""), std::string::npos);
}

TEST(BoardPage, LengthIsMinutesAndSecondsWithThePartSecondDropped) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "0:00"},    {59, "0:00"},         {60, "0:01"},     {59 * 60, "0:59"},
      {3600, "1:00"}, {3600 * 60, "60:00"}, {36041, "10:00"}, {UINT32_MAX, "1193046:28"},
  };
  for (const auto& [frames, text] : cases) EXPECT_EQ(RunLength(frames), text) << frames;
}

}  // namespace
