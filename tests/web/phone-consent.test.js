// The page served by a board asks once, at the title before its first post, for a name and
// whether to send games: a question dismissed sends nothing, then or later (not even a ticket
// request); a yes with a name ranks the game under that name and later games go without asking;
// the Board panel turns a no into a yes.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert");
const { launch, startBoard, openPhone, sleep, tapElement, waitFor } = require("./support/phone.js");
const { startGame, playGame, watchPosts, boardRuns, firstShown } = require("./support/board-game.js");

let board;
let chrome;

before(async () => {
  board = await startBoard({ args: ["--review-top", "0"] });
  chrome = await launch();
});

after(async () => {
  if (chrome) await chrome.close();
  if (board) await board.stop();
});

function questionShown(page, timeoutMs) {
  return waitFor("the question", timeoutMs, async () => ({ ok: await firstShown(page, ["#board-ask"]) !== null }));
}

function kept(page) {
  return page.evaluate(() => JSON.parse(localStorage.getItem("kessaria.board") || "null"));
}

// Every request the page makes to the board's API from now on.
function watchApi(page) {
  const seen = [];
  page.on("request", (request) => {
    if (/\/(api\/|healthz)/.test(request.url())) seen.push(`${request.method()} ${request.url()}`);
  });
  return seen;
}

const kDismissals = {
  "the No button": (page) => tapElement(page, '#board-ask [name="no"]'),
  // Tapping the picture past the question starts a game; it is left at once.
  "a game started": async (page) => {
    assert.ok(await startGame(page), "a game starts with the question on show");
    assert.strictEqual(await firstShown(page, ["#board-ask"]), null, "the game takes the question away");
    await tapElement(page, (await firstShown(page, ["#kt-back-below", "#kt-back"])));
  },
};

for (const [how, dismiss] of Object.entries(kDismissals)) {
  test(`the question dismissed by ${how} sends nothing and is not asked again`, async () => {
    const context = await chrome.browser.createBrowserContext();
    try {
      const page = await openPhone(context, `${board.url}index.html`);
      const posts = watchPosts(page);
      await playGame(page);
      assert.ok((await questionShown(page, 15000)).ok, "the question shows at the title after the game");
      assert.deepStrictEqual(posts, [], "nothing is posted while the question waits");
      assert.strictEqual((await kept(page)).send, false, "kept as a no as soon as it shows");

      await dismiss(page);
      assert.ok((await waitFor("no question", 5000, async () =>
        ({ ok: await firstShown(page, ["#board-ask"]) === null }))).ok);
      await sleep(3000);
      assert.deepStrictEqual(posts, [], "nothing posted after the no");
      assert.strictEqual((await kept(page)).send, false);

      // The next visit: nothing is asked for, fetched from or sent to the board.
      await page.reload({ waitUntil: "load" });
      const api = watchApi(page);
      await playGame(page);
      await sleep(3000);
      assert.strictEqual(await firstShown(page, ["#board-ask"]), null, "asked once only");
      assert.deepStrictEqual(api, [], "no request to the board after a no");
      assert.deepStrictEqual(posts, []);
      assert.deepStrictEqual(page.errors, []);
    } finally {
      await context.close();
    }
  });
}

test("the Board panel turns a no into a yes: the game kept since goes under the name given there", async () => {
  const context = await chrome.browser.createBrowserContext();
  try {
    // A player who said no on an earlier visit.
    const page = await openPhone(context, `${board.url}index.html`);
    await page.evaluate(() => localStorage.setItem("kessaria.board", JSON.stringify({ url: "", name: "", send: false })));
    await page.reload({ waitUntil: "load" });
    const posts = watchPosts(page);
    await playGame(page);
    await sleep(2000);
    assert.deepStrictEqual(posts, [], "nothing sent after a no");

    await tapElement(page, "#board-button");
    await tapElement(page, '#board-panel [name="name"]');
    await page.keyboard.type("Panel");
    await tapElement(page, '#board-panel [name="send"]');
    const reloaded = page.waitForNavigation({ timeout: 15000 });
    await tapElement(page, '#board-panel [type="submit"]');
    await reloaded;
    const sent = await waitFor("the kept game's post", 20000, async () => ({ ok: posts.length === 1 }));
    assert.ok(sent.ok, JSON.stringify(posts));
    assert.match(posts[0], /name=Panel$/);
    assert.strictEqual(await firstShown(page, ["#board-ask"]), null, "a yes given in the panel is not asked about");
    assert.deepStrictEqual(page.errors, []);
  } finally {
    await context.close();
  }
});

test("a yes with a name ranks the game under that name, and the next goes without asking", async () => {
  const context = await chrome.browser.createBrowserContext();
  try {
    const page = await openPhone(context, `${board.url}index.html`);
    const posts = watchPosts(page);
    await playGame(page, { scoring: true });
    assert.ok((await questionShown(page, 15000)).ok, "the question shows at the title after the game");
    assert.deepStrictEqual(posts, []);

    await tapElement(page, '#board-ask [name="name"]');
    await page.keyboard.type("Tapper");
    await tapElement(page, '#board-ask [name="yes"]');
    const ranked = await waitFor("the run on the board", 30000, async () => {
      const runs = await boardRuns(board.url);
      return { ok: runs.some((r) => r.name === "Tapper"), runs };
    });
    assert.ok(ranked.ok, JSON.stringify(ranked.runs));
    assert.strictEqual(posts.length, 1);
    assert.match(posts[0], /name=Tapper$/);
    const told = await waitFor("the status line", 10000, async () => {
      const text = await page.evaluate(() => document.getElementById("status").textContent);
      return { ok: /on the board/.test(text), text };
    });
    assert.strictEqual(told.text, "rank 1 on the board", "ranked from the ticket fetched before the answer");
    assert.deepStrictEqual(await kept(page), { url: "", name: "Tapper", send: true });

    await page.reload({ waitUntil: "load" });
    await playGame(page);
    const sent = await waitFor("the next post", 15000, async () => ({ ok: posts.length === 2 }));
    assert.ok(sent.ok, JSON.stringify(posts));
    assert.match(posts[1], /name=Tapper$/);
    assert.strictEqual(await firstShown(page, ["#board-ask"]), null, "asked once only");
    assert.deepStrictEqual(page.errors, []);
  } finally {
    await context.close();
  }
});
