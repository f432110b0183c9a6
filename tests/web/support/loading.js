// What the loading test and the loading figures (tools/web/web-figures.js) share: a phone tab on
// a throttled network (DevTools' presets through CDP), the moment of the title's first frame and
// the bytes on the wire until then.
"use strict";
const { PredefinedNetworkConditions } = require("puppeteer-core");
const { openPhone, sleep } = require("./phone.js");

// DevTools' presets, as puppeteer carries them. "Fast 3G": 1.6 Mbit/s × 0.9 down (180,000 B/s),
// 0.75 Mbit/s × 0.9 up, 150 ms × 3.75 = 562.5 ms latency. "Fast 4G", the 9 Mbit/s network:
// 9 Mbit/s × 0.9 down (1,012,500 B/s), 1.5 Mbit/s × 0.9 up, 60 ms × 2.75 = 165 ms latency.
const kNetworks = {
  "Fast 3G": PredefinedNetworkConditions["Fast 3G"],
  "9 Mbit/s": PredefinedNetworkConditions["Fast 4G"],
};

// Runs in the page ahead of its scripts: notes the time (from navigation) of the first frame
// presented once the game's title has named the window "Kessaria" after its "Now loading..."
// (the title scene does so right after loading its first frame's pictures), and that of the first
// frame presented while a game is on (the body's in-game class, set as the stage starts; no frame
// is presented while it waits for its files). A frame is presented when SDL clears its WebGL
// picture, or puts its software picture. The page's service worker is not registered: it would
// fetch the page's files on a network of its own, which the tab's throttling does not reach, and
// hand the page the files that come after the title from there (on a phone it shares the one
// network).
function noteTitleFrame() {
  if (window.ServiceWorkerContainer) {
    ServiceWorkerContainer.prototype.register = () => Promise.reject(new Error("no worker while measuring"));
  }
  let loading = false;
  let titled = false;
  window.__titleFrameMs = undefined;
  window.__stageFrameMs = undefined;
  const title = Object.getOwnPropertyDescriptor(Document.prototype, "title");
  Object.defineProperty(Document.prototype, "title", {
    configurable: true,
    get() { return title.get.call(this); },
    set(value) {
      const text = String(value);
      if (text.startsWith("Now loading")) loading = true;
      else if (loading && text === "Kessaria") titled = true;
      title.set.call(this, value);
    },
  });
  const note = () => {
    if (titled && window.__titleFrameMs === undefined) window.__titleFrameMs = performance.now();
    if (window.__stageFrameMs === undefined && document.body &&
        document.body.classList.contains("kessaria-in-game")) {
      window.__stageFrameMs = performance.now();
    }
  };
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

// Counts the bytes the tab receives, as they arrive on the (throttled) wire: each response's
// encoded length, headers included once it has finished, else its body so far.
async function countWire(page) {
  const cdp = await page.createCDPSession();
  await cdp.send("Network.enable");
  const urls = new Map();
  const received = new Map();
  const finished = new Map();
  cdp.on("Network.requestWillBeSent", (e) => urls.set(e.requestId, e.request.url));
  cdp.on("Network.dataReceived", (e) => {
    received.set(e.requestId, (received.get(e.requestId) || 0) + e.encodedDataLength);
  });
  cdp.on("Network.loadingFinished", (e) => finished.set(e.requestId, e.encodedDataLength));
  const bytesOf = (id) => (finished.has(id) ? finished.get(id) : received.get(id) || 0);
  return {
    total() {
      let sum = 0;
      for (const id of new Set([...received.keys(), ...finished.keys()])) sum += bytesOf(id);
      return sum;
    },
    // Bytes by file name (the address's last part).
    byFile() {
      const out = {};
      for (const [id, url] of urls) {
        const name = new URL(url).pathname.split("/").pop() || "/";
        out[name] = (out[name] || 0) + bytesOf(id);
      }
      return out;
    },
  };
}

// Opens url as a phone on the network named (a key of kNetworks) and waits, up to timeoutMs, for
// the title's first frame. Resolves with { page, wire, titleFrameMs, wireBytes, lines }:
// titleFrameMs undefined when it did not come in time; wireBytes the bytes received when it was
// seen; lines the page's status lines seen until then, in order.
async function openThrottled(browser, url, network, { orientation = "portrait", timeoutMs = 60000 } = {}) {
  const conditions = kNetworks[network];
  if (!conditions) throw new Error(`no network ${network}`);
  let wire;
  const page = await openPhone(browser, url, {
    orientation,
    before: noteTitleFrame,
    waitUntil: "domcontentloaded",
    async prepare(tab) {
      wire = await countWire(tab);
      await tab.emulateNetworkConditions(conditions);
    },
  });
  const end = Date.now() + timeoutMs;
  let titleFrameMs;
  const lines = [];
  while (Date.now() < end) {
    const seen = await page.evaluate(() => {
      const status = document.getElementById("status");
      return { ms: window.__titleFrameMs, line: status ? status.textContent : "" };
    });
    if (seen.line && lines[lines.length - 1] !== seen.line) lines.push(seen.line);
    titleFrameMs = seen.ms;
    if (titleFrameMs !== undefined) break;
    await sleep(20);
  }
  return { page, wire, titleFrameMs, wireBytes: wire.total(), lines };
}

module.exports = { kNetworks, noteTitleFrame, countWire, openThrottled };
