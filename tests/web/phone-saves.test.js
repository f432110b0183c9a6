// A phone's best score outlives the page: on a fresh profile, as a phone on a throttled "Fast 3G"
// network, a game is played by touch alone to its end (the catchers wait at the left for the first
// jumper's bounce, then the misses come); at once, as the title shows again, the page is reloaded,
// then its tab closed and another opened. Each time the program finds the best in the browser's
// storage as it starts again (the title shows what it finds there).
"use strict";
const assert = require("node:assert/strict");
const { test } = require("node:test");
const phone = require("./support/phone");
const { openThrottled } = require("./support/loading");
const { startGame, inGame } = require("./support/board-game");

// The normal mode's best in the browser's storage, or null without hisc.sav.
function storedBest(page) {
  return page.evaluate(() => {
    const file = "/kessaria-saves/hisc.sav";
    if (!Module.FS.analyzePath(file).exists) return null;
    const bytes = Module.FS.readFile(file);
    const zero = bytes.indexOf(0);
    if (zero < 0 || bytes.length < zero + 5) return null;
    return new DataView(bytes.buffer, bytes.byteOffset + zero + 1, 4).getInt32(0, true);
  });
}

// The stored best once the program runs again.
async function bestOnArrival(page) {
  await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: 60000 });
  return storedBest(page);
}

test("a game played to its end by touch on Fast 3G keeps its best through a reload and a new tab",
     { timeout: 240000 }, async () => {
  const board = await phone.startBoard();
  const chromium = await phone.launch();
  try {
    const { page } = await openThrottled(chromium.browser, board.url, "Fast 3G");
    assert.ok(await startGame(page, 60000), "a tap starts a game");
    const left = await phone.rectOf(page, "#kt-left");
    await phone.tap(page, left.x + left.w / 2, left.y + left.h / 2);
    const over = await phone.waitFor("the game's end", 180000, async () => ({ ok: !(await inGame(page)) }), 250);
    assert.ok(over.ok, "the game ends by its misses");

    await page.reload({ waitUntil: "domcontentloaded" });
    const afterReload = await bestOnArrival(page);
    assert.ok(afterReload > 0, `the best is kept through a reload (${afterReload})`);

    await page.close();
    const tab = await phone.openPhone(chromium.browser, board.url, { waitUntil: "domcontentloaded" });
    assert.equal(await bestOnArrival(tab), afterReload, "and through a new tab");
    assert.deepEqual(page.errors.concat(tab.errors), []);
  } finally {
    await chromium.close();
    await board.stop();
  }
});
