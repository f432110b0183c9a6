// The page's loading figures: the time to the title's first frame and the bytes on the wire until
// then, for a new visitor on a phone (fresh profile, 390x844 at ratio 3) on DevTools' "Fast 3G" and
// 9 Mbit/s ("Fast 4G") presets, the page served by kessaria-board --site; then, for a player who
// taps that first frame and the how-to page at once, the wait from the tap to the stage's first
// frame and to its music. Each page folder given is measured in the same run, side by side, so the
// build before a change can be compared.
//
// Usage: node web-figures.js [--runs N] PAGE [BEFORE]   (KESSARIA_BOARD: the board's program)
"use strict";
const path = require("node:path");
const support = path.resolve(__dirname, "..", "..", "tests", "web", "support");
const { launch, startBoard, waitFor, tap, rectOf } = require(path.join(support, "phone.js"));
const { kNetworks, openThrottled } = require(path.join(support, "loading.js"));

const kTimeoutMs = 90000;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor((sorted.length - 1) / 2)];
}

// Taps the first title frame, then the how-to page once the start sound says the title took the
// tap; resolves with the times (from navigation) of the first tap, the stage's first frame and
// the first moment its music plays, undefined for what did not come within kTimeoutMs.
async function playAtOnce(page) {
  const canvas = await rectOf(page, "#canvas");
  const middle = [canvas.x + canvas.w / 2, canvas.y + canvas.h / 2];
  const tapMs = await page.evaluate(() => performance.now());
  await tap(page, ...middle);
  const taken = await waitFor("the start sound", kTimeoutMs, () => page.evaluate(() => ({
    ok: Module._kessaria_audible_frames() > 0 })), 20);
  if (!taken.ok) return { tapMs };
  await tap(page, ...middle);
  const stage = await waitFor("the stage", kTimeoutMs, () => page.evaluate(() => ({
    ok: window.__stageFrameMs !== undefined, ms: window.__stageFrameMs })), 20);
  const music = await waitFor("the music", kTimeoutMs, () => page.evaluate(() => ({
    ok: Module._kessaria_music_playing() === 1, ms: performance.now() })), 20);
  return { tapMs, stageMs: stage.ok ? stage.ms : undefined, musicMs: music.ok ? music.ms : undefined };
}

// One visit: a fresh browser, the page from a fresh board; its first title frame and wire bytes,
// and the waits from a tap on that frame to the stage and to its music.
async function visit(folder, network) {
  const board = await startBoard({ site: folder });
  const chrome = await launch();
  try {
    const r = await openThrottled(chrome.browser, board.url, network, { timeoutMs: kTimeoutMs });
    if (r.titleFrameMs === undefined) return { ms: undefined };
    const played = await playAtOnce(r.page);
    if (played.stageMs === undefined || played.musicMs === undefined) {
      throw new Error(`${folder}: no stage with its music within ${kTimeoutMs} ms of the tap on ${network}`);
    }
    return { ms: r.titleFrameMs, bytes: r.wireBytes, files: r.wire.byFile(),
             stageWait: played.stageMs - played.tapMs, musicWait: played.musicMs - played.tapMs };
  } finally {
    await chrome.close();
    await board.stop();
  }
}

async function main() {
  const args = process.argv.slice(2);
  let runs = 3;
  if (args[0] === "--runs") {
    runs = Number(args[1]);
    args.splice(0, 2);
  }
  if (args.length < 1 || args.length > 2 || !(runs >= 1)) {
    console.error("usage: node web-figures.js [--runs N] PAGE [BEFORE]");
    process.exit(2);
  }
  const builds = [["this build", path.resolve(args[0])]];
  if (args[1]) builds.push(["before", path.resolve(args[1])]);
  const rows = [];
  for (const network of Object.keys(kNetworks)) {
    for (const [name, folder] of builds) {
      const seen = [];
      for (let i = 0; i < runs; ++i) {
        const r = await visit(folder, network);
        if (r.ms === undefined) throw new Error(`${name} (${folder}): no title frame within ${kTimeoutMs} ms on ${network}`);
        seen.push(r);
        console.log(`${network} ${name} run ${i + 1}: title frame ${Math.round(r.ms)} ms, ` +
                    `${r.bytes} bytes on the wire ${JSON.stringify(r.files)}; from the tap: ` +
                    `stage ${Math.round(r.stageWait)} ms, music ${Math.round(r.musicWait)} ms`);
      }
      const range = (key) => ({ median: median(seen.map((r) => r[key])), low: Math.min(...seen.map((r) => r[key])),
                                high: Math.max(...seen.map((r) => r[key])) });
      rows.push({ network, name, ms: median(seen.map((r) => r.ms)), bytes: median(seen.map((r) => r.bytes)),
                  low: Math.min(...seen.map((r) => r.ms)), high: Math.max(...seen.map((r) => r.ms)),
                  stage: range("stageWait"), music: range("musicWait") });
    }
  }
  console.log(`\nFirst title frame of a new visitor (median of ${runs}; lowest-highest), and the bytes ` +
              "on the wire until then");
  console.log("| network | build | first title frame | range | bytes on the wire |");
  console.log("|---|---|---:|---:|---:|");
  for (const r of rows) {
    console.log(`| ${r.network} | ${r.name} | ${(r.ms / 1000).toFixed(2)} s | ` +
                `${(r.low / 1000).toFixed(2)}-${(r.high / 1000).toFixed(2)} s | ${r.bytes.toLocaleString("en")} |`);
  }
  const seconds = (r) => `${(r.median / 1000).toFixed(2)} s | ${(r.low / 1000).toFixed(2)}-${(r.high / 1000).toFixed(2)} s`;
  console.log(`\nFrom a tap on the first title frame (and one on the how-to page as soon as the title took it) to ` +
              `the stage's first frame and to its music (median of ${runs}; lowest-highest)`);
  console.log("| network | build | to the stage | range | to the music | range |");
  console.log("|---|---|---:|---:|---:|---:|");
  for (const r of rows) console.log(`| ${r.network} | ${r.name} | ${seconds(r.stage)} | ${seconds(r.music)} |`);
  if (builds.length === 2) {
    for (const network of Object.keys(kNetworks)) {
      const [now, before] = rows.filter((r) => r.network === network);
      console.log(`${network}: title ${(before.ms / now.ms).toFixed(1)}x sooner, ` +
                  `${(before.bytes / now.bytes).toFixed(1)}x fewer bytes; stage ` +
                  `${((before.stage.median - now.stage.median) / 1000).toFixed(2)} s sooner`);
    }
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
