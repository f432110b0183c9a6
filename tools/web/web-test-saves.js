// A game's saves outlive the page that played it: on a fresh profile a game is played by keys to
// its end (three misses), and at once, as the title shows again, the page is reloaded, or its tab
// closed and another opened. The best score must be in the browser's storage and on the title,
// with the replays and the music volume changed in the game (config.ini), and the title must not
// take the visit for a first one. Called by web-test.js
// with its helpers.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");

// What the page holds in the browser's storage: the best of the normal mode (null without
// hisc.sav), the stored replays' names and config.ini's music volume (null without one). Asked for as soon as the game has started, before
// the page writes anything.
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

module.exports = async function savesTest({ url, launch, open, check, waitFor, waitForScreen,
                                            titleShowsBest, press, sleep }) {
  // Each way of leaving on a profile of its own, so that the game raises the best from nothing.
  const ways = [
    ["a reload", async (browser, page) => {
      await page.reload({ waitUntil: "load" });
      return page;
    }],
    ["closing the tab and opening another", async (browser, page) => {
      await page.close();
      return open(browser, url);
    }],
  ];
  for (const [way, leave] of ways) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "kessaria-web-saves-"));
    const browser = await launch(profile);
    try {
      let page = await open(browser, url);
      await waitForScreen(page, "img/title_bg.png", 0.5, 30000);
      // First visit: Z shows the how-to page; back at the title, Enter starts a game.
      await press(page, "KeyZ");
      await waitForScreen(page, "img/howto.png", 0.8, 15000);
      await waitForScreen(page, "img/title_bg.png", 0.5, 15000);
      await press(page, "Enter");
      await waitForScreen(page, "img/fire_BG.png", 0.6, 20000);
      // The catchers wait at the left, where every jumper's first bounce is: each jumper scores
      // there once, then falls; the third miss ends the game.
      await page.keyboard.down("ArrowLeft");
      await sleep(1500);
      await page.keyboard.up("ArrowLeft");
      await press(page, "F7");  // the music one step (32) down from 255
      const over = await waitForScreen(page, "img/title_bg.png", 0.5, 180000);
      check(over.ok, `saves, ${way}: the game ends and the title shows again`);
      page = await leave(browser, page);
      await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: 30000 });
      const kept = await stored(page);
      check(kept.best > 0 && kept.replays.length >= 1 && kept.music === 223,
            `saves, ${way} as the title shows after a game: the best, the replay and the volume ` +
            "are in the browser's storage", JSON.stringify(kept));
      if (kept.best > 0) {
        const shown = await waitFor("best score", 20000, async () => {
          const m = await titleShowsBest(page, kept.best);
          return { ok: m >= 0.9, m };
        });
        check(shown.ok, `saves, ${way}: the title shows the best, ${kept.best}`,
              `digits match ${(shown.m * 100).toFixed(1)}%`);
      }
      // Not a first visit any more: Z starts a game without the how-to page.
      await sleep(1500);
      await press(page, "KeyZ");
      const stage = await waitForScreen(page, "img/fire_BG.png", 0.6, 15000);
      check(stage.ok, `saves, ${way}: the next visit is not a first one (Z starts a game)`,
            `fire_BG matches ${(stage.m * 100).toFixed(1)}%`);
      await page.close();
    } finally {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    }
  }
};
