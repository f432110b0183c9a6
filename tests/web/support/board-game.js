// What the page's board tests share: a game played by touch from the title back to the title,
// the page's posts of runs as they leave it, and the runs a board lists.
"use strict";
const { sleep, tap, rectOf, waitFor } = require("./phone.js");

function inGame(page) {
  return page.evaluate(() => document.body.classList.contains("kessaria-in-game"));
}

// Taps the middle of the picture until a game is on (the first visit's how-to page takes a tap
// of its own); false when none started within timeoutMs.
async function startGame(page, timeoutMs = 30000) {
  await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: 30000 });
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (await inGame(page)) return true;
    const picture = await rectOf(page, "#canvas");
    await tap(page, picture.x + picture.w / 2, picture.y + picture.h / 2);
    const started = await waitFor("a game", 1500, async () => ({ ok: await inGame(page) }));
    if (started.ok) return true;
  }
  return false;
}

// A visible element of the page among selectors (its selector), or null.
function firstShown(page, selectors) {
  return page.evaluate((list) => list.find((s) => {
    const e = document.querySelector(s);
    if (!e) return false;
    const r = e.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== "hidden";
  }) || null, selectors);
}

// One game by touch: started from the title, played for playMs, left with the Title button;
// resolves once the title shows again. scoring: the catchers wait at the left, where every
// jumper's first bounce is, for the first catch (at most about 11 s into the game).
async function playGame(page, { scoring = false } = {}) {
  if (!await startGame(page)) throw new Error("no game started by a tap");
  if (scoring) {
    const left = await firstShown(page, ["#kt-left"]);
    if (left) {
      const r = await rectOf(page, left);
      await tap(page, r.x + r.w / 2, r.y + r.h / 2);
    } else {
      const picture = await rectOf(page, "#canvas");
      await tap(page, picture.x + picture.w / 6, picture.y + picture.h / 2);
    }
    await sleep(13000);
  } else {
    await sleep(2000);
  }
  const back = await firstShown(page, ["#kt-back-below", "#kt-back"]);
  if (!back) throw new Error("no Title button in the game");
  const r = await rectOf(page, back);
  await tap(page, r.x + r.w / 2, r.y + r.h / 2);
  const title = await waitFor("the title", 15000, async () => ({ ok: !await inGame(page) }));
  if (!title.ok) throw new Error("the game did not end at the Title button");
}

// The page's posts of runs (POST .../api/v1/runs), gathered as the page makes them.
function watchPosts(page) {
  const posts = [];
  page.on("request", (request) => {
    if (request.method() === "POST" && /\/api\/v1\/runs\b/.test(request.url())) posts.push(request.url());
  });
  return posts;
}

// The runs the board at base lists for mode.
async function boardRuns(base, mode = "normal") {
  const response = await fetch(`${base}api/v1/boards/${mode}`);
  return (await response.json()).runs;
}

module.exports = { inGame, startGame, playGame, watchPosts, boardRuns, firstShown };
