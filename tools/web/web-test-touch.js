// The page played by touch in a phone-sized Chromium, landscape and portrait, with real touch
// events (the DevTools protocol's): a tap starts a game, taps on the picture's thirds (landscape)
// or on the buttons below it (portrait) move the catchers, pause and back act, and in portrait
// nothing the page draws covers the picture. The screen is kept awake while a game runs and full
// screen asks for landscape (checked with stand-ins for the browser's calls; with the calls missing
// the page has no error), and a game is played to its end by touch alone, without a key event.
// Screenshots of both orientations go to screenshots/ beside the page's folder
// (build-web/screenshots/).
"use strict";
const fs = require("fs");
const path = require("path");

const kWidth = 640;
const kHeight = 480;
const kLandscape = { width: 844, height: 390 };
const kPortrait = { width: 390, height: 844 };
const kImages = ["img/title_bg.png", "img/fire_BG.png"];
// Where the title shows the best score: digits 60 pixels high at y 375, ending at x 405.
const kBestBand = { x: 0, y: 375, w: 405, h: 60 };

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
  Object.defineProperty(Document.prototype, "visibilityState", { configurable: true,
                                                                 get: () => visibility });
  Object.defineProperty(Document.prototype, "hidden", { configurable: true,
                                                        get: () => visibility !== "visible" });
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

module.exports = async function touchTest({ browser, url, folder, root, check, waitFor, sleep,
                                            installPixelHelpers, catchers }) {
  // Beside the page's folder, never in it (the folder holds only what is uploaded).
  const shots = path.join(path.dirname(folder), "screenshots");
  fs.mkdirSync(shots, { recursive: true });

  // The page's errors, uncaught exceptions and rejected promises alike, by page.
  const errors = new Map();

  async function open(size, calls) {
    const page = await browser.newPage();
    errors.set(page, []);
    page.on("pageerror", (e) => {
      console.log(`page error: ${e.message}`);
      errors.get(page).push(e.message);
    });
    page.on("dialog", (d) => d.dismiss());
    await page.evaluateOnNewDocument(deviceCalls, calls);
    await page.setViewport({ ...size, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
    await page.goto(url, { waitUntil: "load" });
    await page.bringToFront();
    await page.evaluate(installPixelHelpers);
    for (const file of kImages) {
      const data = fs.readFileSync(path.join(root, "res", file)).toString("base64");
      await page.evaluate((f, b) => window.__pixels.load(f, b), file, data);
    }
    return page;
  }

  const rectOf = (page, selector) => page.evaluate((s) => {
    const e = document.querySelector(s);
    if (!e) return null;
    const r = e.getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height };
  }, selector);

  // The picture at its own 640x480 pixels, whatever size the page shows it at.
  async function picture(page) {
    const r = await rectOf(page, "#canvas");
    const base64 = await page.screenshot({
      clip: { x: r.x, y: r.y, width: r.w, height: r.h, scale: kWidth / r.w }, encoding: "base64" });
    await page.evaluate((b) => window.__pixels.shot(b), base64);
  }

  async function waitForScreen(page, file, fraction, timeoutMs) {
    return waitFor(file, timeoutMs, async () => {
      await picture(page);
      const m = await page.evaluate((f, w, h) => window.__pixels.match(f, 0, 0, w, h), file,
                                    kWidth, kHeight);
      return { ok: m >= fraction, m };
    });
  }

  // Where the catchers stand, or -1 when no cell shows them well enough (the picture is scaled
  // back from the page's size, so fewer pixels match than at 640x480).
  async function catchersAt(page) {
    await picture(page);
    const best = await catchers(page);
    return best.m >= 0.3 ? best : { at: -1, m: best.m };
  }

  // The picture point (in 640x480 pixels) as a point of the page.
  async function pagePoint(page, x, y) {
    const r = await rectOf(page, "#canvas");
    return { x: r.x + (x + 0.5) * r.w / kWidth, y: r.y + (y + 0.5) * r.h / kHeight };
  }

  async function tapPicture(page, x, y) {
    const p = await pagePoint(page, x, y);
    await page.touchscreen.tap(p.x, p.y);
  }

  async function tapButton(page, selector) {
    const r = await rectOf(page, selector);
    await page.touchscreen.tap(r.x + r.w / 2, r.y + r.h / 2);
  }

  // A miss stops the catchers for a few seconds, so a tap the game did not take is tried again.
  // By default it ends on the left, where the first jumper comes down.
  async function moves(page, where, tap, positions = [2, 1, 0]) {
    for (const pos of positions) {
      let seen = { ok: false };
      for (let attempt = 0; attempt < 8 && !seen.ok; ++attempt) {
        await tap(pos);
        seen = await waitFor(`catchers at ${pos}`, 1500, async () => {
          const c = await catchersAt(page);
          return { ok: c.at === pos, c };
        });
      }
      check(seen.ok, `${where}: a tap moves the catchers to position ${pos}`, JSON.stringify(seen.c));
    }
  }

  // The best score's pixels on the title, once its fade-in has ended: each pixel's red, green
  // and blue.
  async function bestBand(page) {
    await sleep(1500);
    await picture(page);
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

  async function onStage(page) {
    await picture(page);
    const m = await page.evaluate((w, h) => window.__pixels.match("img/fire_BG.png", 0, 0, w, h),
                                  kWidth, kHeight);
    return m >= 0.6;
  }

  // P pauses the fades, and back (F12) acts only while not paused: paused, back keeps the game
  // on screen; unpaused, back fades out to the title.
  async function pauseAndBack(page, where, pauseSel, backSel) {
    const visible = await page.evaluate((s) => getComputedStyle(document.querySelector(s))
      .visibility === "visible" && document.querySelector(s).getClientRects().length > 0, pauseSel);
    check(visible, `${where}: pause and back shown in a game`);
    await tapButton(page, pauseSel);
    await sleep(300);
    await tapButton(page, backSel);
    await sleep(1500);  // more than the 40 frames of the fade back would take
    check(await onStage(page), `${where}: paused, back keeps the game`);
    await tapButton(page, pauseSel);
    await sleep(300);
    await tapButton(page, backSel);
    const title = await waitForScreen(page, "img/title_bg.png", 0.5, 15000);
    check(title.ok, `${where}: unpaused, back returns to the title`, `${(title.m * 100).toFixed(1)}%`);
    const hidden = await page.evaluate((s) => {
      const e = document.querySelector(s);
      return getComputedStyle(e).visibility !== "visible" || e.getClientRects().length === 0;
    }, pauseSel);
    check(hidden, `${where}: pause and back hidden at the title`);
  }

  async function startByTap(page, where) {
    const title = await waitForScreen(page, "img/title_bg.png", 0.5, 30000);
    check(title.ok, `${where}: title shown`, `${(title.m * 100).toFixed(1)}%`);
    // The menu reads input once the title's fade-in has ended; a first play shows the how-to
    // page first, which a second tap leaves.
    let stage = { ok: false };
    for (let tap = 0; tap < 3 && !stage.ok; ++tap) {
      await sleep(1000);
      await tapPicture(page, 200, 200);
      stage = await waitForScreen(page, "img/fire_BG.png", 0.6, 4000);
    }
    check(stage.ok, `${where}: a tap starts a game`, `${(stage.m * 100).toFixed(1)}%`);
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
      if (s.display === "none" || s.visibility !== "visible" || e.tagName === "STYLE" ||
          e.tagName === "SCRIPT") continue;
      for (const r of e.getClientRects()) {
        const overlap = Math.min(r.right, c.right) - Math.max(r.left, c.left) > 0.5 &&
                        Math.min(r.bottom, c.bottom) - Math.max(r.top, c.top) > 0.5;
        if (overlap && r.width > 0 && r.height > 0) covering.push(e.id || e.tagName);
      }
    }
    return covering;
  });

  // The page's wake lock, as the stand-in saw it: locks held and calls made.
  const wake = (page) => page.evaluate(() => ({ held: window.__device.held(),
                                                log: window.__device.log.join(", ") }));

  // Landscape: the picture's thirds are the zones; pause and back over its corner. The wake lock
  // and the orientation lock are stand-ins that record what the page asks for.
  let page = await open(kLandscape, "recorded");
  const hint = await page.evaluate(() => {
    const e = document.getElementById("kt-hint");
    return e ? e.textContent : null;
  });
  check(Boolean(hint), "first visit of a touch device shows how to play by touch", hint);
  await startByTap(page, "landscape");
  let awake = await waitFor("wake lock", 3000, async () => {
    const w = await wake(page);
    return { ok: w.held === 1, ...w };
  });
  check(awake.ok, "a game takes a wake lock", awake.log);
  await page.evaluate(() => window.__device.setVisible(false));
  await page.evaluate(() => window.__device.setVisible(true));
  awake = await waitFor("wake lock again", 3000, async () => {
    const w = await wake(page);
    return { ok: w.held === 1 && w.log === "request screen, release, request screen", ...w };
  });
  check(awake.ok, "the wake lock, let go while the page was hidden, is taken again when it shows",
        awake.log);
  await moves(page, "landscape", (pos) => tapPicture(page, [100, 320, 540][pos], 240));
  const landscapeShot = path.join(shots, "touch-landscape.png");
  await page.screenshot({ path: landscapeShot });
  // Beside a phone's wide picture there is room for pause and back: they stay off the picture
  // (the first visit's hint, a few seconds long, may still show over it).
  const onPicture = (await coveringPicture(page)).filter((id) => id !== "kt-hint");
  check(onPicture.length === 0, "landscape: pause and back beside the picture, nothing over it",
        onPicture.join(", "));
  await pauseAndBack(page, "landscape", "#kt-pause", "#kt-back");
  awake = await waitFor("wake lock let go", 3000, async () => {
    const w = await wake(page);
    return { ok: w.held === 0, ...w };
  });
  check(awake.ok, "back at the title, the wake lock is let go", awake.log);
  // The page's full-screen button asks for landscape; the stand-in refuses, as a desktop does.
  await tapButton(page, "#fullscreen");
  const full = await waitFor("full screen", 5000, () => page.evaluate(() => ({
    ok: Boolean(document.fullscreenElement) && window.__device.locks.length > 0,
    full: Boolean(document.fullscreenElement), locks: window.__device.locks.join(", ") })));
  check(full.ok && full.locks === "landscape", "full screen asks for landscape",
        `full screen ${full.full}, asked for ${full.locks || "nothing"}`);
  await page.evaluate(() => document.fullscreenElement && document.exitFullscreen());
  check(errors.get(page).length === 0, "landscape: no page error (the orientation lock refused)",
        errors.get(page).join("; "));
  await page.close();

  // Portrait: the picture at the top, the buttons below it, nothing over the picture.
  // The browser has neither a wake lock nor an orientation lock: the page goes without.
  page = await open(kPortrait, "missing");
  check(await page.evaluate(() => !document.getElementById("kt-hint")),
        "the touch hint is not shown again on the next visit");
  await startByTap(page, "portrait");
  const covering = await coveringPicture(page);
  const layout = await page.evaluate(() => {
    const c = document.getElementById("canvas").getBoundingClientRect();
    const buttons = ["kt-left", "kt-middle", "kt-right"].map((id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return { top: r.top, height: r.height, width: r.width };
    });
    return { canvas: { top: c.top, bottom: c.bottom, width: c.width }, buttons };
  });
  check(Math.abs(layout.canvas.top) < 1 && Math.abs(layout.canvas.width - kPortrait.width) < 1,
        "portrait: the picture at the top, full width", JSON.stringify(layout.canvas));
  check(layout.buttons.every((b) => b.top >= layout.canvas.bottom && b.height >= 80 &&
                                    b.width >= 80),
        "portrait: three large position buttons below the picture", JSON.stringify(layout.buttons));
  check(covering.length === 0, "portrait: nothing the page draws covers the picture",
        covering.join(", "));
  await moves(page, "portrait", (pos) => tapButton(page, ["#kt-left", "#kt-middle", "#kt-right"][pos]));
  const portraitShot = path.join(shots, "touch-portrait.png");
  await page.screenshot({ path: portraitShot });
  await pauseAndBack(page, "portrait", "#kt-pause-below", "#kt-back-below");
  await tapButton(page, "#fullscreen");
  await sleep(500);
  await page.evaluate(() => document.fullscreenElement && document.exitFullscreen());
  check(errors.get(page).length === 0,
        "portrait: no page error in and out of a game and full screen without the two calls",
        errors.get(page).join("; "));
  await page.close();

  // A game played to its end by touch alone, with the browser's own wake lock (granted or
  // refused): started by a tap, the catchers moved by taps, then left on the right until the
  // misses end the game and it goes back to the title, which still shows the best score.
  page = await open(kLandscape);
  await waitForScreen(page, "img/title_bg.png", 0.5, 30000);
  const bestBefore = await bestBand(page);
  await startByTap(page, "touch alone");
  const started = Date.now();
  await moves(page, "touch alone", (pos) => tapPicture(page, [100, 320, 540][pos], 240), [1, 2]);
  const over = await waitForScreen(page, "img/title_bg.png", 0.5, 240000);
  check(over.ok, "touch alone: the misses end the game and the title shows again",
        `after ${((Date.now() - started) / 1000).toFixed(0)} s`);
  const bestAfter = await bestBand(page);
  const kept = bestAfter.filter((v, i) => Math.abs(v - bestBefore[i]) <= 8).length / bestAfter.length;
  check(kept >= 0.97, "touch alone: the title shows the same best score after the game",
        `${(kept * 100).toFixed(1)}% of its colour values unchanged`);
  const keys = await page.evaluate(() => window.__keys);
  check(keys === 0, "touch alone: no key event reached the page", `${keys} key events`);
  check(errors.get(page).length === 0, "touch alone: no page error", errors.get(page).join("; "));
  await page.close();

  console.log(`screenshot portrait ${portraitShot}`);
  console.log(`screenshot landscape ${landscapeShot}`);
};
