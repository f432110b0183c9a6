// A kessaria-board serving the page with runs of every kind on it, for the tests of /board: in
// each mode a ranked run (from a ticket, on a server with review off) and one held for review
// (the same database served at once with review on), and free runs without tickets; real bot
// games sent by board-load, so that each replay plays. Then, by kessaria-board admin, the ranked
// normal run gets the widest name a board takes, the extra one a name with marks piled on its
// letters, and one free run is removed.
"use strict";
const { execFile } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { promisify } = require("node:util");
const { boardProgram, startBoard } = require("./phone.js");

const run = promisify(execFile);
const loadProgram = process.env.KESSARIA_BOARD_LOAD ||
                    path.join(path.dirname(boardProgram), "tools", "board-load", "board-load");
const kWideName = "W".repeat(20);
const kPiledName = "Z\u0308\u0324a\u0308\u0324l\u0308\u0324g\u0308\u0324o";
const kFrames = 900;  // 15 s: long enough for the bot to score in either mode

function portOf(url) {
  return new URL(url).port;
}

// Sends games bot games of kFrames to the board at url, from tickets when ticketed.
function submit(url, games, ticketed) {
  return run(loadProgram, ["submit", "--port", portOf(url), "--games", String(games), "--clients", "1",
                           "--frames", String(kFrames), ...(ticketed ? ["--tickets", "on"] : [])],
             { timeout: 60000 });
}

function admin(db, ...words) {
  return run(boardProgram, ["admin", "--db", db, ...words], { timeout: 20000 });
}

// Every run's row by its id, from the API.
async function rows(url, count) {
  const all = [];
  for (let id = 1; id <= count; ++id) all.push(await (await fetch(`${url}api/v1/runs/${id}`)).json());
  return all;
}

// The board with its runs: { url, stop(), wideName, piledName, ranked: {normal, extra},
// held: {normal, extra}, free: [...], removed } (rows as the API gives them, after the changes).
async function boardWithRuns() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kessaria-board-page-"));
  const db = path.join(dir, "board.sqlite");
  const open = await startBoard({ db, args: ["--review-top", "0"] });
  let reviewing;
  try {
    reviewing = await startBoard({ db, args: [] });
    // Two of each kind, one a mode; the ticketed games wait out their length on both servers at once.
    await Promise.all([submit(open.url, 2, true), submit(reviewing.url, 2, true), submit(open.url, 4, false)]);
    await reviewing.stop();
    const before = await rows(open.url, 8);
    const of = (status, mode) => before.filter((r) => r.status === status && r.mode === mode);
    const kinds = [of("ranked", "normal"), of("ranked", "extra"), of("held", "normal"), of("held", "extra")];
    if (kinds.some((runs) => runs.length !== 1) || before.filter((r) => r.status === "free").length !== 4) {
      throw new Error(`the runs are not one ranked and one held a mode and four free: ${JSON.stringify(before)}`);
    }
    await admin(db, "rename", String(of("ranked", "normal")[0].id), kWideName);
    await admin(db, "rename", String(of("ranked", "extra")[0].id), kPiledName);
    await admin(db, "remove", String(of("free", "normal")[0].id), "--reason", "a test removes it");
    const after = await rows(open.url, 8);
    const one = (status, mode) => after.find((r) => r.status === status && r.mode === mode);
    return {
      url: open.url,
      wideName: kWideName,
      piledName: kPiledName,
      ranked: { normal: one("ranked", "normal"), extra: one("ranked", "extra") },
      held: { normal: one("held", "normal"), extra: one("held", "extra") },
      free: after.filter((r) => r.status === "free"),
      removed: after.find((r) => r.status === "removed"),
      async stop() {
        await open.stop();
        fs.rmSync(dir, { recursive: true, force: true });
      },
    };
  } catch (e) {
    if (reviewing) await reviewing.stop();
    await open.stop();
    fs.rmSync(dir, { recursive: true, force: true });
    throw e;
  }
}

module.exports = { boardWithRuns };
