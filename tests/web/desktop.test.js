// The page played by keys on a desktop, on a first visit: the title's and the stage's pixels,
// no sound before the first key and sound after it, the keys the page keeps from the browser,
// and the time to the first frame and the frame rate as figures.
"use strict";
const assert = require("node:assert/strict");
const os = require("node:os");
const { after, before, describe, test } = require("node:test");
const { launch, pageFolder, waitFor } = require("./support/phone");
const { openDesktop, press } = require("./support/desktop");
const { firstFrameMs, framesPerSecond } = require("./support/presents");
const { waitForScreen, percent } = require("./support/pixels");
const { serveFolder } = require("./support/serve");

const kFirstFrameGoalMs = 1500;

// The sound as the page has it: its audio context's state, whether music plays and the sound
// frames the mixer has delivered.
const audio = (page) => page.evaluate(() => ({
  context: Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : "none",
  music: Module._kessaria_music_playing(),
  audible: Module._kessaria_audible_frames(),
}));

const fps = ({ game, browser }) => `game ${game.toFixed(1)}, browser ${browser.toFixed(1)}`;

describe("the page on a desktop", () => {
  let server;
  before(async () => {
    server = await serveFolder(pageFolder);
  });
  after(async () => {
    if (server) await server.stop();
  });

  // Each test on a fresh profile: a first visit.
  async function firstVisit(t) {
    const chromium = await launch();
    t.after(() => chromium.close());
    return openDesktop(chromium.browser, server.url);
  }

  test("a first visit presents the title soon, with no sound before a key", { timeout: 90000 }, async (t) => {
    const page = await firstVisit(t);
    const first = await firstFrameMs(page);
    assert.notEqual(first, undefined, "first title frame presented");
    // A figure, not a check: the time depends on how busy the machine is.
    t.diagnostic(`figure first title frame ${Math.round(first)} ms after navigation ` +
                 `(goal ${kFirstFrameGoalMs} ms, load average ${os.loadavg()[0].toFixed(1)})`);
    const title = await waitForScreen(page, "img/title_bg.png", 0.5, 20000);
    assert.ok(title.ok, `title's pixels: title_bg matches ${percent(title.m)}`);
    t.diagnostic(`figure title frames per second: ${fps(await framesPerSecond(page, 3))}`);
    const quiet = await audio(page);
    assert.ok(quiet.audible <= 0, `no sound before the first key: ${JSON.stringify(quiet)}`);
  });

  // Escape, which leaves the game, is checked where the game is left with it (storage.test.js).
  test("the page keeps ArrowDown, Space, F12 and Tab from the browser", { timeout: 60000 }, async (t) => {
    const page = await firstVisit(t);
    await waitForScreen(page, "img/title_bg.png", 0.5, 20000);
    const kept = {};
    for (const code of ["ArrowDown", "Space", "F12", "Tab"]) {
      await page.keyboard.press(code === "Space" ? " " : code);
      kept[code] = await page.evaluate((c) => window.__keptDefault[c], code);
    }
    assert.deepEqual(kept, { ArrowDown: true, Space: true, F12: true, Tab: true });
  });

  test("on a first play Z shows how to play, then Enter starts the stage with sound at the browser's rhythm",
       { timeout: 120000 }, async (t) => {
    const page = await firstVisit(t);
    await waitForScreen(page, "img/title_bg.png", 0.5, 20000);
    await press(page, "KeyZ");
    const howto = await waitForScreen(page, "img/howto.png", 0.8, 15000);
    assert.ok(howto.ok, `how-to page after Z (${percent(howto.m)})`);
    // The fade back in (40 frames): the menu takes keys again once the title is back.
    await waitForScreen(page, "img/title_bg.png", 0.5, 15000);
    await press(page, "Enter");
    const stage = await waitForScreen(page, "img/fire_BG.png", 0.6, 20000);
    assert.ok(stage.ok, `stage's pixels after Enter: fire_BG matches ${percent(stage.m)}`);
    const sound = await waitFor("sound", 10000, async () => {
      const a = await audio(page);
      return { ok: a.context === "running" && a.music === 1 && a.audible > 0, a };
    });
    assert.ok(sound.ok, `sound started after the key: ${JSON.stringify(sound.a)}`);
    const rate = await framesPerSecond(page, 5);
    t.diagnostic(`figure stage frames per second: ${fps(rate)}`);
    const rhythm = Math.min(60, rate.browser);
    assert.ok(rate.game >= 0.95 * rhythm && rate.game <= 63,
              `the stage keeps the browser's frame rhythm, at most 60 per second: ${fps(rate)}`);
  });
});
