// Lighthouse in its mobile mode on the game's page and on /board, both served by kessaria-board
// (--site): accessibility and best practices must each score at least 95. The scores are
// printed as the test's figure, with every audit that lost points.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert");
const { pathToFileURL } = require("node:url");
const { boardWithRuns } = require("./support/board-runs.js");

const kFloor = 95;
const kCategories = ["accessibility", "best-practices"];
const chromePath = process.env.CHROME_PATH || process.env.CHROMIUM || "/usr/bin/chromium";
// Lighthouse and its launcher are ES modules: loaded by their path, found as require finds them.
const load = (name) => import(pathToFileURL(require.resolve(name)).href);

let board;
let chrome;
let lighthouse;

// Bounded: the board with its runs comes within about 20 s, each audit within two minutes.
before(async () => {
  board = await boardWithRuns();
  lighthouse = (await load("lighthouse")).default;
  const launcher = await load("chrome-launcher");
  chrome = await launcher.launch({
    chromePath,
    chromeFlags: ["--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
}, { timeout: 90000 });

after(async () => {
  if (chrome) await chrome.kill();
  if (board) await board.stop();
});

for (const [name, address] of [["the game's page", "index.html"], ["/board", "board"]]) {
  test(`Lighthouse on ${name}: accessibility and best practices at least ${kFloor}`, { timeout: 120000 }, async (t) => {
    const { lhr } = await lighthouse(`${board.url}${address}`, {
      port: chrome.port, output: "json", logLevel: "error", onlyCategories: kCategories, formFactor: "mobile",
    });
    const scores = Object.fromEntries(kCategories.map((c) => [c, Math.round(lhr.categories[c].score * 100)]));
    // The audits that cost points, by category.
    const lost = kCategories.flatMap((c) => lhr.categories[c].auditRefs
      .filter((ref) => ref.weight > 0 && lhr.audits[ref.id].score !== null && lhr.audits[ref.id].score < 1)
      .map((ref) => `${c}: ${ref.id} (${lhr.audits[ref.id].title})`));
    t.diagnostic(`figure: Lighthouse ${lhr.lighthouseVersion} mobile on ${name}: ` +
                 `accessibility ${scores.accessibility}, best practices ${scores["best-practices"]}`);
    for (const line of lost) t.diagnostic(`  lost: ${line}`);
    assert.strictEqual(lhr.runtimeError, undefined, JSON.stringify(lhr.runtimeError));
    for (const c of kCategories) assert.ok(scores[c] >= kFloor, `${c} ${scores[c]} on ${name}: ${lost.join("; ")}`);
  });
}
