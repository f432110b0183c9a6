// What the page's screen tests share: the picture as the page shows it, brought back to 640x480,
// compared with the game's own images from res/, where the catchers stand, and the page's controls
// with their sizes and the contrast of their letters from the computed styles.
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const { root, rectOf } = require("./phone");

const kWidth = 640;
const kHeight = 480;

// Runs in the page: decodes PNGs and compares a picture with an image (opaque pixels only).
function installPixels() {
  if (window.__screen) return;
  const decode = async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }),
                                           { premultiplyAlpha: "none", colorSpaceConversion: "none" });
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = canvas.getContext("2d");
    g.drawImage(bitmap, 0, 0);
    return g.getImageData(0, 0, bitmap.width, bitmap.height);
  };
  const images = {};
  window.__screen = {
    images,
    async shot(base64) { this.current = await decode(base64); },
    async load(file, base64) { images[file] = await decode(base64); },
    // The fraction of the image's opaque pixels in the box (its own pixels shifted by sx, sy) that
    // the picture shows within a small tolerance.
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
    // The shot's pixel at x, y as [r, g, b].
    pixel(x, y) {
      const i = (y * this.current.width + x) * 4;
      return [this.current.data[i], this.current.data[i + 1], this.current.data[i + 2]];
    },
  };
}

// Makes the page ready to compare with the named files of res/ ("img/howto.png").
async function loadImages(page, files) {
  await page.evaluate(installPixels);
  for (const file of files) {
    const data = fs.readFileSync(path.join(root, "res", file)).toString("base64");
    await page.evaluate((f, b) => window.__screen.load(f, b), file, data);
  }
}

// Where the picture is drawn, in CSS px: the whole canvas when it is fit; when it is sharp, the
// largest whole multiple of 640x480 device pixels the canvas holds, centred in it.
async function pictureRect(page) {
  const r = await rectOf(page, "#canvas");
  const { ratio, mode } = await page.evaluate(() => ({ ratio: window.devicePixelRatio,
                                                       mode: document.body.dataset.scaling }));
  const k = Math.min(Math.floor(Math.round(r.w * ratio) / kWidth), Math.floor(Math.round(r.h * ratio) / kHeight));
  if (mode !== "sharp" || k < 1) return { ...r, ratio };
  const w = kWidth * k / ratio;
  const h = kHeight * k / ratio;
  return { x: r.x + (r.w - w) / 2, y: r.y + (r.h - h) / 2, w, h, ratio };
}

// The canvas as the page shows it (the page's own elements over it included), at 640x480. With
// whole set, the whole canvas; else the picture drawn in it.
async function picture(page, { whole = false } = {}) {
  await page.evaluate(installPixels);
  const r = whole ? { ...(await rectOf(page, "#canvas")), ratio: await page.evaluate(() => window.devicePixelRatio) }
                  : await pictureRect(page);
  const base64 = await page.screenshot({
    clip: { x: r.x, y: r.y, width: r.w, height: r.h, scale: kWidth / (r.w * r.ratio) }, encoding: "base64" });
  await page.evaluate((b) => window.__screen.shot(b), base64);
}

// How much of the picture shows the image (a 640x480 file of res/).
async function pictureMatch(page, file) {
  await picture(page);
  if (!(await page.evaluate((f) => Boolean(window.__screen.images[f]), file))) await loadImages(page, [file]);
  return page.evaluate((f, w, h) => window.__screen.match(f, 0, 0, w, h), file, kWidth, kHeight);
}

// The catchers of either mode, standing (two frames side by side) or in action (one frame), in
// their 150 pixel cells at x = 75 + 150 * position, y = 304; the box from x = 460 covers part of
// the right-hand cell.
const kCatchers = [["img/brisca_normal.png", 2], ["img/ilvane_normal.png", 2],
                   ["img/brisca_action.png", 1], ["img/ilvane_action.png", 1]];
const kCell = { x: 75, y: 304, size: 150, boxX: 460 };

// Where the catchers stand: the position (0, 1 or 2) whose cell shows them best, or -1 when no cell
// shows them well enough (the picture is scaled to the screen and back).
async function catchersAt(page) {
  if (!(await page.evaluate((f) => Boolean(window.__screen && window.__screen.images[f]), kCatchers[0][0]))) {
    await loadImages(page, kCatchers.map(([file]) => file));
  }
  await picture(page);
  const best = await page.evaluate((list, cell) => {
    let found = { at: -1, m: 0 };
    for (let at = 0; at < 3; ++at) {
      const x = cell.x + cell.size * at;
      const w = Math.min(cell.size, cell.boxX - x);
      for (const [file, frames] of list) {
        for (let frame = 0; frame < frames; ++frame) {
          const m = window.__screen.match(file, x, cell.y, w, cell.size, cell.size * frame, 0);
          if (m > found.m) found = { at, m };
        }
      }
    }
    return found;
  }, kCatchers, kCell);
  return best.m >= 0.3 ? best : { at: -1, m: best.m };
}

// The page's visible controls (buttons, links, form fields): each one's id, name or text, its box
// in CSS px (a check box's label's), and the contrast of its letters with what is behind them (its own background, or the first
// ancestor's that has one, over the page's black), from the computed styles.
function controls(page) {
  return page.evaluate(() => {
    const parse = (c) => {
      const m = /rgba?\(([^)]+)\)/.exec(c);
      if (!m) return [0, 0, 0, 0];
      const v = m[1].split(/[ ,/]+/).filter(Boolean).map(Number);
      return [v[0], v[1], v[2], v.length > 3 ? v[3] : 1];
    };
    const over = (top, under) => top.slice(0, 3).map((c, i) => c * top[3] + under[i] * (1 - top[3]));
    const luminance = (rgb) => {
      const [r, g, b] = rgb.map((c) => {
        const s = c / 255;
        return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const behind = (e) => {
      const layers = [];
      for (let n = e; n && n.nodeType === 1; n = n.parentElement) {
        const c = parse(getComputedStyle(n).backgroundColor);
        if (c[3] > 0) layers.push(c);
        if (c[3] >= 1) break;
      }
      let rgb = [0, 0, 0];  // the page's own black
      for (let i = layers.length - 1; i >= 0; --i) rgb = over(layers[i], rgb);
      return rgb;
    };
    const found = [];
    for (const field of document.querySelectorAll("button, a[href], input, select, textarea")) {
      const s0 = getComputedStyle(field);
      if (s0.display === "none" || s0.visibility !== "visible" || field.getClientRects().length === 0) continue;
      // A box or a round choice is taken by its label as well: the label is what a finger hits.
      const label = /^(checkbox|radio)$/.test(field.type) ? field.closest("label") : null;
      const e = label || field;
      const s = getComputedStyle(e);
      const r = e.getBoundingClientRect();
      if (r.width === 0 || r.height === 0) continue;
      let opacity = 1;
      for (let n = e; n && n.nodeType === 1; n = n.parentElement) opacity *= Number(getComputedStyle(n).opacity);
      const back = behind(e);
      const text = over([...parse(s.color).slice(0, 3), parse(s.color)[3] * opacity], back);
      const [l1, l2] = [luminance(text), luminance(back)].sort((a, b) => b - a);
      found.push({ name: field.id || field.name || e.textContent.trim(), w: r.width, h: r.height,
                   contrast: (l1 + 0.05) / (l2 + 0.05) });
    }
    return found;
  });
}

module.exports = { kWidth, kHeight, loadImages, pictureRect, picture, pictureMatch, catchersAt, controls };
