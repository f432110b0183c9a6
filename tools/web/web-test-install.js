// The page as an installed app, in a browser and a profile of its own, on a copy of the page's
// folder: the folder holds the page's files alone, the manifest and its icons, the service worker,
// a new build taking over, a pad that plays (plugged in before the page loads and after) and a
// reload with the network cut. Called by web-test.js with its helpers.
"use strict";
const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const root = path.resolve(__dirname, "..", "..");
const kFolderFiles = ["index.html", "kessaria-192.png", "kessaria-512.png", "kessaria-later.data",
                      "kessaria-music.data", "kessaria.data", "kessaria.js", "kessaria.wasm", "manifest.json", "sw.js", "touch.js"];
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

module.exports = async function installTests(t) {
  const { check, waitFor, waitForScreen, picture, sleep } = t;

  // Besides the files, the compressed twins of some of them (FILE.br, FILE.gz).
  const isTwin = (f) => /\.(br|gz)$/.test(f) && kFolderFiles.includes(f.replace(/\.(br|gz)$/, ""));
  const present = fs.readdirSync(t.folder).filter((f) => !isTwin(f)).sort();
  check(JSON.stringify(present) === JSON.stringify(kFolderFiles),
        "the page's folder holds the page's files and nothing else", present.join(" "));

  const work = fs.mkdtempSync(path.join(os.tmpdir(), "kessaria-web-install-"));
  const site = path.join(work, "site");
  fs.cpSync(t.folder, site, { recursive: true });
  const { server, url } = await t.serve(site);
  const browser = await t.launch(path.join(work, "profile"));
  try {
    let page = await t.open(browser, url);
    await manifest(t, page, url);

    const worker = await waitFor("service worker", 30000, () => page.evaluate(workerState));
    const installed = Date.now();
    check(worker.ok, "the service worker is active and controls the page after the first load",
          `${worker.active}, caches ${worker.caches}`);
    const wanted = kFolderFiles.filter((f) => f !== "sw.js").join(" ");
    check(worker.cached === wanted, "the service worker keeps the page's files", worker.cached);
    // A request the page's files do not include passes through and is not stored.
    const passed = await page.evaluate(async () => {
      const response = await fetch("api/v1/ping");
      const stored = await Promise.all((await caches.keys()).map(async (name) =>
        (await (await caches.open(name)).keys()).some((r) => r.url.includes("/api/"))));
      return { status: response.status, stored: stored.some(Boolean) };
    });
    check(passed.status === 404 && !passed.stored,
          "a request outside the page's files goes to the server and is not kept",
          JSON.stringify(passed));
    await page.close();

    // A new build on the server (index.html changed, its worker written again): the next visit
    // finds it, the new worker takes over, serves the new file and leaves one cache. Chromium
    // was seen to skip a check for a new worker seconds after the last one: the new build comes
    // a while after the first visit, as it would.
    await sleep(Math.max(0, installed + 10000 - Date.now()));
    const index = path.join(site, "index.html");
    fs.writeFileSync(index, fs.readFileSync(index, "utf8").replace("</body>", "<!-- next build -->\n</body>"));
    execFileSync("python3", [path.join(root, "tools", "web", "page-worker.py"),
                             path.join(root, "src", "platform", "page", "sw.js.in"), site,
                             ...kFolderFiles.filter((f) => f !== "sw.js")]);
    page = await t.open(browser, url);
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
      await page.evaluate(() => navigator.serviceWorker.getRegistration()
                                    .then((r) => r.update()).catch(() => {}));
      next = await waitFor("next build", 20000, replaced, 500);
      next.by = `a check the test asked for (${attempt + 1})`;
    }
    next.served = await page.evaluate(async () => (await (await fetch("index.html")).text())
                                                      .includes("next build"));
    next.ok = next.ok && next.served;
    check(next.ok, "a new build's worker replaces the old build's files and cache",
          `caches ${next.caches}, new index.html served: ${next.served}, found by ${next.by}`);
    await page.close();

    // A pad plugged in before the page loads: A on the title starts the game, B and X move the
    // catchers to the middle and the right, the d-pad's left back to the middle.
    page = await openWithPad(browser, url, true);
    const button = (i) => () => holdPad(page, sleep, "button", i, true);
    const stick = (x) => () => holdPad(page, sleep, "axis", 0, x);
    let pad = await startGame(t, page, button(kPadA));
    check(pad.ok, "pad plugged in before load: A starts the game", pad.detail);
    await expectCatchers(t, page, "pad plugged in before load",
                         [[button(kPadB), 1, "B"], [button(kPadX), 2, "X"],
                          [button(kPadLeft), 1, "the d-pad's left"]]);
    await page.close();

    // A pad plugged in once the page runs: the d-pad's right and the stick.
    page = await openWithPad(browser, url, false);
    await waitForScreen(page, "img/title_bg.png", 0.5, 30000);
    await page.evaluate(() => window.__pad.plug());
    pad = await startGame(t, page, button(kPadA));
    check(pad.ok, "pad plugged in after load: A starts the game", pad.detail);
    await expectCatchers(t, page, "pad plugged in after load",
                         [[button(kPadRight), 1, "the d-pad's right"], [stick(1), 2, "the stick to the right"],
                          [stick(-1), 1, "the stick to the left"]]);
    await page.close();

    // Only the service worker can answer now: the browser is offline, its HTTP cache is off and
    // the server has stopped.
    page = await browser.newPage();
    await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 1 });
    const session = await page.createCDPSession();
    await session.send("Network.enable");
    await session.send("Network.setCacheDisabled", { cacheDisabled: true });
    await session.send("Network.emulateNetworkConditions", {
      offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    server.kill();
    await page.goto(url, { waitUntil: "load" });
    await page.bringToFront();
    const title = await waitForScreen(page, "img/title_bg.png", 0.5, 30000);
    check(title.ok, "offline: the title shows", `title_bg matches ${(title.m * 100).toFixed(1)}%`);
    const started = await startGame(t, page, () => t.press(page, "Enter"));
    check(started.ok, "offline: the game starts", started.detail);
    await page.close();
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(work, { recursive: true, force: true });
  }
};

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

async function openWithPad(browser, url, pluggedAtLoad) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(fakePad, pluggedAtLoad);
  await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 1 });
  await page.goto(url, { waitUntil: "load" });
  await page.bringToFront();
  return page;
}

// Holds a pad's button down (value true) or its axis at value for a few frames, then lets go.
async function holdPad(page, sleep, kind, index, value) {
  await page.evaluate((k, i, v) => window.__pad[k](i, v), kind, index, value);
  await Promise.all([sleep(200), animationFrames(page, 6)]);
  await page.evaluate((k, i) => window.__pad[k](i, k === "button" ? false : 0), kind, index);
  await Promise.all([sleep(100), animationFrames(page, 3)]);
}

// Waits for count of the page's animation frames: the game reads the pad once a frame, and on a
// busy machine a frame can take longer than a press lasts.
function animationFrames(page, count) {
  return page.evaluate((n) => new Promise((resolve) => {
    const step = () => (--n > 0 ? requestAnimationFrame(step) : resolve());
    requestAnimationFrame(step);
  }), count);
}

// Presses start on the title until the stage shows: a first visit shows the how-to page first,
// which goes back to the title by itself.
async function startGame(t, page, pressStart) {
  const seen = [];
  for (let attempt = 0; attempt < 3; ++attempt) {
    await t.waitForScreen(page, "img/title_bg.png", 0.5, 20000);
    await pressStart();
    const next = await t.waitFor("stage or how-to", 15000, async () => {
      const stage = await t.screenMatch(page, "img/fire_BG.png");
      const howto = await t.screenMatch(page, "img/howto.png");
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
async function catcherPosition(t, page) {
  await t.picture(page);
  const best = await t.catchers(page);
  return best.m >= 0.6 ? best : { at: -1, m: best.m };
}

// Each step: an action, then the catchers' expected place. The stage takes no input while it
// shows a miss, so an action that moved nothing is tried again, up to three times.
async function expectCatchers(t, page, what, steps) {
  const before = await t.waitFor("catchers", 5000, async () => {
    const p = await catcherPosition(t, page);
    return { ok: p.at === 0, p };
  });
  t.check(before.ok, `${what}: the catchers start on the left`, JSON.stringify(before.p));
  for (const [act, at, name] of steps) {
    let moved;
    for (let attempt = 0; attempt < 3 && !(moved && moved.ok); ++attempt) {
      await act();
      moved = await t.waitFor("catchers moved", 3000, async () => {
        const p = await catcherPosition(t, page);
        return { ok: p.at === at, p };
      });
    }
    t.check(moved.ok, `${what}: ${name} moves the catchers to ${["the left", "the middle", "the right"][at]}`,
          JSON.stringify(moved.p));
  }
}

// The manifest as Chromium reads it, its fields, and its icons fetched and decoded.
async function manifest(t, page, url) {
  const session = await page.createCDPSession();
  const app = await session.send("Page.getAppManifest");
  await session.detach();
  t.check(app.url === new URL("manifest.json", url).href && app.errors.length === 0,
          "the page names its manifest and Chromium reads it without errors",
          app.errors.map((e) => e.message).join("; ") || app.url);
  let data = {};
  try {
    data = JSON.parse(app.data);
  } catch (e) {
    t.check(false, "the manifest is JSON", e.message);
  }
  const fields = {
    name: data.name === "Kessaria",
    short_name: Boolean(data.short_name),
    start_url: data.start_url === "./",
    display: data.display === "fullscreen" && Array.isArray(data.display_override) &&
             data.display_override.join() === "fullscreen,standalone",
    orientation: data.orientation === "landscape",
    colours: /^#[0-9a-f]{6}$/i.test(data.background_color) && /^#[0-9a-f]{6}$/i.test(data.theme_color),
  };
  const missing = Object.keys(fields).filter((k) => !fields[k]);
  t.check(missing.length === 0, "the manifest has the app's fields", missing.join(", ") || "all");
  const icons = await page.evaluate(async (list, base) => Promise.all((list || []).map(async (icon) => {
    const response = await fetch(new URL(icon.src, base));
    if (!response.ok || !icon.src || /^\/|:/.test(icon.src)) return { src: icon.src, ok: false };
    const bitmap = await createImageBitmap(await response.blob());
    return { src: icon.src, sizes: icon.sizes, got: `${bitmap.width}x${bitmap.height}`, type: icon.type,
             bytes: Number(response.headers.get("content-length")) };
  })), data.icons, app.url);
  const sizes = icons.filter((i) => i.got === i.sizes && i.type === "image/png").map((i) => i.got).sort();
  t.check(sizes.join() === "192x192,512x512",
          "the manifest's icons, by relative URLs, are PNGs of 192 and 512 pixels", JSON.stringify(icons));
}
