// The page played by touch in a phone-sized window, landscape and portrait, with real touch
// events (the DevTools protocol's): a tap starts a game, taps on the picture's thirds (landscape)
// or on the buttons below it (portrait) move the catchers, pause and back act, and nothing the
// page draws covers the picture. A game keeps the screen awake and full screen asks for landscape
// (checked with stand-ins for the browser's calls; with the calls missing the page has no error),
// and a game is played to its end by touch alone, without a key event. Screenshots of both
// orientations go to screenshots/ beside the page's folder (build-web/screenshots/).
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { after, before, describe, test } = require("node:test");
const { launch, pageFolder, sleep, waitFor, rectOf, tapElement } = require("./support/phone");
const { closeTabs } = require("./support/desktop");
const { kWidth, kHeight, canvasPicture, catchers, screenMatch, waitForScreen, percent } = require("./support/pixels");
const { storeBest } = require("./support/saves");
const { serveFolder } = require("./support/serve");

const kLandscape = { width: 844, height: 390 };
const kPortrait = { width: 390, height: 844 };
// Where the title shows the best score: digits 60 pixels high at y 375, ending at x 405.
const kBestBand = { x: 0, y: 375, w: 405, h: 60 };
// Beside the page's folder, never in it (the folder holds only what is uploaded).
const kShots = path.join(path.dirname(pageFolder), "screenshots");

// Runs in the page before its scripts. Counts the key events that reach it. "recorded": the
// screen wake lock, the page's visibility and the orientation lock are stand-ins that record
// their use (the orientation lock refuses, as desktop browsers do); "missing": the page has
// neither call; otherwise the browser's own are left.
function deviceCalls(mode) {
  window.__keys = 0;
  for (const type of ["keydown", "keyup", "keypress"]) {
    window.addEventListener(type, () => { ++window.__keys; }, true);
  }
  if (mode === "missing") {
    Object.defineProperty(Navigator.prototype, "wakeLock", { configurable: true, get: () => undefined });
    Object.defineProperty(ScreenOrientation.prototype, "lock", { configurable: true, value: undefined });
    return;
  }
  if (mode !== "recorded") return;
  let visibility = "visible";
  const held = new Set();
  const log = [];
  const locks = [];
  const release = (lock) => {
    if (!held.delete(lock)) return;
    log.push("release");
    lock.released = true;
    lock.dispatchEvent(new Event("release"));
  };
  Object.defineProperty(Document.prototype, "visibilityState", { configurable: true, get: () => visibility });
  Object.defineProperty(Document.prototype, "hidden", { configurable: true, get: () => visibility !== "visible" });
  const wakeLock = {
    request(type) {
      log.push(`request ${type}`);
      if (visibility !== "visible") return Promise.reject(new DOMException("hidden", "NotAllowedError"));
      const lock = new EventTarget();
      lock.type = type;
      lock.released = false;
      lock.release = () => {
        release(lock);
        return Promise.resolve();
      };
      held.add(lock);
      return Promise.resolve(lock);
    },
  };
  Object.defineProperty(Navigator.prototype, "wakeLock", { configurable: true, get: () => wakeLock });
  Object.defineProperty(ScreenOrientation.prototype, "lock", { configurable: true, value: (o) => {
    locks.push(o);
    return Promise.reject(new DOMException("not on this device", "NotSupportedError"));
  } });
  window.__device = {
    log,
    locks,
    held: () => held.size,
    // As a browser hides a page: its wake lock let go, then the event; and shows it again.
    setVisible(visible) {
      visibility = visible ? "visible" : "hidden";
      if (!visible) [...held].forEach(release);
      document.dispatchEvent(new Event("visibilitychange"));
    },
  };
}

// Opens the page in a new tab of browser at size (ratio 1, touch), with the device calls of
// mode; the page's errors, uncaught exceptions and rejected promises alike, in page.errors.
async function open(browser, url, size, mode) {
  const page = await browser.newPage();
  page.errors = [];
  page.on("pageerror", (e) => {
    console.log(`page error: ${e.message}`);
    page.errors.push(e.message);
  });
  page.on("dialog", (d) => d.dismiss());
  await page.evaluateOnNewDocument(deviceCalls, mode);
  await page.setViewport({ ...size, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  await page.goto(url, { waitUntil: "load" });
  await page.bringToFront();
  return page;
}

const waitForPicture = (page, file, fraction, timeoutMs) =>
  waitForScreen(page, file, fraction, timeoutMs, canvasPicture);

// Where the catchers stand, or -1 when no cell shows them well enough (the picture is scaled
// back from the page's size, so fewer pixels match than at 640x480).
async function catchersAt(page) {
  await canvasPicture(page);
  const best = await catchers(page);
  return best.m >= 0.3 ? best : { at: -1, m: best.m };
}

// A tap at a point of the picture (in 640x480 pixels).
async function tapPicture(page, x, y) {
  const r = await rectOf(page, "#canvas");
  await page.touchscreen.tap(r.x + (x + 0.5) * r.w / kWidth, r.y + (y + 0.5) * r.h / kHeight);
}

// Landscape: the picture's thirds are the zones.
const tapThird = (page) => (pos) => tapPicture(page, [100, 320, 540][pos], 240);

// A miss stops the catchers for a few seconds, so a tap the game did not take is tried again.
// By default it ends on the left, where the first jumper comes down.
async function moves(page, tap, positions = [2, 1, 0]) {
  for (const pos of positions) {
    let seen = { ok: false };
    for (let attempt = 0; attempt < 8 && !seen.ok; ++attempt) {
      await tap(pos);
      seen = await waitFor(`catchers at ${pos}`, 1500, async () => {
        const c = await catchersAt(page);
        return { ok: c.at === pos, c };
      });
    }
    assert.ok(seen.ok, `a tap moves the catchers to position ${pos}: ${JSON.stringify(seen.c)}`);
  }
}

// The best score's pixels on the title, once its fade-in has ended: each pixel's red, green
// and blue.
async function bestBand(page) {
  await sleep(1500);
  await canvasPicture(page);
  return page.evaluate((b) => {
    const shot = window.__pixels.current;
    const values = [];
    for (let y = b.y; y < b.y + b.h; ++y) {
      for (let x = b.x; x < b.x + b.w; ++x) {
        const i = (y * shot.width + x) * 4;
        values.push(shot.data[i], shot.data[i + 1], shot.data[i + 2]);
      }
    }
    return values;
  }, kBestBand);
}

// Whether the selected element is shown.
const shown = (page, selector) => page.evaluate((s) => {
  const e = document.querySelector(s);
  return getComputedStyle(e).visibility === "visible" && e.getClientRects().length > 0;
}, selector);

// P pauses the fades, and back (F12) acts only while not paused: paused, back keeps the game
// on screen; unpaused, back fades out to the title. Pause and back show only in a game.
async function pauseAndBack(page, pauseSel, backSel) {
  assert.ok(await shown(page, pauseSel), "pause and back shown in a game");
  await tapElement(page, pauseSel);
  await sleep(300);
  await tapElement(page, backSel);
  await sleep(1500);  // more than the 40 frames of the fade back would take
  const stage = await screenMatch(page, "img/fire_BG.png", canvasPicture);
  assert.ok(stage >= 0.6, `paused, back keeps the game (fire_BG matches ${percent(stage)})`);
  await tapElement(page, pauseSel);
  await sleep(300);
  await tapElement(page, backSel);
  const title = await waitForPicture(page, "img/title_bg.png", 0.5, 15000);
  assert.ok(title.ok, `unpaused, back returns to the title (${percent(title.m)})`);
  assert.ok(!(await shown(page, pauseSel)), "pause and back hidden at the title");
}

// The title, then taps until a game starts: the menu reads input once the title's fade-in has
// ended; a first play shows the how-to page first, which a second tap leaves.
async function startByTap(page) {
  const title = await waitForPicture(page, "img/title_bg.png", 0.5, 30000);
  assert.ok(title.ok, `title shown (${percent(title.m)})`);
  let stage = { ok: false };
  for (let tap = 0; tap < 3 && !stage.ok; ++tap) {
    await sleep(1000);
    await tapPicture(page, 200, 200);
    stage = await waitForPicture(page, "img/fire_BG.png", 0.6, 4000);
  }
  assert.ok(stage.ok, `a tap starts a game (${percent(stage.m)})`);
  await sleep(800);  // the stage's fade-in
}

// What the page shows over the picture: the ids (or tags) of its visible elements that overlap it.
const coveringPicture = (page) => page.evaluate(() => {
  const canvas = document.getElementById("canvas");
  const c = canvas.getBoundingClientRect();
  const covering = [];
  for (const e of document.body.querySelectorAll("*")) {
    if (e.contains(canvas)) continue;
    const s = getComputedStyle(e);
    if (s.display === "none" || s.visibility !== "visible" || e.tagName === "STYLE" || e.tagName === "SCRIPT") continue;
    for (const r of e.getClientRects()) {
      const overlap = Math.min(r.right, c.right) - Math.max(r.left, c.left) > 0.5 &&
                      Math.min(r.bottom, c.bottom) - Math.max(r.top, c.top) > 0.5;
      if (overlap && r.width > 0 && r.height > 0) covering.push(e.id || e.tagName);
    }
  }
  return covering;
});

// The page's wake lock, as the stand-in saw it: locks held and calls made.
const wake = (page) => page.evaluate(() => ({ held: window.__device.held(), log: window.__device.log.join(", ") }));

const hint = (page) => page.evaluate(() => {
  const e = document.getElementById("kt-hint");
  return e ? e.textContent : null;
});

describe("the page by touch", () => {
  let server;
  let chromium;
  before(async () => {
    fs.mkdirSync(kShots, { recursive: true });
    server = await serveFolder(pageFolder);
    chromium = await launch();
    // Not a first play: a tap on the title starts a game at once.
    await storeBest(chromium.browser, server.url, 12345);
  });
  after(async () => {
    if (chromium) await chromium.close();
    if (server) await server.stop();
  });

  test("the first visit of a touch device shows how to play by touch, the next one does not",
       { timeout: 60000 }, async () => {
    const own = await launch();
    try {
      let page = await open(own.browser, server.url, kLandscape, "recorded");
      const first = await hint(page);
      assert.ok(first, "first visit: the touch hint");
      await page.close();
      page = await open(own.browser, server.url, kPortrait, "missing");
      assert.equal(await hint(page), null, "the touch hint is not shown again on the next visit");
    } finally {
      await own.close();
    }
  });

  test("landscape: a tap starts a game, taps on the picture's thirds move the catchers, pause and back beside it",
       { timeout: 180000 }, async (t) => {
    try {
      const page = await open(chromium.browser, server.url, kLandscape, "recorded");
      await startByTap(page);
      await moves(page, tapThird(page));
      const shot = path.join(kShots, "touch-landscape.png");
      await page.screenshot({ path: shot });
      t.diagnostic(`screenshot landscape ${shot}`);
      // Beside a phone's wide picture there is room for pause and back: they stay off the
      // picture (the first visit's hint, a few seconds long, may still show over it).
      const onPicture = (await coveringPicture(page)).filter((id) => id !== "kt-hint");
      assert.deepEqual(onPicture, [], "pause and back beside the picture, nothing over it");
      await pauseAndBack(page, "#kt-pause", "#kt-back");
      assert.deepEqual(page.errors, [], "no page error");
    } finally {
      await closeTabs(chromium.browser);
    }
  });

  test("a game holds the screen awake, takes it again after a hide and lets it go at the title",
       { timeout: 120000 }, async () => {
    try {
      const page = await open(chromium.browser, server.url, kLandscape, "recorded");
      await startByTap(page);
      let awake = await waitFor("wake lock", 3000, async () => {
        const w = await wake(page);
        return { ok: w.held === 1, ...w };
      });
      assert.ok(awake.ok, `a game takes a wake lock: ${awake.log}`);
      await page.evaluate(() => window.__device.setVisible(false));
      await page.evaluate(() => window.__device.setVisible(true));
      awake = await waitFor("wake lock again", 3000, async () => {
        const w = await wake(page);
        return { ok: w.held === 1 && w.log === "request screen, release, request screen", ...w };
      });
      assert.ok(awake.ok,
                `the wake lock, let go while the page was hidden, is taken again when it shows: ${awake.log}`);
      await tapElement(page, "#kt-back");
      const title = await waitForPicture(page, "img/title_bg.png", 0.5, 15000);
      assert.ok(title.ok, `back returns to the title (${percent(title.m)})`);
      awake = await waitFor("wake lock let go", 3000, async () => {
        const w = await wake(page);
        return { ok: w.held === 0, ...w };
      });
      assert.ok(awake.ok, `back at the title, the wake lock is let go: ${awake.log}`);
    } finally {
      await closeTabs(chromium.browser);
    }
  });

  test("full screen asks for landscape, and a refused lock is no page error", { timeout: 60000 }, async () => {
    try {
      const page = await open(chromium.browser, server.url, kLandscape, "recorded");
      const title = await waitForPicture(page, "img/title_bg.png", 0.5, 30000);
      assert.ok(title.ok, `title shown (${percent(title.m)})`);
      // The stand-in refuses, as a desktop does.
      await tapElement(page, "#fullscreen");
      const full = await waitFor("full screen", 5000, () => page.evaluate(() => ({
        ok: Boolean(document.fullscreenElement) && window.__device.locks.length > 0,
        full: Boolean(document.fullscreenElement), locks: window.__device.locks.join(", ") })));
      assert.ok(full.ok && full.locks === "landscape",
                `full screen asks for landscape: full screen ${full.full}, asked for ${full.locks || "nothing"}`);
      await page.evaluate(() => document.fullscreenElement && document.exitFullscreen());
      assert.deepEqual(page.errors, [], "no page error (the orientation lock refused)");
    } finally {
      await closeTabs(chromium.browser);
    }
  });

  test("portrait: the picture on top, large buttons below it that move the catchers, nothing over it; " +
       "without a wake lock or an orientation lock the page goes without", { timeout: 180000 }, async (t) => {
    try {
      const page = await open(chromium.browser, server.url, kPortrait, "missing");
      await startByTap(page);
      const covering = await coveringPicture(page);
      const layout = await page.evaluate(() => {
        const c = document.getElementById("canvas").getBoundingClientRect();
        const buttons = ["kt-left", "kt-middle", "kt-right"].map((id) => {
          const r = document.getElementById(id).getBoundingClientRect();
          return { top: r.top, height: r.height, width: r.width };
        });
        return { canvas: { top: c.top, bottom: c.bottom, width: c.width }, buttons };
      });
      assert.ok(Math.abs(layout.canvas.top) < 1 && Math.abs(layout.canvas.width - kPortrait.width) < 1,
                `the picture at the top, full width: ${JSON.stringify(layout.canvas)}`);
      assert.ok(layout.buttons.every((b) => b.top >= layout.canvas.bottom && b.height >= 80 && b.width >= 80),
                `three large position buttons below the picture: ${JSON.stringify(layout.buttons)}`);
      assert.deepEqual(covering, [], "nothing the page draws covers the picture");
      await moves(page, (pos) => tapElement(page, ["#kt-left", "#kt-middle", "#kt-right"][pos]));
      const shot = path.join(kShots, "touch-portrait.png");
      await page.screenshot({ path: shot });
      t.diagnostic(`screenshot portrait ${shot}`);
      await pauseAndBack(page, "#kt-pause-below", "#kt-back-below");
      await tapElement(page, "#fullscreen");
      await sleep(500);
      await page.evaluate(() => document.fullscreenElement && document.exitFullscreen());
      assert.deepEqual(page.errors, [], "no page error in and out of a game and full screen without the two calls");
    } finally {
      await closeTabs(chromium.browser);
    }
  });

  // With the browser's own wake lock (granted or refused): started by a tap, the catchers moved by
  // taps, then left on the right until the misses end the game and it goes back to the title. A
  // best the game does not reach is stored first, so that the title's best must stay as it was.
  test("a game played to its end by touch alone: no key event, no page error, the title's best unchanged",
       { timeout: 360000 }, async () => {
    const own = await launch();
    try {
      await storeBest(own.browser, server.url, 12345);
      const page = await open(own.browser, server.url, kLandscape);
      await waitForPicture(page, "img/title_bg.png", 0.5, 30000);
      const bestBefore = await bestBand(page);
      await startByTap(page);
      const startedAt = Date.now();
      await moves(page, tapThird(page), [1, 2]);
      const over = await waitForPicture(page, "img/title_bg.png", 0.5, 240000);
      assert.ok(over.ok, `the misses end the game and the title shows again (after ${
        ((Date.now() - startedAt) / 1000).toFixed(0)} s)`);
      const bestAfter = await bestBand(page);
      const kept = bestAfter.filter((v, i) => Math.abs(v - bestBefore[i]) <= 8).length / bestAfter.length;
      assert.ok(kept >= 0.97, `the title shows the same best score after the game (${
        (kept * 100).toFixed(1)}% of its colour values unchanged)`);
      const keys = await page.evaluate(() => window.__keys);
      assert.equal(keys, 0, "no key event reached the page");
      assert.deepEqual(page.errors, [], "no page error");
    } finally {
      await own.close();
    }
  });
});
