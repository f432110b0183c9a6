// The page opened as on a desktop: a 640x480 window at ratio 1 (the picture at its own size in the
// top left corner), played by keys, its presented frames counted and the browser's default
// action of each key noted.
"use strict";
const { sleep } = require("./phone");
const { countPresents } = require("./presents");
const { waitForScreen } = require("./pixels");

// Runs in the page before its scripts: whether the page kept the browser's default action of
// each key, by key code, in window.__keptDefault.
function watchKeys() {
  window.__keptDefault = {};
  window.addEventListener("keydown", (e) => { window.__keptDefault[e.code] = e.defaultPrevented; });
}

// Opens url in a new tab of browser. before, when given, runs in the page ahead of its own
// scripts (with beforeArg). The game's message boxes are the browser's alerts: dismissed and kept
// in page.dialogs; the page's errors are kept in page.errors and printed with its console's
// errors and warnings.
async function openDesktop(browser, url, { before, beforeArg } = {}) {
  const page = await browser.newPage();
  page.errors = [];
  page.dialogs = [];
  page.on("pageerror", (e) => {
    page.errors.push(e.message);
    console.log(`page error: ${e.message}`);
  });
  page.on("dialog", async (d) => {
    page.dialogs.push(d.message());
    await d.dismiss();
  });
  page.on("console", (m) => {
    if (m.type() === "error" || m.type() === "warn") console.log(`page ${m.type()}: ${m.text()}`);
  });
  await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 1 });
  await page.evaluateOnNewDocument(countPresents);
  await page.evaluateOnNewDocument(watchKeys);
  if (before) await page.evaluateOnNewDocument(before, beforeArg);
  await page.goto(url, { waitUntil: "load" });
  await page.bringToFront();
  return page;
}

// Resolves once the game's program has started (its Module ready), within 30 s.
async function started(page) {
  await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: 30000 });
}

// A key held for 150 ms.
async function press(page, key) {
  await page.keyboard.down(key);
  await sleep(150);
  await page.keyboard.up(key);
}

// Starts a game by keys from the title: Z, which on a first play shows the how-to page, which
// Enter then leaves for the stage once the title is back. The answer is the stage's last match.
async function startByKeys(page) {
  await waitForScreen(page, "img/title_bg.png", 0.5, 30000);
  await sleep(1500);  // the menu takes keys once the title's fade-in has ended
  await press(page, "KeyZ");
  const stage = await waitForScreen(page, "img/fire_BG.png", 0.6, 5000);
  if (stage.ok) return stage;
  await waitForScreen(page, "img/title_bg.png", 0.5, 15000);
  await press(page, "Enter");
  return waitForScreen(page, "img/fire_BG.png", 0.6, 20000);
}

// Closes every tab of browser (what a test left open).
async function closeTabs(browser) {
  for (const page of await browser.pages()) await page.close();
}

module.exports = { openDesktop, started, press, startByKeys, closeTabs };
