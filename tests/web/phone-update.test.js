// A new build announces itself: a copy of the page, served by a board, is installed on a phone;
// then the copy becomes a new build (index.html changed, its worker written again). The next visit
// still plays the old build, and says "New version: reload" at the title, never over a game; a
// tap on the line reloads into the new build, which says nothing more.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { root, pageFolder, launch, startBoard, openPhone, sleep, tapElement, waitFor } = require("./support/phone.js");
const { startGame, firstShown, inGame } = require("./support/board-game.js");

const kMarker = "<!-- the next build -->";

let work;
let site;
let board;
let chrome;

before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), "kessaria-update-"));
  site = path.join(work, "site");
  fs.cpSync(pageFolder, site, { recursive: true });
  board = await startBoard({ site });
  chrome = await launch();
});

after(async () => {
  if (chrome) await chrome.close();
  if (board) await board.stop();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

// The player said no to the board: its question stays away from this test's title.
function sendNothing() {
  localStorage.setItem("kessaria.board", JSON.stringify({ url: "", name: "", send: false }));
}

// The copy becomes a new build as the build makes one: index.html changed, sw.js written again
// for the same files, and the compressed twins of both written again (a stale twin would still
// be sent in the file's place).
function redeploy() {
  const worker = fs.readFileSync(path.join(site, "sw.js"), "utf8");
  const files = Object.keys(JSON.parse(/const kFiles = (\{[\s\S]*?\});/.exec(worker)[1]));
  const index = path.join(site, "index.html");
  fs.writeFileSync(index, fs.readFileSync(index, "utf8").replace("</body>", `${kMarker}\n</body>`));
  execFileSync("python3", [path.join(root, "tools", "web", "page-worker.py"),
                           path.join(root, "src", "platform", "page", "sw.js.in"), site, ...files]);
  execFileSync("python3", [path.join(root, "tools", "web", "page-twins.py"), site, "index.html", "sw.js"]);
}

function updateLine(page) {
  return firstShown(page, ["#update-line"]);
}

test("a new build says so at the title, never over a game, and a tap reloads into it", async () => {
  const url = `${board.url}index.html`;
  let page = await openPhone(chrome.browser, url, { before: sendNothing });
  const installed = await waitFor("the worker in control", 30000, async () =>
    ({ ok: await page.evaluate(() => navigator.serviceWorker.controller !== null) }));
  assert.ok(installed.ok, "the first visit installs the page");
  const installedAt = Date.now();
  await sleep(2000);
  assert.strictEqual(await updateLine(page), null, "a first visit announces nothing");
  await page.close();

  // Chromium was seen to skip a check for a new worker seconds after the last one: the new
  // build comes a while after the first visit, as it would.
  await sleep(Math.max(0, installedAt + 10000 - Date.now()));
  redeploy();
  page = await openPhone(chrome.browser, url, { before: sendNothing });
  assert.ok(!(await page.content()).includes(kMarker), "the next visit plays the old build");
  // The page asks for a check as it starts; a busy machine's Chromium may still skip it as too
  // soon after the last, and then the test asks again.
  let told = await waitFor("the update line", 15000, async () => ({ ok: await updateLine(page) !== null }), 250);
  for (let attempt = 0; attempt < 3 && !told.ok; ++attempt) {
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()).catch(() => {}));
    told = await waitFor("the update line", 20000, async () => ({ ok: await updateLine(page) !== null }), 250);
  }
  assert.ok(told.ok, "the old build says a new one is there");
  assert.strictEqual(await page.$eval("#update-line", (e) => e.textContent), "New version: reload");
  assert.strictEqual(await inGame(page), false, "said at the title");

  // Not over a game: gone while one is played, back at the title.
  assert.ok(await startGame(page), "a game starts by a tap");
  assert.strictEqual(await updateLine(page), null, "no update line in a game");
  await tapElement(page, await firstShown(page, ["#kt-back-below", "#kt-back"]));
  const back = await waitFor("the title again", 15000, async () =>
    ({ ok: !await inGame(page) && await updateLine(page) !== null }));
  assert.ok(back.ok, "the line is back at the title");

  const reloaded = page.waitForNavigation({ timeout: 15000 });
  await tapElement(page, "#update-line");
  await reloaded;
  assert.ok((await page.content()).includes(kMarker), "the tap reloads into the new build");
  await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: 30000 });
  await sleep(3000);
  assert.strictEqual(await updateLine(page), null, "the new build announces nothing");
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});
