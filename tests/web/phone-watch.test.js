// Watching a run on a phone: the page says it is a replay and shows no game buttons while it
// plays and after its end, and one tap on the link at the end, by a viewer who never tapped
// before, leads back to the board.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const path = require("node:path");
const { root, launch, startBoard, openPhone, rectOf, tapElement, waitFor } = require("./support/phone.js");

// A short run (241 frames) that plays as recorded: the board keeps it as a free run.
const kReplay = path.join(root, "fuzz", "corpus", "replay_read", "ticket-extra-v2.krp");

let board;
let chrome;
let watchAddress;

before(async () => {
  board = await startBoard();
  chrome = await launch();
  const response = await fetch(`${board.url}api/v1/runs?name=Viewer`, {
    method: "POST", body: fs.readFileSync(kReplay), headers: { "Content-Type": "application/octet-stream" },
  });
  const run = await response.json();
  assert.strictEqual(response.status, 201, JSON.stringify(run));
  watchAddress = `${board.url}index.html?replay=/api/v1/runs/${run.id}.krp`;
});

after(async () => {
  if (chrome) await chrome.close();
  if (board) await board.stop();
});

// What the viewer sees: the replay's mark, the game's and the Board buttons on show, the status line.
function looks(page) {
  return page.evaluate(() => {
    const visible = (e) => {
      const r = e.getBoundingClientRect();
      return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== "hidden";
    };
    const mark = document.getElementById("watch-mark");
    return {
      inGame: document.body.classList.contains("kessaria-in-game"),
      mark: mark && visible(mark) ? mark.textContent : null,
      buttons: Array.from(document.querySelectorAll(".kt-button, #board-button")).filter(visible).map((b) => b.id),
      status: document.getElementById("status").textContent,
    };
  });
}

for (const orientation of ["portrait", "landscape"]) {
  test(`a replay watched in ${orientation} is marked, hides the game buttons, and its end links back at one tap`,
       async () => {
    const page = await openPhone(chrome.browser, watchAddress, { orientation });
    try {
      const playing = await waitFor("the replay's stage", 30000, async () => {
        const seen = await looks(page);
        return { ...seen, ok: seen.inGame };
      });
      assert.ok(playing.ok, JSON.stringify(playing));
      assert.strictEqual(playing.mark, "REPLAY", JSON.stringify(playing));
      assert.deepStrictEqual(playing.buttons, [], "no game buttons while the replay plays");

      const ended = await waitFor("the replay's end", 30000, async () => {
        const seen = await looks(page);
        return { ...seen, ok: /as recorded/.test(seen.status) };
      });
      assert.ok(ended.ok, JSON.stringify(ended));
      assert.match(ended.status, /Back to the board$/);
      assert.strictEqual(ended.mark, "REPLAY", "still marked as a replay after its end");
      assert.deepStrictEqual(ended.buttons, [], "no game buttons after the replay's end");

      const link = await rectOf(page, "#watch-link");
      assert.ok(link && link.h >= 44, `the link is a finger's target: ${JSON.stringify(link)}`);
      const followed = page.waitForNavigation({ timeout: 10000 });
      await tapElement(page, "#watch-link");
      await followed;
      assert.strictEqual(page.url(), `${board.url}board`);
      assert.deepStrictEqual(page.errors, []);
    } finally {
      await page.close();
    }
  });
}
