// The frames the game presents, counted in the page from its first moment: the time to its first
// frame and its frame rate beside the browser's own.
"use strict";
const { waitFor } = require("./phone");

// Runs in the page before its scripts: notes the time of each presented frame in
// window.__presents. SDL clears the picture once per frame (WebGL), or puts the whole picture (its
// software renderer).
function countPresents() {
  window.__presents = [];
  const note = () => window.__presents.push(performance.now());
  for (const type of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!type) continue;
    const clear = type.prototype.clear;
    type.prototype.clear = function (...args) { note(); return clear.apply(this, args); };
  }
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    note();
    return put.apply(this, args);
  };
}

// The time of the first presented frame after navigation in ms, or undefined after 30 s.
async function firstFrameMs(page) {
  const r = await waitFor("first frame", 30000, async () => {
    const t = await page.evaluate(() => window.__presents[0]);
    return { ok: t !== undefined, t };
  });
  return r.t;
}

// The game's presented frames per second, and the browser's own animation-frame rate over the
// same time (what the machine can give; 60 on an idle one).
async function framesPerSecond(page, seconds) {
  const before = await page.evaluate(() => window.__presents.length);
  const browser = await page.evaluate((ms) => new Promise((resolve) => {
    let n = 0;
    const start = performance.now();
    const step = (t) => {
      ++n;
      if (t - start < ms) requestAnimationFrame(step);
      else resolve((n - 1) * 1000 / (t - start));
    };
    requestAnimationFrame(step);
  }), seconds * 1000);
  const times = await page.evaluate((n) => window.__presents.slice(n), before);
  const game = times.length < 2 ? 0 : (times.length - 1) * 1000 / (times[times.length - 1] - times[0]);
  return { game, browser };
}

module.exports = { countPresents, firstFrameMs, framesPerSecond };
