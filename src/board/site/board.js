// Keeps the board page's lists current: every 30 seconds each is read again from /api/v1/boards
// and its rows drawn with the page's run template, the one the server filled for the first view.
// Runs held for review come only with the page itself and stay as it drew them.
"use strict";
(function () {
  const kRuns = 100;  // as many as the page shows of each list
  const kLists = [["normal", ""], ["normal", "free"], ["extra", ""], ["extra", "free"]];

  // A copy of the template named id with every {field} of its text and attributes set from
  // fields, as text (never as markup); a {word} that names no field stays as it is.
  function fill(id, fields) {
    const copy = document.getElementById(id).content.cloneNode(true);
    const put = (text) => text.replace(/\{(\w+)\}/g, (whole, key) => (key in fields ? String(fields[key]) : whole));
    const walker = document.createTreeWalker(copy, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (node.nodeType === Node.TEXT_NODE) {
        node.nodeValue = put(node.nodeValue);
      } else {
        for (const attribute of node.attributes) attribute.value = put(attribute.value);
      }
    }
    return copy;
  }

  // The template's fields for a run as the API gives it; the day is the date part of its time.
  function fields(run, list) {
    return { mark: "", first: list ? "" : run.rank, name: run.name, score: run.score, length: run.length,
             day: String(run.submitted).slice(0, 10), id: encodeURIComponent(run.id) };
  }

  async function refresh(mode, list) {
    try {
      const answer = await fetch(`/api/v1/boards/${mode}${list ? "/" + list : ""}?limit=${kRuns}`);
      if (!answer.ok) return;
      const board = await answer.json();
      const body = document.querySelector(`#${mode}${list ? "-" + list : ""} tbody`);
      for (const row of [...body.rows]) {
        if (!row.classList.contains("held")) row.remove();
      }
      for (const run of board.runs) body.appendChild(fill("run", fields(run, list)));
      if (body.rows.length === 0) body.appendChild(fill(list ? "no-free" : "no-ranked", {}));
    } catch {
      // The board cannot be reached just now: the lists stay as they are until the next time.
    }
  }

  setInterval(() => {
    for (const [mode, list] of kLists) refresh(mode, list);
  }, 30000);
})();
