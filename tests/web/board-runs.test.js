// The page against a real kessaria-board serving it (SQLite in a temporary folder, on loopback):
// a short game played in the page from the ticket it fetched ahead is ranked under the page's
// name (the board's review off), its status line says its rank, /board lists it ranked, and its
// watch link (and the file dropped onto the page) plays it to its end with the recorded score; a
// damaged replay address shows the reader's line; on a board with review on, the first game is
// held for review, said so on the status line and marked on /board.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { after, before, describe, test } = require("node:test");
const { boardProgram, launch, pageFolder, sleep, startBoard, waitFor } = require("./support/phone");
const { openDesktop, started, press, startByKeys } = require("./support/desktop");

const kName = "Web <Tester>";

const statusText = (page) => page.evaluate(() => document.getElementById("status").textContent);

// The page's status line once it says what became of the run (matching said), within 30 s.
const toldOnPage = (page, said) => waitFor("status line", 30000, async () => {
  const text = await statusText(page).catch(() => "");
  return { ok: said.test(text), text };
});

// Drops a replay's bytes onto the page as a file, as a player drags one in.
function dropReplay(page, bytes, name) {
  return page.evaluate((base64, file) => {
    const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const dataTransfer = new DataTransfer();
    dataTransfer.items.add(new File([data], file));
    window.dispatchEvent(new DragEvent("drop", { dataTransfer, cancelable: true }));
  }, bytes.toString("base64"), name);
}

// The page's files, copied into a folder of the test's own that can also serve a damaged replay
// (the board serves no link that leads out of its folder).
function siteCopy(dir) {
  const site = path.join(dir, "site");
  fs.mkdirSync(site);
  for (const name of fs.readdirSync(pageFolder)) {
    const from = path.join(pageFolder, name);
    if (fs.statSync(from).isFile()) fs.copyFileSync(from, path.join(site, name));
  }
  return site;
}

// A board on a site of its own, and a browser of its own on a fresh profile.
async function boardAndBrowser(args) {
  assert.ok(fs.existsSync(boardProgram), `kessaria-board is built for the board's tests (${boardProgram} is missing)`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kessaria-web-board-"));
  const site = siteCopy(dir);
  const board = await startBoard({ site, args });
  const chromium = await launch();
  return {
    site,
    base: board.url.replace(/\/$/, ""),
    browser: chromium.browser,
    async close() {
      await chromium.close();
      await board.stop();
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// Opens the page of the board at base with the page's name set and its games sent (the player's
// yes); the page, and the board's address it found by itself (the page's own site).
async function openPlayer(browser, base) {
  let page = await openDesktop(browser, `${base}/index.html`);
  await page.evaluate((name) => localStorage.setItem("kessaria.board", JSON.stringify({ name, send: true })),
                      kName);
  await page.close();
  page = await openDesktop(browser, `${base}/index.html`);
  const found = await waitFor("board found", 20000, async () => {
    const url = await page.evaluate(() => window.Module && Module.calledRun && Module.kessariaBoard.url);
    return { ok: url === base, url };
  });
  return { page, found };
}

// A short game in real time: the stage for a few seconds, F12 to leave. The board keeps only runs
// that score: the catchers wait at the left, where every jumper's first bounce is, long enough for
// the first (at most about 11 s into the game).
async function playShortGame(page) {
  const stage = await startByKeys(page);
  assert.ok(stage.ok, "a game starts");
  await page.keyboard.down("ArrowLeft");
  await sleep(1500);
  await page.keyboard.up("ArrowLeft");
  await sleep(12000);
  await press(page, "F12");
}

// The row of /board that links to run id: its table, its class and its cells' text.
async function boardRow(browser, base, id) {
  const page = await openDesktop(browser, `${base}/board`);
  const row = await page.evaluate((run) => {
    const link = [...document.querySelectorAll("a")].find((a) => a.href.includes(`/api/v1/runs/${run}.krp`));
    if (!link) return null;
    const tr = link.closest("tr");
    return { href: link.href, table: tr.closest("table").id, held: tr.classList.contains("held"),
             first: tr.cells[0].textContent, text: tr.textContent };
  }, id);
  await page.close();
  return row;
}

describe("a game from the page on a board with review off", () => {
  let setup;
  let found;
  let posted;
  let told;
  before(async () => {
    setup = await boardAndBrowser(["--review-top", "0"]);
    const player = await openPlayer(setup.browser, setup.base);
    found = player.found;
    await playShortGame(player.page);
    posted = await waitFor("run on the board", 30000, async () => {
      const runs = (await (await fetch(`${setup.base}/api/v1/boards/normal`)).json()).runs;
      return { ok: runs.length === 1, runs };
    });
    told = await toldOnPage(player.page, /on the board/);
    await player.page.close();
  }, { timeout: 180000 });
  after(async () => {
    if (setup) await setup.close();
  });

  // The run the tests below watch; fails the test when the game left none.
  function theRun() {
    assert.ok(posted.ok, `a run on the board: ${JSON.stringify(posted.runs)}`);
    return posted.runs[0];
  }

  test("the page finds the board that serves it", () => {
    assert.ok(found.ok, `found ${found.url}`);
  });

  test("the game's replay is ranked on the board under the page's name, from its ticket", () => {
    const run = theRun();
    assert.equal(run.name, kName);
    assert.equal(run.status, "ranked");
  });

  test("the page's status line says the run's rank", () => {
    assert.equal(told.text, "rank 1 on the board");
  });

  test("/board lists the run ranked, escaped, with a watch link", async () => {
    const row = await boardRow(setup.browser, setup.base, theRun().id);
    assert.ok(row !== null && row.text.includes(kName) && row.table === "normal" && row.first === "1",
              JSON.stringify(row));
  });

  test("the watch link plays the run to its end with the recorded score, and links back to the board",
       { timeout: 120000 }, async () => {
    const run = theRun();
    const row = await boardRow(setup.browser, setup.base, run.id);
    assert.ok(row, "/board links to the run");
    const page = await openDesktop(setup.browser, row.href);
    try {
      const watched = await waitFor("watch ended", 60000, async () => {
        const text = await statusText(page);
        return { ok: /as recorded/.test(text), text };
      });
      assert.ok(watched.ok && watched.text.includes(`score ${run.score} in ${run.frames} frames`), watched.text);
      const back = await page.evaluate(() => {
        const a = document.getElementById("watch-link");
        return a ? a.href : null;
      });
      assert.equal(back, `${setup.base}/board`, "the end of a watch links back to the board");
    } finally {
      await page.close();
    }
  });

  test("a dropped .krp file plays to its end with its recorded score", { timeout: 120000 }, async () => {
    const run = theRun();
    const good = Buffer.from(await (await fetch(`${setup.base}/api/v1/runs/${run.id}.krp`)).arrayBuffer());
    const page = await openDesktop(setup.browser, `${setup.base}/index.html`);
    try {
      await started(page);
      await dropReplay(page, good, "my run.krp");
      const dropped = await waitFor("dropped replay watched", 60000, async () => {
        const text = await statusText(page).catch(() => "");
        return { ok: /as recorded/.test(text), text };
      });
      assert.ok(dropped.ok && dropped.text.includes(`score ${run.score} in ${run.frames} frames`), dropped.text);
    } finally {
      await page.close();
    }
  });

  test("a damaged replay address shows the reader's line", { timeout: 60000 }, async () => {
    // The good run cut short, served beside the page.
    const good = Buffer.from(await (await fetch(`${setup.base}/api/v1/runs/${theRun().id}.krp`)).arrayBuffer());
    fs.writeFileSync(path.join(setup.site, "damaged.krp"), good.subarray(0, good.length - 40));
    const page = await openDesktop(setup.browser, `${setup.base}/index.html?replay=/damaged.krp`);
    try {
      const refused = await waitFor("damaged replay refused", 30000, async () => {
        const text = await statusText(page);
        return { ok: /cannot be played/.test(text), text };
      });
      assert.ok(refused.ok && /damaged\.krp: .*truncated/.test(refused.text), refused.text);
    } finally {
      await page.close();
    }
  });
});

describe("a game from the page on a board with review on (its default top 10)", () => {
  let setup;
  before(async () => {
    setup = await boardAndBrowser([]);
  });
  after(async () => {
    if (setup) await setup.close();
  });

  test("the first run of an empty board is held for review: the status line says so and /board marks it",
       { timeout: 180000 }, async () => {
    const { page, found } = await openPlayer(setup.browser, setup.base);
    assert.ok(found.ok, `the page finds the board that serves it: ${found.url}`);
    await playShortGame(page);
    const held = await toldOnPage(page, /held|free|board/);
    assert.equal(held.text, "held for review", "the status line says held for review");
    await page.close();
    const row = await boardRow(setup.browser, setup.base, 1);
    assert.ok(row !== null && row.table === "normal-free" && row.held && row.first === "held for review",
              `/board marks the run held for review among the free runs: ${JSON.stringify(row)}`);
  });
});
