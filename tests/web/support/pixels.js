// The game's picture read back from the page: a screenshot decoded inside the page and matched
// against the game's own images from res/ (a whole screen, the best score's digits, where the
// catchers stand).
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const { root, waitFor } = require("./phone");

// The game's picture in its own pixels, whatever size the page shows it at.
const kWidth = 640;
const kHeight = 480;

// Runs in the page: window.__pixels decodes screenshots and images and compares them.
function installPixelHelpers() {
  if (window.__pixels) return;
  const decode = async (blob) => {
    const bitmap = await createImageBitmap(blob, { premultiplyAlpha: "none", colorSpaceConversion: "none" });
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = canvas.getContext("2d");
    g.drawImage(bitmap, 0, 0);
    return g.getImageData(0, 0, bitmap.width, bitmap.height);
  };
  const fromBase64 = (base64) => new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))],
                                          { type: "image/png" });
  const images = {};
  window.__pixels = {
    has: (file) => file in images,
    image: (file) => images[file],
    async shot(base64) {
      this.current = await decode(fromBase64(base64));
    },
    async load(file, base64) {
      images[file] = await decode(fromBase64(base64));
    },
    // Fraction of the picture's pixels in the box that show the image's pixel (shifted by sx, sy)
    // within a small tolerance; only the image's opaque pixels count.
    match(file, x, y, w, h, sx = 0, sy = 0) {
      const img = images[file];
      const shot = this.current;
      let counted = 0;
      let same = 0;
      for (let j = 0; j < h; ++j) {
        for (let i = 0; i < w; ++i) {
          const a = ((y + j) * shot.width + (x + i)) * 4;
          const b = ((sy + j) * img.width + (sx + i)) * 4;
          if (img.data[b + 3] < 250) continue;
          ++counted;
          const d = Math.abs(shot.data[a] - img.data[b]) + Math.abs(shot.data[a + 1] - img.data[b + 1]) +
                    Math.abs(shot.data[a + 2] - img.data[b + 2]);
          if (d <= 24) ++same;
        }
      }
      return counted ? same / counted : 0;
    },
    // The picture's pixel at x, y as [r, g, b].
    pixel(x, y) {
      const i = (y * this.current.width + x) * 4;
      return [this.current.data[i], this.current.data[i + 1], this.current.data[i + 2]];
    },
  };
}

// Makes sure the page holds the helpers and the given images of res/ (a reload loses them).
async function ensureImages(page, files) {
  await page.evaluate(installPixelHelpers);
  const missing = await page.evaluate((list) => list.filter((f) => !window.__pixels.has(f)), files);
  for (const file of missing) {
    const data = fs.readFileSync(path.join(root, "res", file)).toString("base64");
    await page.evaluate((f, b) => window.__pixels.load(f, b), file, data);
  }
}

// Takes the picture from the page's top left corner, where a 640x480 desktop page shows it at
// its own size.
async function picture(page) {
  const base64 = await page.screenshot({ clip: { x: 0, y: 0, width: kWidth, height: kHeight }, encoding: "base64" });
  await page.evaluate(installPixelHelpers);
  await page.evaluate((b) => window.__pixels.shot(b), base64);
}

// Takes the picture from the canvas wherever the page lays it out, scaled back to 640x480.
async function canvasPicture(page) {
  const r = await page.evaluate(() => {
    const b = document.getElementById("canvas").getBoundingClientRect();
    return { x: b.left, y: b.top, w: b.width, h: b.height };
  });
  const base64 = await page.screenshot({
    clip: { x: r.x, y: r.y, width: r.w, height: r.h, scale: kWidth / r.w }, encoding: "base64" });
  await page.evaluate(installPixelHelpers);
  await page.evaluate((b) => window.__pixels.shot(b), base64);
}

// Fraction of the whole picture that shows the given full-screen image of res/.
async function screenMatch(page, file, shoot = picture) {
  await shoot(page);
  await ensureImages(page, [file]);
  return page.evaluate((f, w, h) => window.__pixels.match(f, 0, 0, w, h), file, kWidth, kHeight);
}

// Waits until at least fraction of the picture shows the image; the answer's m is the last match.
function waitForScreen(page, file, fraction, timeoutMs, shoot = picture) {
  return waitFor(file, timeoutMs, async () => {
    const m = await screenMatch(page, file, shoot);
    return { ok: m >= fraction, m };
  });
}

// The worst match of the best score's digits on the title, right-aligned at x = 345 (60-pixel
// cells, 40 apart).
async function titleShowsBest(page, best, shoot = picture) {
  await shoot(page);
  await ensureImages(page, ["img/text/score_number.png"]);
  let worst = 1;
  for (let b = best, x = 345; b > 0; b = Math.floor(b / 10), x -= 40) {
    const m = await page.evaluate((d, cx) => window.__pixels.match("img/text/score_number.png", cx, 375, 60, 60,
                                                                   60 * d, 0), b % 10, x);
    worst = Math.min(worst, m);
  }
  return worst;
}

// The catchers of either mode: standing (two frames side by side) and, while a miss is shown, in
// action (one frame). Their cell on the stage is 150 pixels square at x = 75 + 150 * position,
// y = 304; the box, from x = 460, is drawn over part of the right-hand cell.
const kCatchers = [["img/brisca_normal.png", 2], ["img/ilvane_normal.png", 2],
                   ["img/brisca_action.png", 1], ["img/ilvane_action.png", 1]];
const kCatcherCell = { x: 75, y: 304, size: 150, boxX: 460 };

// Where the catchers stand in the picture last taken: the position (0, 1 or 2) whose cell best
// shows a catcher image in one of its frames, in the part of the cell the box leaves visible, and
// the fraction of that image's pixels that match there.
async function catchers(page) {
  await ensureImages(page, kCatchers.map(([file]) => file));
  return page.evaluate((list, cell) => {
    let best = { at: -1, m: 0 };
    for (let at = 0; at < 3; ++at) {
      const x = cell.x + cell.size * at;
      const w = Math.min(cell.size, cell.boxX - x);
      for (const [file, frames] of list) {
        for (let frame = 0; frame < frames; ++frame) {
          const m = window.__pixels.match(file, x, cell.y, w, cell.size, cell.size * frame, 0);
          if (m > best.m) best = { at, m };
        }
      }
    }
    return best;
  }, kCatchers, kCatcherCell);
}

// A match as a percentage for a message.
const percent = (m) => `${((m || 0) * 100).toFixed(1)}%`;

module.exports = { kWidth, kHeight, ensureImages, picture, canvasPicture, screenMatch, waitForScreen,
                   titleShowsBest, catchers, percent };
