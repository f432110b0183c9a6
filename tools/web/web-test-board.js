// The web game against a real kessaria-board serving it (SQLite in a temporary folder, on
// loopback): a short game played in the page from the ticket the page fetched ahead is ranked
// under the page's name (the board's review off), the page's status line says its rank, /board
// lists it ranked, and its watch link (and the file dropped onto the page) plays it to its end
// with the recorded score; a damaged replay address shows the reader's line; and on a board with
// review on, the first game is held for review, said so on the status line and marked on /board. Called by web-test.js with its browser and helpers; fails
// (never skips) when the board program is not built.
"use strict";
const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const root = path.resolve(__dirname, "..", "..");
const program = process.env.KESSARIA_BOARD || path.join(root, "build", "kessaria-board");
const kName = "Web <Tester>";

// Starts the board on a free loopback port; resolves with its address once it serves.
function startBoard(site, db, more) {
  const board = spawn(program, ["--db", db, "--port", "0", "--site", site, "--rate-limit", "0", ...more],
                      { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => reject(new Error("the board did not start")), 20000);
    board.on("error", (e) => { clearTimeout(timer); reject(e); });
    board.on("exit", (code) => { clearTimeout(timer); reject(new Error(`the board ended (${code})`)); });
    board.stdout.on("data", (data) => {
      out += data;
      const m = /listening on (http:\/\/[0-9.]+:\d+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        board.removeAllListeners("exit");
        resolve({ board, url: m[1] });
      }
    });
  });
}

async function statusText(page) {
  return page.evaluate(() => document.getElementById("status").textContent);
}

module.exports = async function boardChecks({ browser, folder, open, check, press, waitFor, waitForScreen, sleep }) {
  // Opens the page of the board at base with the page's name set and its games sent (the
  // player's yes); the page once it has found the board that serves it (checked).
  async function openPlayer(base) {
    let page = await open(browser, `${base}/index.html`);
    await page.evaluate((name) => localStorage.setItem("kessaria.board", JSON.stringify({ name, send: true })),
                        kName);
    await page.close();
    page = await open(browser, `${base}/index.html`);
    const found = await waitFor("board found", 20000, async () => {
      const url = await page.evaluate(() => window.Module && Module.calledRun && Module.kessariaBoard.url);
      return { ok: url === base, url };
    });
    check(found.ok, "the page finds the board that serves it", found.url);
    return page;
  }

  // A short game in real time: the how-to page (first play), the stage for a few seconds, F12
  // to leave. The board keeps only runs that score: the catchers wait at the left, where every
  // jumper's first bounce is, long enough for the first (at most about 11 s into the game).
  async function playShortGame(page) {
    await waitForScreen(page, "img/title_bg.png", 0.5, 20000);
    await press(page, "KeyZ");
    await waitForScreen(page, "img/howto.png", 0.8, 15000);
    await waitForScreen(page, "img/title_bg.png", 0.5, 15000);
    await press(page, "Enter");
    await waitForScreen(page, "img/fire_BG.png", 0.6, 20000);
    await page.keyboard.down("ArrowLeft");
    await sleep(1500);
    await page.keyboard.up("ArrowLeft");
    await sleep(12000);
    await press(page, "F12");
  }

  // The page's status line once it says what became of the run (matching said), within 30 s.
  async function toldOnPage(page, said) {
    return waitFor("status line", 30000, async () => {
      const text = await statusText(page).catch(() => "");
      return { ok: said.test(text), text };
    });
  }

  // The row of /board that links to run id: its table, its class and its cells' text.
  async function boardRow(base, id) {
    const page = await open(browser, `${base}/board`);
    const row = await page.evaluate((id) => {
      const link = [...document.querySelectorAll("a")].find((a) => a.href.includes(`/api/v1/runs/${id}.krp`));
      if (!link) return null;
      const tr = link.closest("tr");
      return { href: link.href, table: tr.closest("table").id, held: tr.classList.contains("held"),
               first: tr.cells[0].textContent, text: tr.textContent };
    }, id);
    await page.close();
    return row;
  }

  if (!fs.existsSync(program)) {
    check(false, "kessaria-board is built for the board checks", `${program} is missing`);
    return;
  }
  const temp = fs.mkdtempSync(path.join(os.tmpdir(), "kessaria-web-board-"));
  let board;
  try {
    // The page's files, copied into a folder of the test's own that also serves a damaged replay
    // (the board serves no link that leads out of its folder).
    const site = path.join(temp, "site");
    fs.mkdirSync(site);
    for (const name of fs.readdirSync(folder)) {
      if (fs.statSync(path.join(folder, name)).isFile()) fs.copyFileSync(path.join(folder, name), path.join(site, name));
    }
    // Review off: a game from the page's ticket is ranked.
    const started = await startBoard(site, path.join(temp, "board.sqlite"), ["--review-top", "0"]);
    board = started.board;
    const base = started.url;
    const api = async (p) => (await fetch(base + p)).json();

    // The page's Board setting names the player; the board is the page's own site, found by
    // itself.
    let page = await openPlayer(base);
    await playShortGame(page);
    const posted = await waitFor("run on the board", 30000, async () => {
      const runs = (await api("/api/v1/boards/normal")).runs;
      return { ok: runs.length === 1, runs };
    });
    check(posted.ok && posted.runs[0].name === kName && posted.runs[0].status === "ranked",
          "the game's replay is ranked on the board under the page's name, from its ticket",
          JSON.stringify(posted.runs));
    const told = await toldOnPage(page, /on the board/);
    check(told.ok && told.text === "rank 1 on the board", "the page's status line says the run's rank", told.text);
    await page.close();
    if (!posted.ok) return;
    const run = posted.runs[0];

    // The board page lists it ranked, escaped, with its watch link.
    const row = await boardRow(base, run.id);
    check(row !== null && row.text.includes(kName) && row.table === "normal" && row.first === "1",
          "/board shows the run ranked, with a watch link", JSON.stringify(row));
    if (!row) return;

    // Watching: the replay plays by itself to its end, which says the recorded score.
    page = await open(browser, row.href);
    const watched = await waitFor("watch ended", 60000, async () => {
      const text = await statusText(page);
      return { ok: /as recorded/.test(text), text };
    });
    check(watched.ok && watched.text.includes(`score ${run.score} in ${run.frames} frames`),
          "the watch link plays the run to its end with the recorded score", watched.text);
    const back = await page.evaluate(() => {
      const a = document.getElementById("watch-link");
      return a ? a.href : null;
    });
    check(back === `${base}/board`, "the end of a watch links back to the board", back);
    await page.close();

    // The same run dropped onto the page as a file plays the same way.
    const good = Buffer.from(await (await fetch(`${base}/api/v1/runs/${run.id}.krp`)).arrayBuffer());
    page = await open(browser, `${base}/index.html`);
    await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: 30000 });
    await page.evaluate((base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const dataTransfer = new DataTransfer();
      dataTransfer.items.add(new File([bytes], "my run.krp"));
      window.dispatchEvent(new DragEvent("drop", { dataTransfer, cancelable: true }));
    }, good.toString("base64"));
    const dropped = await waitFor("dropped replay watched", 60000, async () => {
      const text = await statusText(page).catch(() => "");
      return { ok: /as recorded/.test(text), text };
    });
    check(dropped.ok && dropped.text.includes(`score ${run.score} in ${run.frames} frames`),
          "a dropped .krp file plays to its end with its recorded score", dropped.text);
    await page.close();

    // A damaged replay (the good one cut short, served beside the page): the reader's line.
    fs.writeFileSync(path.join(site, "damaged.krp"), good.subarray(0, good.length - 40));
    page = await open(browser, `${base}/index.html?replay=/damaged.krp`);
    const refused = await waitFor("damaged replay refused", 30000, async () => {
      const text = await statusText(page);
      return { ok: /cannot be played/.test(text), text };
    });
    check(refused.ok && /damaged\.krp: .*truncated/.test(refused.text),
          "a damaged replay address shows the reader's line", refused.text);
    await page.close();

    // Review on (the board's default top 10): the first run of an empty board is held.
    board.kill();
    const reviewed = await startBoard(site, path.join(temp, "reviewed.sqlite"), []);
    board = reviewed.board;
    page = await openPlayer(reviewed.url);
    await playShortGame(page);
    const held = await toldOnPage(page, /held|free|board/);
    check(held.ok && held.text === "held for review", "on a board with review, the status line says held for review",
          held.text);
    await page.close();
    const heldRow = await boardRow(reviewed.url, 1);
    check(heldRow !== null && heldRow.table === "normal-free" && heldRow.held && heldRow.first === "held for review",
          "/board marks the run held for review among the free runs", JSON.stringify(heldRow));
  } catch (e) {
    check(false, "the board checks ran", e.message);
  } finally {
    if (board) board.kill();
    fs.rmSync(temp, { recursive: true, force: true });
  }
};
