// /board on a phone (390x844 and 844x390 at ratio 3, touch only), served by a kessaria-board
// with ranked, held, free and removed runs: nothing scrolls sideways, names stay on one line,
// text is readable, every link is a 44 px target, every column has its header, each run is in
// its list, the script redraws the lists exactly as the server drew them, and a watch link
// followed by a tap plays its run to the end with the recorded score.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert");
const { launch, openPhone, tapElement, waitFor } = require("./support/phone.js");
const { boardWithRuns } = require("./support/board-runs.js");

let board;
let chrome;

// Bounded: the board with its runs comes within about 20 s, each test within a minute or two.
before(async () => {
  board = await boardWithRuns();
  chrome = await launch();
}, { timeout: 90000 });

after(async () => {
  if (chrome) await chrome.close();
  if (board) await board.stop();
});

// The page's lists as they stand: for each table its id, its headers and its rows' cells.
function lists(page) {
  return page.evaluate(() => [...document.querySelectorAll("table")].map((table) => ({
    id: table.id,
    headers: [...table.querySelectorAll("thead th")].map((th) => ({ text: th.textContent.trim(), scope: th.scope })),
    rows: [...table.tBodies[0].rows].map((tr) => ({
      mark: tr.className,
      cells: [...tr.cells].map((td) => td.textContent),
      link: tr.querySelector("a") ? tr.querySelector("a").href : null,
    })),
  })));
}

for (const orientation of ["portrait", "landscape"]) {
  const what = `in ${orientation} nothing scrolls sideways, names keep to one line, text is readable and ` +
               "every header stands over its cells";
  test(what, { timeout: 60000 }, async () => {
    const page = await openPhone(chrome.browser, `${board.url}board`, { orientation });
    const seen = await page.evaluate(() => {
      const names = [...document.querySelectorAll("tbody td:nth-child(2)")].map((td) => {
        const style = getComputedStyle(td);
        const box = td.getBoundingClientRect();
        // The text's own lines, not the row's height (which the watch link sets).
        const text = document.createRange();
        text.selectNodeContents(td);
        const lines = new Set([...text.getClientRects()].map((r) => Math.round(r.top))).size;
        return { text: td.textContent, lines, right: box.right,
                 cut: td.scrollWidth > td.clientWidth, overflow: style.overflow };
      });
      // Every element shown that holds text of its own in a font under 12 px.
      const small = [...document.body.querySelectorAll("*")].filter((e) =>
        [...e.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim()) &&
        e.getClientRects().length > 0 && parseFloat(getComputedStyle(e).fontSize) < 12).map((e) => e.outerHTML);
      // Where each header starts beside where its cell of the first run starts, and its height.
      const columns = [...document.querySelectorAll("table")].flatMap((table) => {
        const row = [...table.tBodies[0].rows].find((tr) => !tr.classList.contains("none"));
        return [...table.tHead.rows[0].cells].map((th, i) => ({
          table: table.id, header: th.textContent, at: th.getBoundingClientRect().left,
          shown: th.getBoundingClientRect().height, cell: row.cells[i].getBoundingClientRect().left,
        }));
      });
      return { scrollWidth: document.documentElement.scrollWidth, width: innerWidth, names, small, columns,
               viewport: document.querySelector('meta[name="viewport"]')?.content };
    });
    await page.close();
    assert.match(seen.viewport, /width=device-width/);
    assert.ok(seen.scrollWidth <= seen.width, `the page is ${seen.scrollWidth} px wide in a ${seen.width} px screen`);
    assert.deepStrictEqual(seen.small, [], "text smaller than 12 px");
    assert.strictEqual(seen.names.length, 4 + board.free.length);  // ranked and held in each mode, and the free
    for (const name of seen.names) {
      assert.strictEqual(name.lines, 1, `${name.text} takes ${name.lines} lines`);
      assert.ok(name.right <= seen.width, `${name.text} ends past the screen's edge`);
      assert.strictEqual(name.overflow, "hidden", `marks over ${name.text} may be drawn outside its cell`);
    }
    for (const column of seen.columns) {
      assert.ok(column.shown > 10, `the header ${column.header} of ${column.table} is not shown`);
      assert.ok(Math.abs(column.at - column.cell) < 2,
                `the header ${column.header} of ${column.table} is not over its cells`);
    }
    const wide = seen.names.find((n) => n.text === board.wideName);
    if (orientation === "portrait") assert.ok(wide.cut, "the widest name is cut in portrait, with an ellipsis");
  });
}

test("every link is at least 44x44 CSS px", { timeout: 60000 }, async () => {
  const page = await openPhone(chrome.browser, `${board.url}board`);
  const small = await page.evaluate(() => [...document.querySelectorAll("a")].map((a) => {
    const r = a.getBoundingClientRect();
    return { href: a.getAttribute("href"), w: r.width, h: r.height };
  }).filter((a) => a.w < 44 || a.h < 44));
  await page.close();
  assert.deepStrictEqual(small, []);
});

test("every column has its header, and each run is in its list: ranked, held first among the free, removed nowhere",
     { timeout: 60000 }, async () => {
  const page = await openPhone(chrome.browser, `${board.url}board`);
  const tables = await lists(page);
  await page.close();
  assert.deepStrictEqual(tables.map((t) => t.id), ["normal", "normal-free", "extra", "extra-free"]);
  for (const table of tables) {
    const first = table.id.endsWith("free") ? "Status" : "Rank";
    assert.deepStrictEqual(table.headers.map((h) => h.text), [first, "Name", "Score", "Length", "Date", "Replay"]);
    assert.ok(table.headers.every((h) => h.scope === "col"));
    for (const row of table.rows) assert.strictEqual(row.cells.length, table.headers.length, JSON.stringify(row));
  }
  const byId = Object.fromEntries(tables.map((t) => [t.id, t.rows]));
  const watch = (run) => `${board.url}index.html?replay=/api/v1/runs/${run.id}.krp`;
  for (const mode of ["normal", "extra"]) {
    const ranked = board.ranked[mode];
    const cells = ["1", ranked.name, String(ranked.score), ranked.length, ranked.submitted.slice(0, 10), "watch"];
    assert.deepStrictEqual(byId[mode], [{ mark: "", cells, link: watch(ranked) }]);
    const free = byId[`${mode}-free`];
    assert.deepStrictEqual(free[0].mark, "held");
    assert.deepStrictEqual(free[0].cells.slice(0, 2), ["held for review", board.held[mode].name]);
    assert.strictEqual(free[0].link, watch(board.held[mode]));
    const others = board.free.filter((r) => r.mode === mode).map(watch).sort();
    assert.deepStrictEqual(free.slice(1).map((r) => r.link).sort(), others);
  }
  assert.strictEqual(board.ranked.normal.name, board.wideName);
  const links = tables.flatMap((t) => t.rows.map((r) => r.link));
  assert.ok(board.removed && !links.includes(watch(board.removed)), "the removed run is listed");
});

test("the script redraws every list from the API exactly as the server drew it", { timeout: 60000 }, async () => {
  // The page's 30-second timer is kept for the test to fire at once.
  const page = await openPhone(chrome.browser, `${board.url}board`, {
    before: () => {
      const real = window.setInterval;
      window.setInterval = (callback, ms) => {
        window.boardRefresh = callback;
        return real(() => {}, ms);
      };
    },
  });
  const drawn = await page.evaluate(() => [...document.querySelectorAll("tbody")].map((b) => b.innerHTML));
  const reads = [];
  page.on("response", (r) => { if (r.url().includes("/api/v1/boards/")) reads.push(r.status()); });
  // Marked so that a list left as it was cannot pass for one redrawn.
  await page.evaluate(() => {
    for (const row of document.querySelectorAll("tbody tr:not(.held)")) row.dataset.old = "1";
    window.boardRefresh();
  });
  const done = await waitFor("lists redrawn", 10000, async () => {
    const old = await page.evaluate(() => document.querySelectorAll("tr[data-old]").length);
    return { ok: old === 0 && reads.length === 4, old, reads };
  });
  const redrawn = await page.evaluate(() => [...document.querySelectorAll("tbody")].map((b) => b.innerHTML));
  const errors = page.errors;
  await page.close();
  assert.ok(done.ok, JSON.stringify(done));
  assert.deepStrictEqual(reads, [200, 200, 200, 200]);
  assert.deepStrictEqual(redrawn, drawn);
  assert.deepStrictEqual(errors, []);
});

test("a watch link followed by a tap plays its run to the end with the recorded score", { timeout: 150000 },
     async () => {
  const page = await openPhone(chrome.browser, `${board.url}board`);
  const run = board.ranked.extra;
  await Promise.all([page.waitForNavigation({ timeout: 20000 }), tapElement(page, "#extra tbody a")]);
  assert.strictEqual(page.url(), `${board.url}index.html?replay=/api/v1/runs/${run.id}.krp`);
  const watched = await waitFor("the watch's end", 90000, async () => {
    const text = await page.evaluate(() => document.getElementById("status").textContent).catch(() => "");
    return { ok: /as recorded/.test(text), text };
  }, 250);
  await page.close();
  assert.ok(watched.ok, watched.text);
  assert.match(watched.text, new RegExp(`score ${run.score} in ${run.frames} frames`));
});
