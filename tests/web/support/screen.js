// What the page's screen tests share: the picture as the page shows it, brought back to 640x480,
// compared with the game's own images from res/, where the catchers stand, and the page's controls
// with their sizes and the contrast of their letters from the computed styles.
"use strict";
const { rectOf } = require("./phone");
const pixels = require("./pixels");

const { kWidth, kHeight } = pixels;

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
  await pixels.ensureImages(page, []);
  const r = whole ? { ...(await rectOf(page, "#canvas")), ratio: await page.evaluate(() => window.devicePixelRatio) }
                  : await pictureRect(page);
  const base64 = await page.screenshot({
    clip: { x: r.x, y: r.y, width: r.w, height: r.h, scale: kWidth / (r.w * r.ratio) }, encoding: "base64" });
  await page.evaluate((b) => window.__pixels.shot(b), base64);
}

// How much of the picture shows the image (a 640x480 file of res/).
function pictureMatch(page, file) {
  return pixels.screenMatch(page, file, (p) => picture(p));
}

// Where the catchers stand: the position (0, 1 or 2) whose cell shows them best, or -1 when no cell
// shows them well enough (the picture is scaled to the screen and back).
async function catchersAt(page) {
  await picture(page);
  const best = await pixels.catchers(page);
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

module.exports = { kWidth, kHeight, loadImages: pixels.ensureImages, pictureRect, picture, pictureMatch, catchersAt, controls };
