// A game's saves outlive the page that played it: on a fresh profile a game is played by keys to
// its end (three misses), and at once, as the title shows again, the page is reloaded, or its tab
// closed and another opened. The best score, the replay and the music volume changed in the game
// (config.ini) are in the browser's storage, the title shows the best and does not take the visit
// for a first one.
"use strict";
const assert = require("node:assert/strict");
const { describe, test } = require("node:test");
const { launch, pageFolder, sleep, waitFor } = require("./support/phone");
const { openDesktop, started, press, startByKeys } = require("./support/desktop");
const { waitForScreen, titleShowsBest, percent } = require("./support/pixels");
const { serveFolder } = require("./support/serve");

// What the page holds in the browser's storage: the best of the normal mode (null without
// hisc.sav), the stored replays' names and config.ini's music volume (null without one). Asked for
// as soon as the game has started, before the page writes anything.
function stored(page) {
  return page.evaluate(() => {
    const there = (p) => Module.FS.analyzePath(p).exists;
    let best = null;
    if (there("/kessaria-saves/hisc.sav")) {
      const bytes = Module.FS.readFile("/kessaria-saves/hisc.sav");
      const zero = bytes.indexOf(0);
      if (zero >= 0 && bytes.length >= zero + 9) {
        best = new DataView(bytes.buffer, bytes.byteOffset + zero + 1, 4).getInt32(0, true);
      }
    }
    const replays = there("/kessaria-saves/replays") ?
      Module.FS.readdir("/kessaria-saves/replays").filter((n) => n.endsWith(".krp")).sort() : [];
    const config = there("/kessaria-saves/config.ini") ?
      Module.FS.readFile("/kessaria-saves/config.ini", { encoding: "utf8" }) : "";
    const music = /^Music=(\d+)/m.exec(config);
    return { best, replays, music: music ? Number(music[1]) : null };
  });
}

// Each way of leaving, on a browser and a profile of its own, so that the game raises the best
// from nothing.
const kWays = [
  ["a reload", async (browser, page) => {
    await page.reload({ waitUntil: "load" });
    return page;
  }],
  ["closing the tab and opening another", async (browser, page, url) => {
    await page.close();
    return openDesktop(browser, url);
  }],
];

// The ways side by side: each game waits in real time for its misses, on a browser of its own.
describe("a game's saves", { concurrency: kWays.length }, () => {
  for (const [way, leave] of kWays) {
    test(`a game's saves outlive ${way} as the title shows after it`, { timeout: 300000 }, async (t) => {
      const server = await serveFolder(pageFolder);
      const chromium = await launch();
      t.after(async () => {
        await chromium.close();
        await server.stop();
      });
      let page = await openDesktop(chromium.browser, server.url);
      const stage = await startByKeys(page);
      assert.ok(stage.ok, `a game starts (fire_BG matches ${percent(stage.m)})`);
      // The catchers wait at the left, where every jumper's first bounce is: each jumper scores
      // there once, then falls; the third miss ends the game.
      await page.keyboard.down("ArrowLeft");
      await sleep(1500);
      await page.keyboard.up("ArrowLeft");
      await press(page, "F7");  // the music one step (32) down from 255
      const over = await waitForScreen(page, "img/title_bg.png", 0.5, 180000);
      assert.ok(over.ok, "the game ends and the title shows again");

      page = await leave(chromium.browser, page, server.url);
      await started(page);
      const kept = await stored(page);
      assert.ok(kept.best > 0 && kept.replays.length >= 1 && kept.music === 223,
                `the best, the replay and the volume are in the browser's storage: ${JSON.stringify(kept)}`);
      const shown = await waitFor("best score", 20000, async () => {
        const m = await titleShowsBest(page, kept.best);
        return { ok: m >= 0.9, m };
      });
      assert.ok(shown.ok, `the title shows the best, ${kept.best} (digits match ${percent(shown.m)})`);
      // Not a first visit any more: Z starts a game without the how-to page.
      await sleep(1500);
      await press(page, "KeyZ");
      const next = await waitForScreen(page, "img/fire_BG.png", 0.6, 15000);
      assert.ok(next.ok, `the next visit is not a first one: Z starts a game (fire_BG matches ${percent(next.m)})`);
    });
  }
});
