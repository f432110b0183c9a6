// What the page keeps in the browser's storage across visits: a damaged hisc.sav reported and
// removed, the saves of one frame written together, a best score and replays back after a reload,
// the game's save at its exit, and a higher best from another tab kept.
"use strict";
const assert = require("node:assert/strict");
const { after, before, describe, test } = require("node:test");
const { launch, pageFolder, waitFor } = require("./support/phone");
const { openDesktop, started, press } = require("./support/desktop");
const { titleShowsBest, percent } = require("./support/pixels");
const { keepBest } = require("./support/saves");
const { serveFolder } = require("./support/serve");

const kBest = 12345;  // the best score written into the browser's storage

// Waits for the title to show best (its digits matching).
async function expectBest(page, best, what) {
  const shown = await waitFor("best score", 20000, async () => {
    const m = await titleShowsBest(page, best);
    return { ok: m >= 0.9, m };
  });
  assert.ok(shown.ok, `${what}: digits match ${percent(shown.m)}`);
}

// Leaves the game with Escape; resolves with what read gives once the page says thanks (the
// game has ended and its saves are stored), within 20 s.
async function leaveWithEscape(page, read) {
  await press(page, "Escape");
  return waitFor("save at exit", 20000, async () => {
    const done = await page.evaluate(async (reader) => {
      if (!document.getElementById("status").textContent.includes("Thanks")) return null;
      await Module.kessariaStorage.idle();
      return reader === "listing" ? Module.FS.readdir("/kessaria-saves").sort().join(",")
        : (({ buffer, byteOffset }) => new DataView(buffer, byteOffset).getInt32(7, true))(
          Module.FS.readFile("/kessaria-saves/hisc.sav"));
    }, read);
    return { ok: done !== null, done };
  });
}

describe("the browser's storage", () => {
  let server;
  let chromium;
  before(async () => {
    server = await serveFolder(pageFolder);
  });
  after(async () => {
    if (server) await server.stop();
  });

  // A tab on a fresh profile (storage leaks from tab to tab), its game started.
  async function freshPage(t) {
    chromium = await launch();
    t.after(() => chromium.close());
    const page = await openDesktop(chromium.browser, server.url);
    await started(page);
    return page;
  }

  // The page again, in a new tab of the same browser, its game started.
  async function reopen(page) {
    await page.close();
    const again = await openDesktop(chromium.browser, server.url);
    await started(again);
    return again;
  }

  test("a damaged hisc.sav is reported once and removed from the browser's storage", { timeout: 90000 },
       async (t) => {
    let page = await freshPage(t);
    await page.evaluate(async () => {
      Module.FS.writeFile("/hisc.sav", new Uint8Array([1, 2, 3]));
      Module.kessariaStorage.keep("/hisc.sav");
      await Module.kessariaStorage.idle();
    });
    page = await reopen(page);
    const removed = await waitFor("damaged file removed", 20000, async () => {
      const stored = await page.evaluate(async () => {
        await Module.kessariaStorage.idle();
        return Module.FS.analyzePath("/kessaria-saves/hisc.sav").exists ? "kept" : "removed";
      });
      return { ok: page.dialogs.length > 0 && stored === "removed", stored };
    });
    assert.ok(removed.ok, `${page.dialogs.length} message(s), stored copy ${removed.stored}`);
    assert.equal(page.dialogs.length, 1, `one message: ${page.dialogs.join(" | ")}`);
  });

  test("the saves of one frame are read once and written once; after a reload the best shows and the " +
       "replays are in replays/, loose ones moved there", { timeout: 90000 }, async (t) => {
    let page = await freshPage(t);
    // A best score, as a saved game leaves it, and a replay kept in its folder; one that an
    // earlier page kept by its bare name is found at the top of the stored folder.
    const writes = await page.evaluate(async (best) => {
      const syncfs = Module.FS.syncfs;
      const counted = { read: 0, write: 0 };
      Module.FS.syncfs = (populate, done) => {
        ++counted[populate ? "read" : "write"];
        return syncfs(populate, done);
      };
      const bytes = new Uint8Array(15);
      bytes.set([0x74, 0x6f, 0x76, 0x72, 0x65, 0x6b, 0]);
      new DataView(bytes.buffer).setInt32(7, best, true);
      Module.FS.writeFile("/hisc.sav", bytes);
      Module.kessariaStorage.keep("/hisc.sav");
      Module.FS.mkdirTree("/replays");
      Module.FS.writeFile("/replays/kept-test.krp", new Uint8Array([1, 2, 3]));
      Module.kessariaStorage.keep("/replays/kept-test.krp");
      await Module.kessariaStorage.idle();
      Module.FS.syncfs = syncfs;
      Module.FS.writeFile("/kessaria-saves/loose-test.krp", new Uint8Array([4, 5]));
      await new Promise((resolve) => Module.FS.syncfs(false, resolve));
      return counted;
    }, kBest);
    assert.deepEqual(writes, { read: 1, write: 1 },
                     "two saves in a row: the storage read once (for the best's merge) and written once");

    page = await reopen(page);
    await expectBest(page, kBest, "best score shown after a reload");
    const replays = await page.evaluate(async () => {
      await Module.kessariaStorage.idle();
      const there = (p) => Module.FS.analyzePath(p).exists;
      const list = (p) => (there(p) ? Module.FS.readdir(p).join(" ") : "none");
      const found = {
        kept: there("/replays/kept-test.krp") && !there("/kept-test.krp"),
        loose: there("/replays/loose-test.krp") && !there("/loose-test.krp") &&
               there("/kessaria-saves/replays/loose-test.krp") && !there("/kessaria-saves/loose-test.krp"),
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
    assert.ok(replays.kept && replays.loose && replays.forgotten,
              `replays kept in the browser come back in replays/, loose ones moved there, and are forgotten: ${
                JSON.stringify(replays)}`);
  });

  test("the game's exit stores hisc.sav and config.ini again, and its best shows after a reload",
       { timeout: 90000 }, async (t) => {
    let page = await freshPage(t);
    await page.evaluate(keepBest, kBest);
    page = await reopen(page);
    await expectBest(page, kBest, "best score shown after a reload");
    // The stored copy removed; the game holds the best in memory, and its save at exit must store
    // it again.
    await page.evaluate(async () => {
      await Module.kessariaStorage.idle();
      Module.FS.unlink("/kessaria-saves/hisc.sav");
      await new Promise((resolve) => Module.FS.syncfs(false, resolve));
    });
    const saved = await leaveWithEscape(page, "listing");
    assert.equal(await page.evaluate(() => window.__keptDefault.Escape), true, "page keeps Escape from the browser");
    assert.ok(saved.ok && saved.done.includes("hisc.sav") && saved.done.includes("config.ini"),
              `the game's exit saves hisc.sav and config.ini to the browser's storage: ${saved.done}`);
    page = await reopen(page);
    await expectBest(page, kBest, "best score from the game's exit save shown after a reload");
  });

  test("a higher best saved by another tab outlives this tab's save at exit", { timeout: 90000 }, async (t) => {
    let page = await freshPage(t);
    await page.evaluate(keepBest, kBest);
    page = await reopen(page);
    await expectBest(page, kBest, "this tab shows its best");
    // While this tab sits on the title, another saves a higher best (as the end of its game does).
    const other = await openDesktop(chromium.browser, server.url);
    await started(other);
    await other.evaluate(keepBest, kBest + 1000);
    await other.close();
    await page.bringToFront();
    const kept = await leaveWithEscape(page, "best");
    assert.ok(kept.ok, "the game ends and stores its saves");
    assert.equal(kept.done, kBest + 1000, "the stored best");
  });
});
