// What the page's tests share: a fresh Chromium, a kessaria-board serving the page from a
// temporary SQLite file on loopback, and a page opened as a phone (390x844 or 844x390 CSS px at
// device pixel ratio 3, a mobile user agent, touch only) with taps sent as real touch events.
// The page's folder comes from KESSARIA_PAGE (build-web/page), the board's program from
// KESSARIA_BOARD (build/kessaria-board).
"use strict";
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const puppeteer = require("puppeteer-core");

const root = path.resolve(__dirname, "..", "..", "..");
const pageFolder = path.resolve(process.env.KESSARIA_PAGE || path.join(root, "build-web", "page"));
const boardProgram = process.env.KESSARIA_BOARD || path.join(root, "build", "kessaria-board");
const chromium = process.env.CHROMIUM || "/usr/bin/chromium";

const kPortrait = { width: 390, height: 844 };
const kLandscape = { width: 844, height: 390 };
const kPhoneAgent = "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) " +
                    "Chrome/120.0.0.0 Mobile Safari/537.36";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Asks probe every everyMs until its answer has ok set; after timeoutMs, its last answer with ok
// false and timedOut naming what was waited for.
async function waitFor(what, timeoutMs, probe, everyMs = 50) {
  const end = Date.now() + timeoutMs;
  let last = { ok: false };
  while (Date.now() < end) {
    last = await probe();
    if (last.ok) return last;
    await sleep(everyMs);
  }
  return { ...last, ok: false, timedOut: what };
}

// A headless Chromium on a profile of its own (a fresh one unless given); close() ends it and
// removes a profile it made.
async function launch(profile) {
  const own = !profile;
  const dir = profile || fs.mkdtempSync(path.join(os.tmpdir(), "kessaria-page-"));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           "--enable-unsafe-swiftshader", "--force-color-profile=srgb", "--autoplay-policy=user-gesture-required",
           `--user-data-dir=${dir}`],
  });
  return {
    browser,
    profile: dir,
    async close() {
      await browser.close();
      if (own) fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// Starts kessaria-board on a free loopback port serving site (the page's folder by default) from a
// SQLite file in a temporary folder; resolves with { url, board, stop() } once it listens.
function startBoard({ site = pageFolder, args = [], db } = {}) {
  const dir = db ? null : fs.mkdtempSync(path.join(os.tmpdir(), "kessaria-board-"));
  const file = db || path.join(dir, "board.sqlite");
  const board = spawn(boardProgram, ["--db", file, "--port", "0", "--site", site, "--rate-limit", "0", ...args],
                      { stdio: ["ignore", "pipe", "inherit"] });
  const stop = async () => {
    if (board.exitCode === null && board.signalCode === null) {
      const ended = new Promise((resolve) => board.once("exit", resolve));
      board.kill("SIGTERM");
      await ended;
    }
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  };
  return new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => reject(new Error("the board did not start")), 20000);
    board.on("error", (e) => { clearTimeout(timer); reject(e); });
    board.on("exit", (code) => { clearTimeout(timer); reject(new Error(`the board ended (${code})`)); });
    board.stdout.on("data", (data) => {
      out += data;
      const m = /listening on (http:\/\/[0-9.]+:\d+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        board.removeAllListeners("exit");
        resolve({ url: `${m[1]}/`, board, stop });
      }
    });
  });
}

// Opens url in a new tab as a phone in the orientation asked ("portrait" or "landscape"). before,
// when given, runs in the page ahead of its own scripts (with beforeArg); prepare, when given, is
// awaited with the tab just before it navigates (to throttle its network, say). The page's errors
// are gathered in page.errors; its alerts are dismissed and kept in page.dialogs.
async function openPhone(browser, url, { orientation = "portrait", before, beforeArg, prepare,
                                         waitUntil = "load" } = {}) {
  const page = await browser.newPage();
  page.errors = [];
  page.dialogs = [];
  page.on("pageerror", (e) => page.errors.push(e.message));
  page.on("dialog", async (d) => {
    page.dialogs.push(d.message());
    await d.dismiss();
  });
  await page.setUserAgent(kPhoneAgent);
  await setOrientation(page, orientation);
  if (before) await page.evaluateOnNewDocument(before, beforeArg);
  if (prepare) await prepare(page);
  await page.goto(url, { waitUntil });
  await page.bringToFront();
  return page;
}

// Turns the phone: its viewport becomes the portrait or the landscape size at ratio 3.
async function setOrientation(page, orientation) {
  const size = orientation === "landscape" ? kLandscape : kPortrait;
  await page.setViewport({ ...size, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
                           isLandscape: orientation === "landscape" });
}

// The element's box in CSS px, or null when the page has none.
function rectOf(page, selector) {
  return page.evaluate((s) => {
    const e = document.querySelector(s);
    if (!e) return null;
    const r = e.getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height };
  }, selector);
}

// A tap (touch start and end, no mouse or key event) at a page point in CSS px.
async function tap(page, x, y) {
  await page.touchscreen.tap(x, y);
}

// A tap at the middle of the element.
async function tapElement(page, selector) {
  const r = await rectOf(page, selector);
  if (!r) throw new Error(`no ${selector} to tap`);
  await tap(page, r.x + r.w / 2, r.y + r.h / 2);
}

module.exports = { root, pageFolder, boardProgram, kPortrait, kLandscape, sleep, waitFor, launch, startBoard,
                   openPhone, setOrientation, rectOf, tap, tapElement };
