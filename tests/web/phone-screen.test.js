// The page on a phone's screen, upright and sideways at ratio 3, touched only: the picture fills
// the width (upright) or the height (sideways) drawn fit, and the scaling button switches it to
// sharp and back; the how-to page is the touch version, its letters as large as 12 px text; taps in
// the borders beside the picture move the catchers; every control is at least 44x44 px with
// letters at 4.5:1; the page's own lines speak of taps, and its first-visit hint covers nothing.
// A desktop browser keeps the keyboard's words and sharp scaling. Screenshots of both
// orientations go to build-web/screenshots/.
"use strict";
const { describe, test, before, after } = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const path = require("node:path");
const phone = require("./support/phone");
const screen = require("./support/screen");

const kShots = path.join(path.dirname(phone.pageFolder), "screenshots");
const kHintSeen = "kessaria-touch-hint-seen";

// Forgets that the touch hint was shown, so that this visit is a first one for it.
function forgetHint(key) {
  try { localStorage.removeItem(key); } catch { /* a fresh profile has none */ }
}

const overlaps = (a, b) => Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x) > 0.5 &&
                           Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y) > 0.5;

// The boxes the hint must stay clear of: the canvas (the picture), the status line's words, and
// every visible control; and the hint's own box.
const layout = (page) => page.evaluate(() => {
  const box = (r) => ({ x: r.left, y: r.top, w: r.width, h: r.height });
  const hint = document.getElementById("kt-hint");
  const status = document.getElementById("status");
  const range = document.createRange();
  range.selectNodeContents(status);
  const others = [{ name: "canvas", ...box(document.getElementById("canvas").getBoundingClientRect()) }];
  for (const r of range.getClientRects()) others.push({ name: "status", ...box(r) });
  for (const e of document.querySelectorAll("button, a[href]")) {
    const s = getComputedStyle(e);
    if (s.display === "none" || s.visibility !== "visible" || e.getClientRects().length === 0) continue;
    others.push({ name: e.id || e.textContent, ...box(e.getBoundingClientRect()) });
  }
  return { hint: hint ? { text: hint.textContent, ...box(hint.getBoundingClientRect()) } : null, others };
});

const scalingMode = (page) => page.evaluate(() => document.body.dataset.scaling || "");

// The picture at 640x480 is drawn fit when its left edge shows the scene, sharp when a black
// border lies there (upright at ratio 3 sharp is 640 device px of 1170).
async function leftEdgeIsBlack(page) {
  await screen.picture(page, { whole: true });
  const [r, g, b] = await page.evaluate(() => window.__pixels.pixel(20, 240));
  return r + g + b < 30;
}

async function waitForPicture(page, file, fraction, timeoutMs) {
  return phone.waitFor(file, timeoutMs, async () => {
    const m = await screen.pictureMatch(page, file);
    return { ok: m >= fraction, m };
  }, 200);
}

// The loader done: the status line waits for the first gesture, and says what it asks for.
function waitForRequest(page) {
  return phone.waitFor("the status line's request", 60000, () => page.evaluate(() => {
    const status = document.getElementById("status");
    return { ok: Boolean(status.dataset.waiting), text: status.textContent };
  }), 100);
}

// The loader done and the title on screen: the status line asks for the first tap.
async function waitForTitle(page) {
  const ready = await waitForRequest(page);
  assert.ok(ready.ok, `the page loaded: ${JSON.stringify(ready)}`);
  const title = await waitForPicture(page, "img/title_bg.png", 0.5, 30000);
  assert.ok(title.ok, `the title shows: ${JSON.stringify(title)}`);
  return ready.text;
}

// The point of the page over a pixel of the 640x480 picture.
async function tapPicture(page, x, y) {
  const r = await phone.rectOf(page, "#canvas");
  await phone.tap(page, r.x + (x + 0.5) * r.w / screen.kWidth, r.y + (y + 0.5) * r.h / screen.kHeight);
}

// Taps until the stage shows (the title reads taps once its fade-in has ended).
async function startGame(page) {
  let stage = { ok: false };
  for (let attempt = 0; attempt < 4 && !stage.ok; ++attempt) {
    await phone.sleep(1000);
    await tapPicture(page, 200, 200);
    stage = await waitForPicture(page, "img/fire_BG.png", 0.6, 4000);
  }
  assert.ok(stage.ok, `a tap starts a game: ${JSON.stringify(stage)}`);
  await phone.sleep(800);  // the stage's fade-in
}

// Every visible control at least 44x44 CSS px, its letters at 4.5:1 or more.
async function checkControls(page, where, mustShow) {
  const found = await screen.controls(page);
  for (const name of mustShow) {
    assert.ok(found.some((c) => c.name === name), `${where}: ${name} shown (${found.map((c) => c.name)})`);
  }
  for (const c of found) {
    assert.ok(c.w >= 44 && c.h >= 44, `${where}: ${c.name} is ${c.w.toFixed(1)}x${c.h.toFixed(1)} px`);
    assert.ok(c.contrast >= 4.5, `${where}: ${c.name} has contrast ${c.contrast.toFixed(2)}:1`);
  }
}

// The hint is shown, speaks of taps and covers neither the picture, nor the status line's words,
// nor a control.
async function checkHint(page, where) {
  const { hint, others } = await layout(page);
  assert.ok(hint, `${where}: the first visit shows the touch hint`);
  assert.match(hint.text, /\bTap\b/);
  assert.doesNotMatch(hint.text, /\b(key|click|press)/i);
  const covered = others.filter((o) => overlaps(hint, o)).map((o) => o.name);
  assert.deepStrictEqual(covered, [], `${where}: the hint at ${JSON.stringify(hint)} covers ${covered}`);
}

// A miss stops the catchers for a few seconds: a tap the game did not take is tried again.
async function moveBy(page, x, y, position) {
  let seen = { ok: false };
  for (let attempt = 0; attempt < 8 && !seen.ok; ++attempt) {
    await phone.tap(page, x, y);
    seen = await phone.waitFor(`catchers at ${position}`, 1500, async () => {
      const c = await screen.catchersAt(page);
      return { ok: c.at === position, c };
    }, 100);
  }
  assert.ok(seen.ok, `a tap at ${x},${y} moves the catchers to ${position}: ${JSON.stringify(seen)}`);
}

async function switchScaling(page, want) {
  await phone.tapElement(page, "#scaling");
  const switched = await phone.waitFor(`scaling ${want}`, 3000, async () => {
    const mode = await scalingMode(page);
    const label = await page.evaluate(() => document.getElementById("scaling").textContent);
    const black = await leftEdgeIsBlack(page);
    return { ok: mode === want && black === (want === "sharp") && label.toLowerCase() === want, mode, label, black };
  }, 100);
  assert.ok(switched.ok, `the scaling button switches to ${want}: ${JSON.stringify(switched)}`);
}

describe("the page on a phone's screen", () => {
  let chromium;
  let board;
  before(async () => {
    fs.mkdirSync(kShots, { recursive: true });
    chromium = await phone.launch();
    board = await phone.startBoard();
  });
  after(async () => {
    if (chromium) await chromium.close();
    if (board) await board.stop();
  });

  test("upright: fit across the width, the touch how-to readable, the scaling button, the controls", async () => {
    const page = await phone.openPhone(chromium.browser, board.url, { orientation: "portrait" });
    try {
      await checkHint(page, "upright");
      assert.strictEqual(await waitForTitle(page), "Tap for sound");
      if ((await layout(page)).hint) await checkHint(page, "upright with the status line's request");
      await page.screenshot({ path: path.join(kShots, "phone-screen-portrait-title.png") });
      const canvas = await phone.rectOf(page, "#canvas");
      assert.ok(canvas.w >= 0.95 * phone.kPortrait.width, `the canvas is ${canvas.w} px wide`);
      assert.strictEqual(await scalingMode(page), "fit");
      assert.strictEqual(await leftEdgeIsBlack(page), false, "fit: the picture reaches the canvas's edge");
      await checkControls(page, "upright at the title", ["scaling", "fullscreen", "board-button"]);
      // The board's panel, opened and closed by touch.
      await phone.tapElement(page, "#board-button");
      await checkControls(page, "upright in the board's panel", ["url", "name", "send", "Save and reload"]);
      await phone.tapElement(page, "#board-button");
      assert.ok(await page.evaluate(() => getComputedStyle(document.getElementById("board-panel")).display === "none"));

      // The first play shows the how-to page first: the touch version, its letters (the capital T
      // of its first line, measured in the art) at least as tall as those of 12 px text.
      await screen.loadImages(page, ["img/howto_touch.png", "img/howto.png"]);
      // Tapped again only while the title still shows: a tap taken as the how-to fades in (slow
      // on a busy machine) would go on past it into a game.
      let howto = { ok: false };
      for (let attempt = 0; attempt < 4 && !howto.ok; ++attempt) {
        await phone.sleep(1000);
        if (await screen.pictureMatch(page, "img/title_bg.png") >= 0.5) await tapPicture(page, 200, 200);
        howto = await waitForPicture(page, "img/howto_touch.png", 0.7, 6000);
      }
      if (!howto.ok) {
        // What the page shows instead, for the failure's line.
        howto.stage = await screen.pictureMatch(page, "img/fire_BG.png");
        howto.status = await page.evaluate(() => document.getElementById("status").textContent);
        await page.screenshot({ path: path.join(kShots, "phone-screen-portrait-howto-missing.png") });
      }
      assert.ok(howto.ok, `the first play shows the touch how-to: ${JSON.stringify(howto)}`);
      await page.screenshot({ path: path.join(kShots, "phone-screen-portrait-howto.png") });
      const desktopHowto = await screen.pictureMatch(page, "img/howto.png");
      assert.ok(desktopHowto < howto.m - 0.05, `not the keyboard's how-to (${desktopHowto} vs ${howto.m})`);
      const letters = await page.evaluate((width) => {
        const art = window.__pixels.image("img/howto_touch.png");
        let top = -1;
        let bottom = -1;
        for (let y = 92; y < 124; ++y) {
          for (let x = 100; x < 112; ++x) {
            const i = (y * art.width + x) * 4;
            if (art.data[i] + art.data[i + 1] + art.data[i + 2] < 300) {
              if (top < 0) top = y;
              bottom = y;
            }
          }
        }
        const g = new OffscreenCanvas(10, 10).getContext("2d");
        g.font = "12px sans-serif";
        return { art: (bottom - top + 1) * width / 640, text: g.measureText("T").actualBoundingBoxAscent };
      }, canvas.w);
      assert.ok(letters.art >= letters.text, `the how-to's capitals ${letters.art} px, 12 px text's ${letters.text} px`);

      await switchScaling(page, "sharp");
      await switchScaling(page, "fit");

      await startGame(page);
      await checkControls(page, "upright in a game", ["kt-left", "kt-middle", "kt-right", "kt-pause-below",
                                                      "kt-back-below", "scaling", "fullscreen"]);
      await page.screenshot({ path: path.join(kShots, "phone-screen-portrait.png") });
      assert.deepStrictEqual(page.errors, []);
    } finally {
      await page.close();
    }
  });

  test("sideways: fit to the full height, the borders beside the picture move the catchers", async () => {
    const page = await phone.openPhone(chromium.browser, board.url,
                                       { orientation: "landscape", before: forgetHint, beforeArg: kHintSeen });
    try {
      await checkHint(page, "sideways");
      assert.strictEqual(await waitForTitle(page), "Tap for sound");
      if ((await layout(page)).hint) await checkHint(page, "sideways with the status line's request");
      await page.screenshot({ path: path.join(kShots, "phone-screen-landscape-title.png") });
      const canvas = await phone.rectOf(page, "#canvas");
      assert.ok(Math.abs(canvas.h - phone.kLandscape.height) < 1 && canvas.y === 0,
                `the canvas spans the height: ${JSON.stringify(canvas)}`);
      assert.strictEqual(await scalingMode(page), "fit");
      assert.strictEqual(await leftEdgeIsBlack(page), false, "fit: the picture reaches the canvas's edge");
      await checkControls(page, "sideways at the title", ["scaling", "fullscreen", "board-button"]);

      await startGame(page);
      await checkControls(page, "sideways in a game", ["kt-pause", "kt-back", "scaling", "fullscreen"]);
      // The taps of the report, beside the picture (x 162 to 682): left of it the left position,
      // right of it the right one.
      const y = 300;
      await moveBy(page, 790, y, 2);
      await moveBy(page, 150, y, 0);
      await moveBy(page, 790, y, 2);
      await moveBy(page, 60, y, 0);
      await page.screenshot({ path: path.join(kShots, "phone-screen-landscape.png") });
      // Sharp, the picture (427 px of the canvas's 520) has borders inside the canvas too: the
      // game takes them as the nearest third.
      await switchScaling(page, "sharp");
      await moveBy(page, canvas.x + canvas.w - 10, y, 2);
      await moveBy(page, canvas.x + 10, y, 0);
      await page.screenshot({ path: path.join(kShots, "phone-screen-landscape-sharp.png") });
      await switchScaling(page, "fit");
      assert.deepStrictEqual(page.errors, []);
    } finally {
      await page.close();
    }
  });

  // A browser of its own: the phones' scaling switches are kept in their profile's config.ini.
  test("a desktop browser keeps the keyboard's words and sharp scaling", async () => {
    const desktop = await phone.launch();
    const page = await desktop.browser.newPage();
    try {
      await page.setViewport({ width: 1280, height: 960, deviceScaleFactor: 1 });
      await page.goto(board.url, { waitUntil: "load" });
      const ready = await waitForRequest(page);
      assert.ok(ready.ok, `the page loaded: ${JSON.stringify(ready)}`);
      assert.strictEqual(ready.text, "Press a key or click for sound");
      const mode = await phone.waitFor("the scaling mode", 5000, async () => {
        const m = await scalingMode(page);
        return { ok: m !== "", m };
      });
      assert.strictEqual(mode.m, "sharp");
    } finally {
      await desktop.close();
    }
  });
});
