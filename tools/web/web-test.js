// Drives the web build in headless Chromium over its DevTools protocol: the title's and the stage's
// pixels, sound after the first key, a best score kept across reloads, the page's key capture,
// the board that serves the page (web-test-board.js), a game's saves kept when the page is left
// as it ends (web-test-saves.js), a hidden page standing still (web-test-hidden.js), and the
// start-up time and frame rate as figures;
// web-test-touch.js plays it by touch and web-test-install.js checks it as an installed app.
// Usage: node web-test.js <the page's folder, build-web/page>
"use strict";
const { spawn } = require("child_process");
const fs = require("fs");
const net = require("net");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");
const installTests = require("./web-test-install");

const folder = path.resolve(process.argv[2] || "build-web/page");
const root = path.resolve(__dirname, "..", "..");
const chromium = process.env.CHROMIUM || "/usr/bin/chromium";
const kWidth = 640;
const kHeight = 480;
const kBest = 12345;  // the best score written into the browser's storage
const kFirstFrameGoalMs = 1500;
const kPageFiles = ["index.html", "touch.js", "kessaria.js", "kessaria.wasm", "kessaria.data", "kessaria-later.data",
                    "kessaria-music.data", "manifest.json", "sw.js", "kessaria-192.png", "kessaria-512.png"];
const kMaxPageBytes = 4000000;

const failures = [];
const dialogs = [];
const figures = {};

function check(ok, what, detail) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${detail !== undefined ? ` (${detail})` : ""}`);
  if (!ok) failures.push(what);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Asks probe every everyMs until its answer is ok; after timeoutMs, its last answer marked with
// what timed out.
async function waitFor(what, timeoutMs, probe, everyMs = 50) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    last = await probe();
    if (last.ok) return last;
    await sleep(everyMs);
  }
  return { ...last, ok: false, timedOut: what };
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

async function serve(dir) {
  const port = await freePort();
  const server = spawn("python3", ["-m", "http.server", String(port), "--bind", "127.0.0.1",
                                   "-d", dir], { stdio: "ignore" });
  for (let i = 0; i < 600; ++i) {
    const up = await new Promise((resolve) => {
      const socket = net.connect(port, "127.0.0.1", () => { socket.end(); resolve(true); });
      socket.on("error", () => resolve(false));
    });
    if (up) return { server, url: `http://127.0.0.1:${port}/` };
    await sleep(50);
  }
  server.kill();
  throw new Error("the local web server did not start");
}

// Counts presented frames from the page's first moment: SDL clears the picture once per frame
// (WebGL), or puts the whole picture (its software renderer).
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
  // Whether the page kept the browser's default action of each key (read by the key test).
  window.__keptDefault = {};
  window.addEventListener("keydown", (e) => { window.__keptDefault[e.code] = e.defaultPrevented; });
}

// Pixel helpers run inside the page: decoding screenshots and the game's own images (handed in
// from res/ by load()).
function installPixelHelpers() {
  if (window.__pixels) return;
  const decode = async (blob) => {
    const bitmap = await createImageBitmap(blob, { premultiplyAlpha: "none",
                                                   colorSpaceConversion: "none" });
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = canvas.getContext("2d");
    g.drawImage(bitmap, 0, 0);
    return g.getImageData(0, 0, bitmap.width, bitmap.height);
  };
  const images = {};
  window.__pixels = {
    async shot(base64) {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      this.current = await decode(new Blob([bytes], { type: "image/png" }));
    },
    async load(file, base64) {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      images[file] = await decode(new Blob([bytes], { type: "image/png" }));
    },
    // Fraction of the picture's pixels in the box that show the image's pixel (shifted by sx, sy)
    // within a small tolerance; only the image's opaque pixels count.
    async match(file, x, y, w, h, sx = 0, sy = 0) {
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
  };
}

const kImages = ["img/title_bg.png", "img/howto.png", "img/fire_BG.png", "img/text/score_number.png"];

// The catchers of either mode: standing (two frames side by side) and, while a miss is shown, in
// action (one frame). Their cell on the stage is 150 pixels square at x = 75 + 150 * position,
// y = 304; the box, from x = 460, is drawn over part of the right-hand cell.
const kCatchers = [["img/brisca_normal.png", 2], ["img/ilvane_normal.png", 2],
                   ["img/brisca_action.png", 1], ["img/ilvane_action.png", 1]];
const kCatcherCell = { x: 75, y: 304, size: 150, boxX: 460 };

// Where the catchers stand in the picture last handed to __pixels.shot: the position (0, 1 or 2)
// whose cell best shows a catcher image in one of its frames, in the part of the cell the box
// leaves visible, and the fraction of that image's pixels that match there.
async function catchers(page) {
  if (!(await page.evaluate(() => window.__catchersLoaded === true))) {
    for (const [file] of kCatchers) {
      const data = fs.readFileSync(path.join(root, "res", file)).toString("base64");
      await page.evaluate((f, b) => window.__pixels.load(f, b), file, data);
    }
    await page.evaluate(() => { window.__catchersLoaded = true; });
  }
  return page.evaluate(async (list, cell) => {
    let best = { at: -1, m: 0 };
    for (let at = 0; at < 3; ++at) {
      const x = cell.x + cell.size * at;
      const w = Math.min(cell.size, cell.boxX - x);
      for (const [file, frames] of list) {
        for (let frame = 0; frame < frames; ++frame) {
          const m = await window.__pixels.match(file, x, cell.y, w, cell.size, cell.size * frame, 0);
          if (m > best.m) best = { at, m };
        }
      }
    }
    return best;
  }, kCatchers, kCatcherCell);
}

async function picture(page) {
  const base64 = await page.screenshot({ clip: { x: 0, y: 0, width: kWidth, height: kHeight },
                                         encoding: "base64" });
  if (!(await page.evaluate(() => window.__pixels !== undefined))) {
    await page.evaluate(installPixelHelpers);
    for (const file of kImages) {
      const data = fs.readFileSync(path.join(root, "res", file)).toString("base64");
      await page.evaluate((f, b) => window.__pixels.load(f, b), file, data);
    }
  }
  await page.evaluate((b) => window.__pixels.shot(b), base64);
}

// Fraction of the whole picture that shows the given full-screen image.
async function screenMatch(page, file) {
  await picture(page);
  return page.evaluate((f, w, h) => window.__pixels.match(f, 0, 0, w, h), file, kWidth, kHeight);
}

async function waitForScreen(page, file, fraction, timeoutMs) {
  const result = await waitFor(file, timeoutMs, async () => {
    const m = await screenMatch(page, file);
    return { ok: m >= fraction, m };
  });
  return result;
}

// The digits of the best score on the title, right-aligned at x = 345 (60-pixel cells).
async function titleShowsBest(page, best) {
  await picture(page);
  let worst = 1;
  for (let b = best, x = 345; b > 0; b = Math.floor(b / 10), x -= 40) {
    const m = await page.evaluate((d, cx) => window.__pixels.match(
      "img/text/score_number.png", cx, 375, 60, 60, 60 * d, 0), b % 10, x);
    worst = Math.min(worst, m);
  }
  return worst;
}

async function expectBest(page, what) {
  const shown = await waitFor("best score", 20000, async () => {
    const m = await titleShowsBest(page, kBest);
    return { ok: m >= 0.9, m };
  });
  check(shown.ok, what, `digits match ${(shown.m * 100).toFixed(1)}%`);
}

// Removes hisc.sav from the browser's storage (the game's copy in memory stays).
async function forgetStoredBest(page) {
  await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: 30000 });
  await page.evaluate(async () => {
    await Module.kessariaStorage.idle();
    Module.FS.unlink("/kessaria-saves/hisc.sav");
    await new Promise((resolve) => Module.FS.syncfs(false, resolve));
  });
}

async function press(page, key) {
  await page.keyboard.down(key);
  await sleep(150);
  await page.keyboard.up(key);
}

async function audio(page) {
  return page.evaluate(() => ({
    context: Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : "none",
    music: Module._kessaria_music_playing(),
    audible: Module._kessaria_audible_frames(),
  }));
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

async function open(browser, url) {
  const page = await browser.newPage();
  page.on("pageerror", (e) => console.log(`page error: ${e.message}`));
  // The game's message boxes are the browser's alerts: noted and dismissed.
  page.on("dialog", async (d) => {
    dialogs.push(d.message());
    await d.dismiss();
  });
  page.on("console", (m) => {
    if (m.type() === "error" || m.type() === "warn") console.log(`page ${m.type()}: ${m.text()}`);
  });
  await page.setViewport({ width: kWidth, height: kHeight, deviceScaleFactor: 1 });
  await page.evaluateOnNewDocument(countPresents);
  await page.goto(url, { waitUntil: "load" });
  await page.bringToFront();
  return page;
}

async function firstFrameMs(page) {
  const r = await waitFor("first frame", 30000, async () => {
    const t = await page.evaluate(() => window.__presents[0]);
    return { ok: t !== undefined, t };
  });
  return r.t;
}

function launch(profile) {
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           "--enable-unsafe-swiftshader", "--force-color-profile=srgb",
           `--user-data-dir=${profile}`],
  });
}

async function main() {
  const { server, url } = await serve(folder);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "kessaria-web-test-"));
  const browser = await launch(profile);
  try {
    // First visit: a fresh profile, so the title shows its first-play picture.
    let page = await open(browser, url);
    figures.firstFrameMs = await firstFrameMs(page);
    check(figures.firstFrameMs !== undefined, "first title frame presented");
    // A figure, not a check: the time depends on how busy the machine is.
    if (figures.firstFrameMs !== undefined) {
      console.log(`figure first title frame ${Math.round(figures.firstFrameMs)} ms after navigation ` +
                  `(goal ${kFirstFrameGoalMs} ms, load average ${os.loadavg()[0].toFixed(1)})`);
    }
    const title = await waitForScreen(page, "img/title_bg.png", 0.5, 20000);
    check(title.ok, "title's pixels", `title_bg matches ${(title.m * 100).toFixed(1)}%`);
    figures.titleFps = await framesPerSecond(page, 3);
    const quiet = await audio(page);
    check(quiet.audible <= 0, "no sound before the first key", JSON.stringify(quiet));

    // Keys the browser would act on (Escape is checked where the game is left with it).
    for (const code of ["ArrowDown", "Space", "F12", "Tab"]) {
      await page.keyboard.press(code === "Space" ? " " : code);
      const prevented = await page.evaluate((c) => window.__keptDefault[c], code);
      check(prevented === true, `page keeps ${code} from the browser`);
    }

    // Z on the title (first play: the how-to page), then Enter: the stage.
    await press(page, "KeyZ");
    const howto = await waitForScreen(page, "img/howto.png", 0.8, 15000);
    check(howto.ok, "how-to page after Z", `${(howto.m * 100).toFixed(1)}%`);
    // The fade back in (40 frames): the menu takes keys again once the title is back.
    await waitForScreen(page, "img/title_bg.png", 0.5, 15000);
    await press(page, "Enter");
    const stage = await waitForScreen(page, "img/fire_BG.png", 0.6, 20000);
    check(stage.ok, "stage's pixels after Enter", `fire_BG matches ${(stage.m * 100).toFixed(1)}%`);

    const sound = await waitFor("sound", 10000, async () => {
      const a = await audio(page);
      return { ok: a.context === "running" && a.music === 1 && a.audible > 0, a };
    });
    check(sound.ok, "sound started after the key", JSON.stringify(sound.a));
    figures.stageFps = await framesPerSecond(page, 5);
    const rhythm = Math.min(60, figures.stageFps.browser);
    check(figures.stageFps.game >= 0.95 * rhythm && figures.stageFps.game <= 63,
          "the stage keeps the browser's frame rhythm, at most 60 per second",
          `game ${figures.stageFps.game.toFixed(1)}, browser ${figures.stageFps.browser.toFixed(1)}`);

    // A damaged hisc.sav in the browser's storage: the game says so once and removes it, from
    // the browser's storage too.
    await page.evaluate(async () => {
      Module.FS.writeFile("/hisc.sav", new Uint8Array([1, 2, 3]));
      Module.kessariaStorage.keep("/hisc.sav");
      await Module.kessariaStorage.idle();
    });
    await page.close();
    dialogs.length = 0;
    page = await open(browser, url);
    const removed = await waitFor("damaged file removed", 20000, async () => {
      const stored = await page.evaluate(async () => {
        if (!window.Module || !Module.calledRun) return "not started";
        await Module.kessariaStorage.idle();
        return Module.FS.analyzePath("/kessaria-saves/hisc.sav").exists ? "kept" : "removed";
      });
      return { ok: dialogs.length > 0 && stored === "removed", stored };
    });
    check(removed.ok, "a damaged hisc.sav is reported and removed from the browser's storage",
          `${dialogs.length} message(s), stored copy ${removed.stored}`);

    // A best score in the browser's storage, as a saved game leaves it: the saves of one frame
    // are written to the browser's storage together, once.
    const writes = await page.evaluate(async (best) => {
      const syncfs = Module.FS.syncfs;
      const counted = { read: 0, write: 0 };
      Module.FS.syncfs = (populate, done) => {
        ++counted[populate ? "read" : "write"];
        return syncfs(populate, done);
      };
      const bytes = new Uint8Array([0x74, 0x6f, 0x76, 0x72, 0x65, 0x6b, 0, best & 255, (best >> 8) & 255,
                                    (best >> 16) & 255, (best >>> 24) & 255, 0, 0, 0, 0]);
      Module.FS.writeFile("/hisc.sav", bytes);
      Module.kessariaStorage.keep("/hisc.sav");
      // A replay is kept in its folder; one that an earlier page kept by its bare name is
      // found at the top of the stored folder.
      Module.FS.mkdirTree("/replays");
      Module.FS.writeFile("/replays/kept-test.krp", new Uint8Array([1, 2, 3]));
      Module.kessariaStorage.keep("/replays/kept-test.krp");
      await Module.kessariaStorage.idle();
      Module.FS.syncfs = syncfs;
      Module.FS.writeFile("/kessaria-saves/loose-test.krp", new Uint8Array([4, 5]));
      await new Promise((resolve) => Module.FS.syncfs(false, resolve));
      return counted;
    }, kBest);
    check(writes.read === 1 && writes.write === 1,
          "two saves in a row: the storage read once (for the best's merge) and written once",
          JSON.stringify(writes));
    await page.close();

    // Second visit: the title shows that best score.
    page = await open(browser, url);
    await expectBest(page, "best score shown after a reload");
    const replays = await page.evaluate(async () => {
      await Module.kessariaStorage.idle();
      const there = (path) => Module.FS.analyzePath(path).exists;
      const list = (path) => (there(path) ? Module.FS.readdir(path).join(" ") : "none");
      const found = {
        kept: there("/replays/kept-test.krp") && !there("/kept-test.krp"),
        loose: there("/replays/loose-test.krp") && !there("/loose-test.krp") &&
               there("/kessaria-saves/replays/loose-test.krp") &&
               !there("/kessaria-saves/loose-test.krp"),
        listing: `/: ${list("/")}; /replays: ${list("/replays")}; ` +
                 `stored: ${list("/kessaria-saves")}; stored replays: ${list("/kessaria-saves/replays")}`,
      };
      for (const name of ["kept-test.krp", "loose-test.krp"]) {
        if (there("/replays/" + name)) Module.FS.unlink("/replays/" + name);
        Module.kessariaStorage.forget("/replays/" + name);
      }
      await Module.kessariaStorage.idle();
      found.forgotten = !there("/kessaria-saves/replays/kept-test.krp") &&
                        !there("/kessaria-saves/replays/loose-test.krp");
      return found;
    });
    check(replays.kept && replays.loose && replays.forgotten,
          "replays kept in the browser come back in replays/ after a reload, loose ones moved there",
          replays.listing);

    // The stored copy is removed and the game left with Escape: its own save at exit must
    // store the score again.
    await forgetStoredBest(page);
    await press(page, "Escape");
    check(await page.evaluate(() => window.__keptDefault.Escape) === true,
          "page keeps Escape from the browser");
    const saved = await waitFor("save at exit", 20000, async () => {
      const done = await page.evaluate(async () => {
        if (!document.getElementById("status").textContent.includes("Thanks")) return false;
        await Module.kessariaStorage.idle();
        return Module.FS.readdir("/kessaria-saves").sort().join(",");
      });
      return { ok: Boolean(done) && done.includes("hisc.sav") && done.includes("config.ini"), done };
    });
    check(saved.ok, "game's exit saves hisc.sav and config.ini to the browser's storage",
          saved.done);
    await page.close();
    page = await open(browser, url);
    await expectBest(page, "best score from the game's exit save shown after a reload");

    // Two tabs share the storage: while this one sits on the title, another saves a higher best
    // (as the end of its game does); this one's save at its exit must not lower it.
    const other = await open(browser, url);
    await other.waitForFunction(() => window.Module && Module.calledRun, { timeout: 30000 });
    await other.evaluate(async (best) => {
      const bytes = new Uint8Array(15);
      bytes.set([0x74, 0x6f, 0x76, 0x72, 0x65, 0x6b, 0]);
      new DataView(bytes.buffer).setInt32(7, best, true);
      Module.FS.writeFile("/hisc.sav", bytes);
      Module.kessariaStorage.keep("/hisc.sav");
      await Module.kessariaStorage.idle();
    }, kBest + 1000);
    await other.close();
    await page.bringToFront();
    await press(page, "Escape");
    const kept = await waitFor("save at exit with two tabs", 20000, async () => {
      const best = await page.evaluate(async () => {
        if (!document.getElementById("status").textContent.includes("Thanks")) return null;
        await Module.kessariaStorage.idle();
        const bytes = Module.FS.readFile("/kessaria-saves/hisc.sav");
        return new DataView(bytes.buffer, bytes.byteOffset).getInt32(7, true);
      });
      return { ok: best === kBest + 1000, best };
    });
    check(kept.ok, "a higher best saved by another tab outlives this tab's save at exit",
          `stored best ${kept.best}`);
    await page.close();

    await require("./web-test-saves")({ url, launch, open, check, waitFor, waitForScreen,
                                        titleShowsBest, press, sleep });
    await require("./web-test-hidden")({ browser, url, open, check, waitFor, waitForScreen, press,
                                         sleep });
    await require("./web-test-touch.js")({ browser, url, folder, root, check, waitFor, sleep,
                                           installPixelHelpers, catchers });
    await require("./web-test-board")({ browser, folder, open, check, press, waitFor, waitForScreen,
                                        sleep });
    await installTests({ folder, serve, launch, open, check, waitFor, waitForScreen, screenMatch,
                         picture, catchers, press, sleep });
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }

  // What a player downloads: at most 4 MB (decimal) together, the page's every file.
  let total = 0;
  for (const file of kPageFiles) {
    figures[file] = fs.statSync(path.join(folder, file)).size;
    total += figures[file];
    console.log(`figure ${file} ${figures[file]} bytes`);
  }
  check(total <= kMaxPageBytes, `the page's files within ${kMaxPageBytes} bytes`,
        `${total} bytes`);
  console.log("figures:", JSON.stringify({ ...figures, total }));
  if (failures.length) {
    console.log(`${failures.length} check(s) failed`);
    process.exit(1);
  }
  console.log("all checks passed");
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
