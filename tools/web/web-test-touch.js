// The page played by touch in a phone-sized Chromium, landscape and portrait, with real touch
// events (the DevTools protocol's): a tap starts a game, taps on the picture's thirds (landscape)
// or on the buttons below it (portrait) move the catchers, pause and back act, and in portrait
// nothing the page draws covers the picture. Screenshots of both go to screenshots/ beside the
// page's folder (build-web/screenshots/).
"use strict";
const fs = require("fs");
const path = require("path");

const kWidth = 640;
const kHeight = 480;
const kLandscape = { width: 844, height: 390 };
const kPortrait = { width: 390, height: 844 };
// Where the stage draws the catchers: position p at x 75 + 150p, y 304, in 150-pixel cells.
const kCatcherImage = "img/brisca_normal.png";
const kImages = ["img/title_bg.png", "img/fire_BG.png", kCatcherImage];

module.exports = async function touchTest({ browser, url, folder, root, check, waitFor, sleep,
                                            installPixelHelpers }) {
  // Beside the page's folder, never in it (the folder holds only what is uploaded).
  const shots = path.join(path.dirname(folder), "screenshots");
  fs.mkdirSync(shots, { recursive: true });

  async function open(size) {
    const page = await browser.newPage();
    page.on("pageerror", (e) => console.log(`page error: ${e.message}`));
    page.on("dialog", (d) => d.dismiss());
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

  // The position whose cell shows the catchers best (either animation frame).
  async function catchers(page) {
    await picture(page);
    return page.evaluate(async (file) => {
      let best = { pos: -1, m: 0 };
      for (let p = 0; p < 3; ++p) {
        for (let f = 0; f < 2; ++f) {
          const m = await window.__pixels.match(file, 75 + 150 * p, 304, 150, 150, 150 * f, 0);
          if (m > best.m) best = { pos: p, m };
        }
      }
      return best;
    }, kCatcherImage);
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
  async function moves(page, where, tap) {
    for (const pos of [2, 1, 0]) {  // ends on the left, where the first jumper comes down
      let seen = { ok: false };
      for (let attempt = 0; attempt < 8 && !seen.ok; ++attempt) {
        await tap(pos);
        seen = await waitFor(`catchers at ${pos}`, 1500, async () => {
          const c = await catchers(page);
          return { ok: c.pos === pos && c.m >= 0.3, c };
        });
      }
      check(seen.ok, `${where}: a tap moves the catchers to position ${pos}`, JSON.stringify(seen.c));
    }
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

  // Landscape: the picture's thirds are the zones; pause and back over its corner.
  let page = await open(kLandscape);
  const hint = await page.evaluate(() => {
    const e = document.getElementById("kt-hint");
    return e ? e.textContent : null;
  });
  check(Boolean(hint), "first visit of a touch device shows how to play by touch", hint);
  await startByTap(page, "landscape");
  await moves(page, "landscape", (pos) => tapPicture(page, [100, 320, 540][pos], 240));
  const landscapeShot = path.join(shots, "touch-landscape.png");
  await page.screenshot({ path: landscapeShot });
  await pauseAndBack(page, "landscape", "#kt-pause", "#kt-back");
  await page.close();

  // Portrait: the picture at the top, the buttons below it, nothing over the picture.
  page = await open(kPortrait);
  check(await page.evaluate(() => !document.getElementById("kt-hint")),
        "the touch hint is not shown again on the next visit");
  await startByTap(page, "portrait");
  const layout = await page.evaluate(() => {
    const c = document.getElementById("canvas").getBoundingClientRect();
    const covering = [];
    for (const e of document.body.querySelectorAll("*")) {
      if (e.contains(document.getElementById("canvas")) || e.id === "canvas") continue;
      const s = getComputedStyle(e);
      if (s.display === "none" || s.visibility !== "visible" || e.tagName === "STYLE" ||
          e.tagName === "SCRIPT") continue;
      for (const r of e.getClientRects()) {
        const overlap = Math.min(r.right, c.right) - Math.max(r.left, c.left) > 0.5 &&
                        Math.min(r.bottom, c.bottom) - Math.max(r.top, c.top) > 0.5;
        if (overlap && r.width > 0 && r.height > 0) covering.push(e.id || e.tagName);
      }
    }
    const buttons = ["kt-left", "kt-middle", "kt-right"].map((id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return { top: r.top, height: r.height, width: r.width };
    });
    return { canvas: { top: c.top, bottom: c.bottom, width: c.width }, covering, buttons };
  });
  check(Math.abs(layout.canvas.top) < 1 && Math.abs(layout.canvas.width - kPortrait.width) < 1,
        "portrait: the picture at the top, full width", JSON.stringify(layout.canvas));
  check(layout.buttons.every((b) => b.top >= layout.canvas.bottom && b.height >= 80 &&
                                    b.width >= 80),
        "portrait: three large position buttons below the picture", JSON.stringify(layout.buttons));
  check(layout.covering.length === 0, "portrait: nothing the page draws covers the picture",
        layout.covering.join(", "));
  await moves(page, "portrait", (pos) => tapButton(page, ["#kt-left", "#kt-middle", "#kt-right"][pos]));
  const portraitShot = path.join(shots, "touch-portrait.png");
  await page.screenshot({ path: portraitShot });
  await pauseAndBack(page, "portrait", "#kt-pause-below", "#kt-back-below");
  await page.close();

  console.log(`screenshot portrait ${portraitShot}`);
  console.log(`screenshot landscape ${landscapeShot}`);
};
