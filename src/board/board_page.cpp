// The /board page: for each mode a table of ranked runs (rank, name, score, length and date) and
// one of free runs, those held for review first and marked so; every name escaped.
#include "board/board_page.h"

#include <cstdio>
#include <ctime>

namespace {

// A game's length from its frames (60 a second) as m:ss.
std::string Length(uint32_t frames) {
  const uint32_t seconds = frames / 60;
  char text[32];
  std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
  return text;
}

// The day a run was sent, YYYY-MM-DD in UTC.
std::string Day(int64_t submittedMs) {
  const std::time_t when = static_cast<std::time_t>(submittedMs / 1000);
  std::tm utc{};
  char text[16] = "";
  if (gmtime_r(&when, &utc)) std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
  return text;
}

std::string Row(const RunRow& run, const std::string& first, const char* rowClass) {
  const std::string id = std::to_string(run.id);
  return std::string("<tr") + (*rowClass ? std::string(" class=\"") + rowClass + "\"" : "") +
         "><td>" + first + "</td><td>" + EscapeHtml(run.name) + "</td><td>" +
         std::to_string(run.score) + "</td><td>" + Length(run.frames) + "</td><td>" +
         Day(run.submittedMs) + "</td><td><a href=\"/index.html?replay=/api/v1/runs/" + id +
         ".krp\">watch</a></td></tr>\n";
}

std::string Head(const std::string& id, const std::string& title, const char* first) {
  return "<h2>" + title + "</h2>\n<table id=\"" + id + "\">\n<thead><tr><th>" + first +
         "</th><th>Name</th><th>Score</th><th>Length</th><th>Date</th><th></th></tr></thead>\n"
         "<tbody>\n";
}

std::string Tables(const char* mode, const char* title, const BoardPageMode& runs) {
  std::string html = Head(mode, title, "Rank");
  for (const RunRow& run : runs.ranked) html += Row(run, std::to_string(run.rank), "");
  if (runs.ranked.empty()) html += "<tr><td colspan=\"6\">No runs yet.</td></tr>\n";
  html += "</tbody>\n</table>\n";
  // Free runs played as recorded, but not from a ticket of the board's: apart, unranked.
  html += Head(std::string(mode) + "-free", std::string(title) + ": free runs", "");
  for (const RunRow& run : runs.held) html += Row(run, "held for review", "held");
  for (const RunRow& run : runs.free) html += Row(run, "", "");
  if (runs.held.empty() && runs.free.empty()) {
    html += "<tr><td colspan=\"6\">No free runs.</td></tr>\n";
  }
  return html + "</tbody>\n</table>\n";
}

// Every name on one line of its own cell: cut with an ellipsis where it is wider than the
// column, and marks piled above or below it drawn only inside the cell, never over other rows.
constexpr const char* kStyle = R"(<style>
tbody td:nth-child(2) {
  white-space: nowrap; overflow: hidden; text-overflow: ellipsis;
  max-width: 20em; line-height: 1.4;
}
</style>
)";

// Reloads both tables from the API every 30 seconds; names go in as text, never as HTML.
constexpr const char* kScript = R"(<script>
(function () {
  function length(frames) {
    var s = Math.floor(frames / 60), r = s % 60;
    return Math.floor(s / 60) + ':' + (r < 10 ? '0' : '') + r;
  }
  function cell(row, text) { row.insertCell().textContent = String(text); }
  function refresh(mode, list) {
    fetch('/api/v1/boards/' + mode + list + '?limit=100').then(function (r) {
      return r.ok ? r.json() : null;
    }).then(function (board) {
      if (!board) return;
      var body = document.querySelector('#' + mode + (list ? '-free' : '') + ' tbody');
      Array.prototype.slice.call(body.rows).forEach(function (row) {
        if (row.className !== 'held') row.remove();
      });
      board.runs.forEach(function (run) {
        var row = body.insertRow();
        cell(row, run.rank || ''); cell(row, run.name); cell(row, run.score);
        cell(row, length(run.frames));
        cell(row, String(run.submitted || '').slice(0, 10));
        var a = document.createElement('a');
        a.href = '/index.html?replay=/api/v1/runs/' + encodeURIComponent(run.id) + '.krp';
        a.textContent = 'watch';
        row.insertCell().appendChild(a);
      });
    }).catch(function () {});
  }
  setInterval(function () {
    ['normal', 'extra'].forEach(function (mode) { refresh(mode, ''); refresh(mode, '/free'); });
  }, 30000);
})();
</script>
)";

}  // namespace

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
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string BoardPageHtml(const BoardPageMode& normal, const BoardPageMode& extra) {
  return std::string(
             "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\">\n"
             "<title>Kessaria board</title>\n") +
         kStyle +
         "</head>\n<body>\n<h1>Kessaria board</h1>\n"
         "<p>Every score here was played again by the server from its replay. Ranked runs "
         "started from a ticket the board dealt and arrived in the time their length allows; "
         "free runs did not. A run that would enter the top waits for review.</p>\n" +
         Tables("normal", "Normal", normal) + Tables("extra", "Extra", extra) + kScript +
         "</body>\n</html>\n";
}
