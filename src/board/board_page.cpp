// The /board page: board.html with each list's rows made from its <template id="run"> (rank or
// mark, name, score, length, date, watch link), or from the list's "nothing yet" template; every
// value written into the template escaped.
#include "board/board_page.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

namespace {

using Fields = std::vector<std::pair<std::string_view, std::string>>;

// The day a run was sent, YYYY-MM-DD in UTC.
std::string Day(int64_t submittedMs) {
  const std::time_t when = static_cast<std::time_t>(submittedMs / 1000);
  std::tm utc{};
  char text[16] = "";
  // gmtime_r fills the local utc instead of a shared static buffer, so threads can build pages at
  // once. If it fails, text stays empty and so does the date cell.
  if (gmtime_r(&when, &utc)) std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
  return text;
}

// The inside of <template id="ID"> in page; empty when the page has none.
std::string_view TemplateOf(std::string_view page, std::string_view id) {
  const std::string open = "<template id=\"" + std::string(id) + "\">";
  const size_t from = page.find(open);
  if (from == std::string_view::npos) return {};
  const size_t start = from + open.size();
  const size_t end = page.find("</template>", start);
  return end == std::string_view::npos ? std::string_view() : page.substr(start, end - start);
}

// A copy of markup with every {field} set from fields, escaped; a {word} that names no field
// stays as it is (as board.js leaves it).
std::string Fill(std::string_view markup, const Fields& fields) {
  std::string out;
  out.reserve(markup.size() + 64);
  size_t at = 0;
  while (at < markup.size()) {
    const size_t open = markup.find('{', at);
    const size_t close = open == std::string_view::npos ? open : markup.find('}', open);
    if (close == std::string_view::npos) break;
    out.append(markup, at, open - at);
    const std::string_view key = markup.substr(open + 1, close - open - 1);
    const auto field =
        std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == key; });
    if (field == fields.end()) {
      // Not a field: the brace stays, and what follows it is read again ("{{name}}").
      out += '{';
      at = open + 1;
      continue;
    }
    out += EscapeHtml(field->second);
    at = close + 1;
  }
  out.append(markup.substr(std::min(at, markup.size())));
  return out;
}

// The run template's fields for one run: first is its rank, its mark, or nothing.
Fields RunFields(const RunRow& run, std::string first, const char* mark) {
  return {{"mark", mark},
          {"first", std::move(first)},
          {"name", run.name},
          {"score", std::to_string(run.score)},
          {"length", RunLength(run.frames)},
          {"day", Day(run.submittedMs)},
          {"id", std::to_string(run.id)}};
}

// The rows of one list (ranked, or the free runs with those held for review first), or the
// list's "nothing yet" row.
std::string Rows(std::string_view page, const BoardPageMode& runs, bool ranked) {
  const std::string_view run = TemplateOf(page, "run");
  std::string rows;
  if (ranked) {
    for (const RunRow& r : runs.ranked) rows += Fill(run, RunFields(r, std::to_string(r.rank), ""));
  } else {
    // Free runs played as recorded, but not from a ticket of the board's: apart, unranked.
    for (const RunRow& r : runs.held) rows += Fill(run, RunFields(r, "held for review", "held"));
    for (const RunRow& r : runs.free) rows += Fill(run, RunFields(r, "", ""));
  }
  if (rows.empty()) rows = TemplateOf(page, ranked ? "no-ranked" : "no-free");
  return rows;
}

}  // namespace

// Goes through the text once, so the ampersand of a reference just written is not escaped again:
// "a<b" becomes "a&lt;b". The bytes of multi-byte UTF-8 characters are all 0x80 or above and pass
// through the default case unchanged.
std::string EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      // Escaping both kinds of quote lets the result stand inside a quoted attribute as well as
      // between tags.
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string RunLength(uint32_t frames) {
  const uint32_t seconds = frames / 60;
  char text[32];
  std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
  return text;
}

std::string BoardPageHtml(const BoardPageMode& normal, const BoardPageMode& extra) {
  const std::string_view page = BoardPageTemplate();
  // Each list's place: <!--runs MODE LIST-->, LIST ranked or free.
  constexpr std::string_view kOpen = "<!--runs ", kClose = "-->";
  std::string html;
  html.reserve(page.size() + 4096);
  size_t at = 0;
  for (size_t marker = page.find(kOpen); marker != std::string_view::npos;
       marker = page.find(kOpen, at)) {
    const size_t end = page.find(kClose, marker);
    if (end == std::string_view::npos) break;
    const std::string_view list = page.substr(marker + kOpen.size(), end - marker - kOpen.size());
    html.append(page, at, marker - at);
    const BoardPageMode& runs = list.rfind("extra ", 0) == 0 ? extra : normal;
    html += Rows(page, runs, list.substr(list.find(' ') + 1) == "ranked");
    at = end + kClose.size();
  }
  html.append(page.substr(at));
  return html;
}
