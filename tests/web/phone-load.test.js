// A new visitor on a phone on DevTools' "Fast 3G" network, the page served by kessaria-board: the
// title's first frame within 6 s and 2,000,000 bytes on the wire, a progress line with bytes
// while it loads, a tap on that first frame taken, and then a game that plays with the files
// fetched after the title (the stage's pictures and sounds, then the music) in; a game that
// plays before the music has come, which starts once it does; a pack cut short.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { pageFolder, launch, startBoard, openPhone, waitFor, tap, tapElement, rectOf } = require("./support/phone.js");
const { openThrottled } = require("./support/loading.js");
const screen = require("./support/screen.js");

const kTitleFrameGoalMs = 6000;
const kMaxWireBytes = 2000000;
// The start sound of a tap the title takes, after its fade-in (40 frames of at least 16 ms).
const kTapTakenMs = 4000;
// The rest of the game's files on Fast 3G (about 1.5 MB at 180,000 B/s), then the stage.
const kGameMs = 30000;

function state(page) {
  return page.evaluate(() => ({
    audible: Module.calledRun ? Module._kessaria_audible_frames() : -1,
    music: Module.calledRun ? Module._kessaria_music_playing() : 0,
    inGame: document.body.classList.contains("kessaria-in-game"),
    later: Module.kessariaLater ? { done: Module.kessariaLater.done, failed: Module.kessariaLater.failed,
                                    music: Module.kessariaLater.music } : null,
    line: document.getElementById("status").textContent,
  }));
}

test("a new visitor on Fast 3G sees the title within 6 s, taps it at once and plays", { timeout: 150000 }, async (t) => {
  const board = await startBoard();
  const chrome = await launch();
  t.after(async () => {
    await chrome.close();
    await board.stop();
  });
  const r = await openThrottled(chrome.browser, board.url, "Fast 3G", { timeoutMs: 30000 });
  const { page } = r;
  assert.ok(r.titleFrameMs !== undefined, `no title frame within 30 s (lines: ${r.lines.join(" | ")})`);
  // The tap comes on the first title frame, before anything else is asked of the page.
  const canvas = await rectOf(page, "#canvas");
  await tap(page, canvas.x + canvas.w / 2, canvas.y + canvas.h / 2);

  assert.ok(r.titleFrameMs <= kTitleFrameGoalMs,
            `first title frame ${Math.round(r.titleFrameMs)} ms after navigation, goal ${kTitleFrameGoalMs} ms`);
  assert.ok(r.wireBytes <= kMaxWireBytes,
            `${r.wireBytes} bytes on the wire by the first title frame: ${JSON.stringify(r.wire.byFile())}`);
  assert.ok(r.lines.some((line) => /\d KB of [\d,]+ KB/.test(line)),
            `a progress line with bytes while loading (lines: ${r.lines.join(" | ")})`);

  // First visit: the tap starts the how-to page with the start sound, which sounds only if the
  // title took the tap.
  const taken = await waitFor("the start sound", kTapTakenMs, async () => {
    const s = await state(page);
    return { ok: s.audible > 0, s };
  });
  assert.ok(taken.ok, `the tap on the first title frame was not taken: ${JSON.stringify(taken.s)}`);

  // A second tap leaves the how-to page for the game, which waits for the stage's files if they
  // are not in yet, not for the music; then it plays, its music too once that is in.
  await tap(page, canvas.x + canvas.w / 2, canvas.y + canvas.h / 2);
  const lines = new Set();
  let silentStage = false;
  const playing = await waitFor("the game with its music", kGameMs, async () => {
    const s = await state(page);
    if (s.line) lines.add(s.line);
    if (s.inGame && s.later && s.later.done && !s.later.music.done) silentStage = true;
    return { ok: s.inGame && s.music === 1 && s.later && s.later.done && s.later.music.done, s };
  });
  assert.ok(playing.ok, `the game did not play: ${JSON.stringify(playing.s)}`);
  assert.deepStrictEqual(page.errors, []);
  const later = [...lines];
  t.diagnostic(`first title frame ${Math.round(r.titleFrameMs)} ms, ${r.wireBytes} bytes on the wire; ` +
               `lines while loading: ${r.lines.length} (${r.lines[1]} ... ${r.lines[r.lines.length - 2]}); ` +
               `while the game waited: ${later.length} (${later[0]} ... ${later[later.length - 1]}); ` +
               `the stage played before the music came: ${silentStage}`);
});

test("a game played before the music's pack is in goes on without it, and its music starts as the pack comes", { timeout: 90000 }, async (t) => {
  const board = await startBoard();
  const chrome = await launch();
  t.after(async () => {
    await chrome.close();
    await board.stop();
  });
  // The music's pack is held back until the test lets it go; the page's own fetches are seen
  // here, not a service worker's.
  const held = [];
  const page = await openPhone(chrome.browser, board.url, {
    async prepare(tab) {
      await tab.setBypassServiceWorker(true);
      await tab.setRequestInterception(true);
      tab.on("request", (request) => {
        if (new URL(request.url()).pathname.endsWith("/kessaria-music.data")) held.push(request);
        else request.continue();
      });
    },
  });
  const asked = await waitFor("the music's pack asked for", 30000, async () => {
    const s = await state(page);
    return { ok: s.later && s.later.done && held.length === 1, s };
  });
  assert.ok(asked.ok, `the stage's files in and the music's asked for: ${JSON.stringify(asked.s)}`);
  const canvas = await rectOf(page, "#canvas");
  await tap(page, canvas.x + canvas.w / 2, canvas.y + canvas.h / 2);
  const howto = await waitFor("the start sound", kTapTakenMs, async () => {
    const s = await state(page);
    return { ok: s.audible > 0, s };
  });
  assert.ok(howto.ok, JSON.stringify(howto.s));
  await tap(page, canvas.x + canvas.w / 2, canvas.y + canvas.h / 2);

  // The stage is drawn and takes the player's taps, without music.
  const stage = await waitFor("the stage", 15000, async () => {
    const s = await state(page);
    return { ok: s.inGame && (await screen.pictureMatch(page, "img/fire_BG.png")) >= 0.5, s };
  }, 200);
  assert.ok(stage.ok, `the stage without its music: ${JSON.stringify(stage.s)}`);
  let moved = { ok: false };
  for (let attempt = 0; attempt < 8 && !moved.ok; ++attempt) {
    await tapElement(page, "#kt-right");
    moved = await waitFor("the catchers on the right", 1500, async () => {
      const c = await screen.catchersAt(page);
      return { ok: c.at === 2, c };
    }, 100);
  }
  assert.ok(moved.ok, `the stage plays while the music is held back: ${JSON.stringify(moved)}`);
  const silent = await state(page);
  assert.strictEqual(silent.music, 0, JSON.stringify(silent));
  assert.strictEqual(silent.later.music.done, false);
  assert.strictEqual(silent.line, "", "nothing on the status line while the music is on its way");

  // The pack comes: the music starts in the game that goes on.
  for (const request of held) request.continue();
  const heard = await waitFor("the music", 10000, async () => {
    const s = await state(page);
    return { ok: s.music === 1 && s.later.music.done && s.inGame, s };
  });
  assert.ok(heard.ok, `the music once its pack came: ${JSON.stringify(heard.s)}`);
  assert.deepStrictEqual(page.errors, []);
});

test("a pack of later files that is cut short is given up with a line, and the game goes on without it", { timeout: 90000 }, async (t) => {
  const site = fs.mkdtempSync(path.join(os.tmpdir(), "kessaria-load-"));
  fs.cpSync(pageFolder, site, { recursive: true });
  const pack = path.join(site, "kessaria-later.data");
  fs.truncateSync(pack, Math.floor(fs.statSync(pack).size / 2));
  for (const twin of [".br", ".gz"]) fs.rmSync(pack + twin, { force: true });
  const board = await startBoard({ site });
  const chrome = await launch();
  t.after(async () => {
    await chrome.close();
    await board.stop();
    fs.rmSync(site, { recursive: true, force: true });
  });
  const page = await openPhone(chrome.browser, board.url);
  const given = await waitFor("the pack given up", 30000, async () => {
    const s = await state(page);
    return { ok: s.later && s.later.failed, s };
  });
  assert.ok(given.ok, JSON.stringify(given.s));
  assert.match(given.s.line, /did not load: reload the page/);
  // The title, whose files came with the program, still takes a tap.
  const canvas = await rectOf(page, "#canvas");
  await tap(page, canvas.x + canvas.w / 2, canvas.y + canvas.h / 2);
  const taken = await waitFor("the start sound", kTapTakenMs, async () => {
    const s = await state(page);
    return { ok: s.audible > 0, s };
  });
  assert.ok(taken.ok, JSON.stringify(taken.s));
  // The game opens without the pictures and sounds that did not come, as with files missing.
  await tap(page, canvas.x + canvas.w / 2, canvas.y + canvas.h / 2);
  const inGame = await waitFor("the game", 10000, async () => {
    const s = await state(page);
    return { ok: s.inGame, s };
  });
  assert.ok(inGame.ok, JSON.stringify(inGame.s));
  assert.match(inGame.s.line, /did not load/);
  assert.deepStrictEqual(page.errors, []);
});
