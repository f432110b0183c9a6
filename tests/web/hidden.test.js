// A hidden page stands still: mid-game another tab brought in front (which hides the page, as a
// phone's tab switch does: document.hidden, no animation frames) stops its frames and sound, its
// audio context suspended, and in front again they go on; so does a stand-in for a browser that
// hides the page but goes on giving it animation frames. A game hidden on the way keeps a replay
// that plays as recorded.
"use strict";
const assert = require("node:assert/strict");
const { after, before, describe, test } = require("node:test");
const { launch, pageFolder, sleep, waitFor } = require("./support/phone");
const { openDesktop, started, startByKeys, closeTabs } = require("./support/desktop");
const { waitForScreen, percent } = require("./support/pixels");
const { storeBest } = require("./support/saves");
const { serveFolder } = require("./support/serve");

// Runs in the page before its scripts: window.__hide(hidden) hides the page, or shows it, as far
// as the page can tell, while the browser goes on giving it animation frames (counted in
// window.__animationFrames). Otherwise the browser's own visibility holds.
function hidingStandIn() {
  let hidden = false;
  const real = (name) => Object.getOwnPropertyDescriptor(Document.prototype, name).get;
  const realHidden = real("hidden");
  const realState = real("visibilityState");
  Object.defineProperty(Document.prototype, "hidden", {
    configurable: true, get() { return hidden || realHidden.call(this); } });
  Object.defineProperty(Document.prototype, "visibilityState", {
    configurable: true, get() { return hidden ? "hidden" : realState.call(this); } });
  window.__hide = (h) => {
    hidden = h;
    document.dispatchEvent(new Event("visibilitychange"));
  };
  window.__animationFrames = 0;
  const count = () => {
    ++window.__animationFrames;
    requestAnimationFrame(count);
  };
  requestAnimationFrame(count);
}

// What the page shows of its state: whether it is hidden, the animation frames it was given,
// frames presented so far, the sound frames the mixer has delivered and the audio context's state.
function state(page) {
  return page.evaluate(() => ({
    hidden: document.hidden,
    frames: window.__animationFrames,
    presents: window.__presents.length,
    audible: Module._kessaria_audible_frames(),
    context: Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : "none",
  }));
}

describe("a hidden page", () => {
  let server;
  let chromium;
  before(async () => {
    server = await serveFolder(pageFolder);
    chromium = await launch();
    // Not a first play: Z starts a game at once.
    await storeBest(chromium.browser, server.url, 12345);
  });
  after(async () => {
    if (chromium) await chromium.close();
    if (server) await server.stop();
  });

  // A game started and playing with sound, in a tab of its own.
  async function playing() {
    const page = await openDesktop(chromium.browser, server.url, { before: hidingStandIn });
    const stage = await startByKeys(page);
    assert.ok(stage.ok, `a game starts (fire_BG matches ${percent(stage.m)})`);
    const sound = await waitFor("sound", 10000, async () => {
      const s = await state(page);
      return { ok: s.context === "running" && s.audible > 0, s };
    });
    assert.ok(sound.ok, `the game plays with sound before it is hidden: ${JSON.stringify(sound.s)}`);
    return page;
  }

  // Another tab in front for ms; the page's state as it was hidden and as it came back.
  async function behindAnotherTab(page, ms) {
    const front = await chromium.browser.newPage();
    await front.bringToFront();
    const hidden = await waitFor("page hidden", 5000, async () => {
      const s = await state(page);
      return { ok: s.hidden && s.context === "suspended", s };
    });
    await sleep(ms);
    const later = await state(page);
    await page.bringToFront();
    await front.close();
    return { hidden, later };
  }

  test("behind another tab it presents no frame and delivers no sound, and in front again both go on",
       { timeout: 120000 }, async () => {
    try {
      const page = await playing();
      const { hidden, later } = await behindAnotherTab(page, 3000);
      const atHide = hidden.s;
      assert.ok(atHide.hidden && later.hidden, `another tab in front hides the page: ${JSON.stringify(later)}`);
      assert.ok(hidden.ok && later.presents === atHide.presents && later.audible === atHide.audible &&
                later.context === "suspended",
                "for 3 s no frame is presented and no sound delivered, the audio context suspended: " +
                `${JSON.stringify(atHide)} then ${JSON.stringify(later)}`);
      const shown = await waitFor("frames again", 5000, async () => {
        const s = await state(page);
        return { ok: !s.hidden && s.context === "running" && s.presents > later.presents + 30 &&
                     s.audible > later.audible, s };
      });
      assert.ok(shown.ok, `in front again, the game's frames and sound go on: ${JSON.stringify(shown.s)}`);
    } finally {
      await closeTabs(chromium.browser);
    }
  });

  test("hidden while the browser goes on giving frames it stands still, and shown again it goes on where it stood",
       { timeout: 120000 }, async () => {
    try {
      const page = await playing();
      await page.evaluate(() => window.__hide(true));
      await sleep(200);
      const hidden = await state(page);
      await sleep(3000);
      const later = await state(page);
      assert.ok(later.frames > hidden.frames + 30 && later.presents === hidden.presents &&
                later.audible === hidden.audible && later.context === "suspended",
                "for 3 s no frame is presented and no sound delivered: " +
                `${JSON.stringify(hidden)} then ${JSON.stringify(later)}`);
      await page.evaluate(() => window.__hide(false));
      const shown = await waitFor("frames again", 5000, async () => {
        const s = await state(page);
        return { ok: s.context === "running" && s.presents > later.presents + 30 && s.audible > later.audible, s };
      });
      assert.ok(shown.ok, `shown again, the game's frames and sound go on: ${JSON.stringify(shown.s)}`);
      const stage = await waitForScreen(page, "img/fire_BG.png", 0.6, 5000);
      assert.ok(stage.ok, `the game goes on where it stood (fire_BG matches ${percent(stage.m)})`);
    } finally {
      await closeTabs(chromium.browser);
    }
  });

  test("a game hidden on the way keeps a replay that plays as recorded", { timeout: 300000 }, async () => {
    try {
      let page = await playing();
      // Hidden both ways, as the two tests above hide it.
      const { hidden } = await behindAnotherTab(page, 1000);
      assert.ok(hidden.ok, `another tab in front hides the page: ${JSON.stringify(hidden.s)}`);
      await page.evaluate(() => window.__hide(true));
      await sleep(1000);
      await page.evaluate(() => window.__hide(false));
      // Left to its end (three misses).
      const over = await waitForScreen(page, "img/title_bg.png", 0.5, 180000);
      assert.ok(over.ok, "the game goes on to its end");
      const replay = await page.evaluate(async () => {
        await Module.kessariaStorage.idle();
        const names = Module.FS.readdir("/replays").filter((n) => /^\d.*\.krp$/.test(n)).sort();
        if (!names.length) return null;
        const bytes = Module.FS.readFile("/replays/" + names[names.length - 1]);
        let text = "";
        for (const b of bytes) text += String.fromCharCode(b);
        return btoa(text);
      });
      assert.ok(replay, "the game's replay is kept");
      await page.close();

      // Dropped on a new page.
      page = await openDesktop(chromium.browser, server.url);
      await started(page);
      await page.evaluate((base64) => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const dataTransfer = new DataTransfer();
        dataTransfer.items.add(new File([bytes], "hidden.krp"));
        window.dispatchEvent(new DragEvent("drop", { dataTransfer, cancelable: true }));
      }, replay);
      const watched = await waitFor("replay watched", 90000, async () => {
        const text = await page.evaluate(() => document.getElementById("status").textContent).catch(() => "");
        return { ok: /as recorded/.test(text), text };
      });
      assert.ok(watched.ok, `the replay recorded across the hide plays as recorded: ${watched.text}`);
    } finally {
      await closeTabs(chromium.browser);
    }
  });
});
