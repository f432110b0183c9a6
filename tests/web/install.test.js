// The page as an installed app, on a copy of the page's folder served as a static site: the
// manifest and its icons, the service worker, a new build taking over, a pad that plays (plugged
// in before the page loads and after) and a reload with the network cut.
"use strict";
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { after, before, describe, test } = require("node:test");
const { launch, pageFolder, root, sleep, waitFor } = require("./support/phone");
const { openDesktop, press, closeTabs } = require("./support/desktop");
const { picture, catchers, screenMatch, waitForScreen, percent } = require("./support/pixels");
const { serveFolder } = require("./support/serve");

// The files the service worker keeps: the page's own but itself.
const kCached = ["index.html", "kessaria-192.png", "kessaria-512.png", "kessaria-later.data", "kessaria-music.data",
                 "kessaria.data", "kessaria.js", "kessaria.wasm", "manifest.json", "touch.js"];
// Standard-mapping buttons of the Gamepad API.
const kPadA = 0;
const kPadB = 1;
const kPadX = 2;
const kPadLeft = 14;
const kPadRight = 15;

// Runs in the page before its scripts: navigator.getGamepads answers with one standard pad,
// visible at once (plugged in before load) or once window.__pad.plug() is called (after).
function fakePad(pluggedAtLoad) {
  const pad = {
    id: "Kessaria test pad (STANDARD GAMEPAD Vendor: 0000 Product: 0000)",
    index: 0,
    connected: true,
    mapping: "standard",
    timestamp: performance.now(),
    axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
  };
  let plugged = pluggedAtLoad;
  Object.defineProperty(Navigator.prototype, "getGamepads", {
    configurable: true,
    value: () => [plugged ? pad : null, null, null, null],
  });
  window.__pad = {
    plug() {
      plugged = true;
      const event = new Event("gamepadconnected");
      event.gamepad = pad;
      window.dispatchEvent(event);
    },
    // Sets a button or an axis; the timestamp moves, as a browser's does, so readers see news.
    button(i, down) {
      pad.buttons[i] = { pressed: down, touched: down, value: down ? 1 : 0 };
      pad.timestamp = performance.now();
    },
    axis(i, value) {
      pad.axes[i] = value;
      pad.timestamp = performance.now();
    },
  };
}

// Runs in the page: its service worker's state, the caches' names (their builds) and the files
// they hold.
async function workerState() {
  const registration = await navigator.serviceWorker.getRegistration();
  const names = await caches.keys();
  const cached = [];
  for (const name of names) {
    for (const request of await (await caches.open(name)).keys()) {
      cached.push(new URL(request.url).pathname.split("/").pop());
    }
  }
  const active = registration && registration.active ? registration.active.state : "none";
  return { ok: active === "activated" && Boolean(navigator.serviceWorker.controller), active,
           caches: names.map((n) => n.split(" ").pop()).join(" "), cached: cached.sort().join(" ") };
}

// Waits for the page's service worker to be active and in control.
const workerActive = (page) => waitFor("service worker", 30000, () => page.evaluate(workerState));

// Waits for count of the page's animation frames: the game reads the pad once a frame, and on a
// busy machine a frame can take longer than a press lasts.
function animationFrames(page, count) {
  return page.evaluate((n) => new Promise((resolve) => {
    const step = () => (--n > 0 ? requestAnimationFrame(step) : resolve());
    requestAnimationFrame(step);
  }), count);
}

// Holds a pad's button down (value true) or its axis at value for a few frames, then lets go.
async function holdPad(page, kind, index, value) {
  await page.evaluate((k, i, v) => window.__pad[k](i, v), kind, index, value);
  await Promise.all([sleep(200), animationFrames(page, 6)]);
  await page.evaluate((k, i) => window.__pad[k](i, k === "button" ? false : 0), kind, index);
  await Promise.all([sleep(100), animationFrames(page, 3)]);
}

// Presses start on the title until the stage shows: a first visit shows the how-to page first,
// which goes back to the title by itself. The answer says what showed after each press.
async function startGame(page, pressStart) {
  const seen = [];
  for (let attempt = 0; attempt < 3; ++attempt) {
    await waitForScreen(page, "img/title_bg.png", 0.5, 20000);
    await pressStart();
    const next = await waitFor("stage or how-to", 15000, async () => {
      const stage = await screenMatch(page, "img/fire_BG.png");
      const howto = await screenMatch(page, "img/howto.png");
      return { ok: stage >= 0.6 || howto >= 0.8, stage, howto };
    });
    if (!next.ok) break;
    if (next.stage >= 0.6) {
      seen.push("stage");
      return { ok: true, detail: seen.join(", then ") };
    }
    seen.push("how-to");
  }
  return { ok: false, detail: seen.join(", then ") || "nothing after the title" };
}

// Where the catchers stand (0, 1 or 2), or -1 when no cell shows them clearly.
async function catcherPosition(page) {
  await picture(page);
  const best = await catchers(page);
  return best.m >= 0.6 ? best : { at: -1, m: best.m };
}

// The catchers start on the left; then each step is an action and the catchers' expected place.
// The stage takes no input while it shows a miss, so an action that moved nothing is tried again,
// up to three times.
async function expectCatchers(page, steps) {
  const first = await waitFor("catchers", 5000, async () => {
    const p = await catcherPosition(page);
    return { ok: p.at === 0, p };
  });
  assert.ok(first.ok, `the catchers start on the left: ${JSON.stringify(first.p)}`);
  for (const [act, at, name] of steps) {
    let moved;
    for (let attempt = 0; attempt < 3 && !(moved && moved.ok); ++attempt) {
      await act();
      moved = await waitFor("catchers moved", 3000, async () => {
        const p = await catcherPosition(page);
        return { ok: p.at === at, p };
      });
    }
    assert.ok(moved.ok, `${name} moves the catchers to ${["the left", "the middle", "the right"][at]}: ${
      JSON.stringify(moved.p)}`);
  }
}

// A copy of the page's folder served on loopback, and a browser on a profile of its own.
async function installedSite() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "kessaria-web-install-"));
  const site = path.join(work, "site");
  fs.cpSync(pageFolder, site, { recursive: true });
  const server = await serveFolder(site);
  const chromium = await launch();
  return {
    site,
    server,
    url: server.url,
    browser: chromium.browser,
    async close() {
      await chromium.close();
      await server.stop();
      fs.rmSync(work, { recursive: true, force: true });
    },
  };
}

describe("the page as an installed app", () => {
  let app;
  before(async () => {
    app = await installedSite();
  });
  after(async () => {
    if (app) await app.close();
  });

  test("the page names its manifest, with the app's fields and its two icons", { timeout: 60000 }, async () => {
    const page = await openDesktop(app.browser, app.url);
    try {
      const session = await page.createCDPSession();
      const manifest = await session.send("Page.getAppManifest");
      await session.detach();
      assert.equal(manifest.url, new URL("manifest.json", app.url).href, "the page names its manifest");
      assert.deepEqual(manifest.errors.map((e) => e.message), [], "Chromium reads it without errors");
      const data = JSON.parse(manifest.data);
      const fields = {
        name: data.name === "Kessaria",
        short_name: Boolean(data.short_name),
        start_url: data.start_url === "./",
        display: data.display === "fullscreen" && Array.isArray(data.display_override) &&
                 data.display_override.join() === "fullscreen,standalone",
        orientation: data.orientation === "landscape",
        colours: /^#[0-9a-f]{6}$/i.test(data.background_color) && /^#[0-9a-f]{6}$/i.test(data.theme_color),
      };
      assert.deepEqual(Object.keys(fields).filter((k) => !fields[k]), [], "the manifest's fields wrong or missing");
      const icons = await page.evaluate(async (list, base) => Promise.all((list || []).map(async (icon) => {
        const response = await fetch(new URL(icon.src, base));
        if (!response.ok || !icon.src || /^\/|:/.test(icon.src)) return { src: icon.src, ok: false };
        const bitmap = await createImageBitmap(await response.blob());
        return { src: icon.src, sizes: icon.sizes, got: `${bitmap.width}x${bitmap.height}`, type: icon.type,
                 bytes: Number(response.headers.get("content-length")) };
      })), data.icons, manifest.url);
      const sizes = icons.filter((i) => i.got === i.sizes && i.type === "image/png").map((i) => i.got).sort();
      assert.equal(sizes.join(), "192x192,512x512",
                   `the icons, by relative URLs, are PNGs of 192 and 512 pixels: ${JSON.stringify(icons)}`);
    } finally {
      await closeTabs(app.browser);
    }
  });

  test("after the first load the service worker controls the page, keeps its files and lets other requests by",
       { timeout: 60000 }, async () => {
    const page = await openDesktop(app.browser, app.url);
    try {
      const worker = await workerActive(page);
      assert.ok(worker.ok, `the service worker is active and controls the page: ${worker.active}, caches ${
        worker.caches}`);
      assert.equal(worker.cached, kCached.join(" "), "the service worker keeps the page's files");
      // A request the page's files do not include passes through and is not stored.
      const passed = await page.evaluate(async () => {
        const response = await fetch("api/v1/ping");
        const stored = await Promise.all((await caches.keys()).map(async (name) =>
          (await (await caches.open(name)).keys()).some((r) => r.url.includes("/api/"))));
        return { status: response.status, stored: stored.some(Boolean) };
      });
      assert.deepEqual(passed, { status: 404, stored: false },
                       "a request outside the page's files goes to the server and is not kept");
    } finally {
      await closeTabs(app.browser);
    }
  });

  test("a pad plugged in before load: A starts the game, B, X and the d-pad's left move the catchers",
       { timeout: 120000 }, async () => {
    const page = await openDesktop(app.browser, app.url, { before: fakePad, beforeArg: true });
    try {
      const button = (i) => () => holdPad(page, "button", i, true);
      const pad = await startGame(page, button(kPadA));
      assert.ok(pad.ok, `A starts the game: ${pad.detail}`);
      await expectCatchers(page, [[button(kPadB), 1, "B"], [button(kPadX), 2, "X"],
                                  [button(kPadLeft), 1, "the d-pad's left"]]);
    } finally {
      await closeTabs(app.browser);
    }
  });

  test("a pad plugged in after load: A starts the game, the d-pad's right and the stick move the catchers",
       { timeout: 120000 }, async () => {
    const page = await openDesktop(app.browser, app.url, { before: fakePad, beforeArg: false });
    try {
      const button = (i) => () => holdPad(page, "button", i, true);
      const stick = (x) => () => holdPad(page, "axis", 0, x);
      await waitForScreen(page, "img/title_bg.png", 0.5, 30000);
      await page.evaluate(() => window.__pad.plug());
      const pad = await startGame(page, button(kPadA));
      assert.ok(pad.ok, `A starts the game: ${pad.detail}`);
      await expectCatchers(page, [[button(kPadRight), 1, "the d-pad's right"], [stick(1), 2, "the stick to the right"],
                                  [stick(-1), 1, "the stick to the left"]]);
    } finally {
      await closeTabs(app.browser);
    }
  });
});

// A new build on the server (index.html changed, its worker written again): the next visit finds
// it, the new worker takes over, serves the new file and leaves one cache.
test("a new build's worker replaces the old build's files and cache", { timeout: 180000 }, async () => {
  const app = await installedSite();
  try {
    let page = await openDesktop(app.browser, app.url);
    const worker = await workerActive(page);
    const installed = Date.now();
    assert.ok(worker.ok, `the old build's worker is active: ${worker.active}`);
    await page.close();
    // Chromium was seen to skip a check for a new worker seconds after the last one: the new
    // build comes a while after the first visit, as it would.
    await sleep(Math.max(0, installed + 10000 - Date.now()));
    const index = path.join(app.site, "index.html");
    fs.writeFileSync(index, fs.readFileSync(index, "utf8").replace("</body>", "<!-- next build -->\n</body>"));
    execFileSync("python3", [path.join(root, "tools", "web", "page-worker.py"),
                             path.join(root, "src", "platform", "page", "sw.js.in"), app.site, ...kCached]);
    page = await openDesktop(app.browser, app.url);
    // Only the caches are polled: a request through the worker would keep it busy, and the
    // browser checks for a new worker once the old one is idle. The page asks for a check as it
    // starts; on a busy machine Chromium may still skip it as too soon after the last, and then
    // the test asks again. Twice a second: reading every cache keeps the storage busy, and the
    // new worker needs it to drop the old cache.
    const replaced = async () => {
      const state = await page.evaluate(workerState);
      return { ok: state.ok && state.caches.split(" ").length === 1 && state.caches !== worker.caches,
               caches: state.caches };
    };
    let next = await waitFor("next build", 15000, replaced, 500);
    next.by = "the page's own check";
    for (let attempt = 0; attempt < 3 && !next.ok; ++attempt) {
      await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()).catch(() => {}));
      next = await waitFor("next build", 20000, replaced, 500);
      next.by = `a check the test asked for (${attempt + 1})`;
    }
    const served = await page.evaluate(async () => (await (await fetch("index.html")).text()).includes("next build"));
    assert.ok(next.ok && served, `caches ${next.caches}, new index.html served: ${served}, found by ${next.by}`);
  } finally {
    await app.close();
  }
});

// Only the service worker can answer: the browser is offline, its HTTP cache is off and the
// server has stopped.
test("with the network cut, the installed page shows the title and starts a game", { timeout: 120000 }, async () => {
  const app = await installedSite();
  try {
    const first = await openDesktop(app.browser, app.url);
    const worker = await workerActive(first);
    assert.ok(worker.ok, `the service worker is active: ${worker.active}`);
    await first.close();
    const page = await app.browser.newPage();
    await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 1 });
    const session = await page.createCDPSession();
    await session.send("Network.enable");
    await session.send("Network.setCacheDisabled", { cacheDisabled: true });
    await session.send("Network.emulateNetworkConditions", {
      offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await app.server.stop();
    await page.goto(app.url, { waitUntil: "load" });
    await page.bringToFront();
    const title = await waitForScreen(page, "img/title_bg.png", 0.5, 30000);
    assert.ok(title.ok, `the title shows (title_bg matches ${percent(title.m)})`);
    const started = await startGame(page, () => press(page, "Enter"));
    assert.ok(started.ok, `the game starts: ${started.detail}`);
  } finally {
    await app.close();
  }
});
