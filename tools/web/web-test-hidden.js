// A hidden page stands still: mid-game another tab is brought in front (which hides the page, as
// a phone's tab switch does: document.hidden, no animation frames), and for 3 s the game presents
// no frame and its sound delivers nothing, its audio context suspended; in front again, frames and
// sound go on. The same with a stand-in for a browser that hides the page but goes on giving it
// animation frames (document.hidden and the event as a browser has them, the frames left as they
// are). The game, played on to its end, keeps a replay that plays as recorded. Called by
// web-test.js with its browser and helpers.
"use strict";

// What the page shows of its state: frames presented so far, the sound frames the mixer has
// delivered, the audio context's state and whether the page is hidden.
// Runs in the page before its scripts: window.__hide(hidden) hides the page, or shows it, as far
// as the page can tell, while the browser goes on giving it animation frames (counted in
// window.__animationFrames). Otherwise the browser's own visibility holds.
function hidingStandIn() {
  let hidden = false;
  const real = (name) => Object.getOwnPropertyDescriptor(Document.prototype, name).get;
  const realHidden = real("hidden");
  const realState = real("visibilityState");
  Object.defineProperty(Document.prototype, "hidden", {
    configurable: true, get() { return hidden || realHidden.call(this); } });
  Object.defineProperty(Document.prototype, "visibilityState", {
    configurable: true, get() { return hidden ? "hidden" : realState.call(this); } });
  window.__hide = (h) => {
    hidden = h;
    document.dispatchEvent(new Event("visibilitychange"));
  };
  window.__animationFrames = 0;
  const count = () => {
    ++window.__animationFrames;
    requestAnimationFrame(count);
  };
  requestAnimationFrame(count);
}

function state(page) {
  return page.evaluate(() => ({
    hidden: document.hidden,
    frames: window.__animationFrames,
    presents: window.__presents.length,
    audible: Module._kessaria_audible_frames(),
    context: Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : "none",
  }));
}

module.exports = async function hiddenTest({ browser, url, open, check, waitFor, waitForScreen,
                                             press, sleep }) {
  let page = await open(browser, url);
  await page.evaluateOnNewDocument(hidingStandIn);
  await page.reload({ waitUntil: "load" });
  await waitForScreen(page, "img/title_bg.png", 0.5, 30000);
  await sleep(1500);
  // Z starts a game, after the how-to page on a first visit (Enter then leaves it).
  await press(page, "KeyZ");
  let stage = await waitForScreen(page, "img/fire_BG.png", 0.6, 5000);
  if (!stage.ok) {
    await waitForScreen(page, "img/title_bg.png", 0.5, 15000);
    await press(page, "Enter");
    stage = await waitForScreen(page, "img/fire_BG.png", 0.6, 20000);
  }
  check(stage.ok, "hidden: a game starts", `fire_BG matches ${(stage.m * 100).toFixed(1)}%`);
  const playing = await waitFor("sound", 10000, async () => {
    const s = await state(page);
    return { ok: s.context === "running" && s.audible > 0, s };
  });
  check(playing.ok, "hidden: the game plays with sound before it is hidden", JSON.stringify(playing.s));

  const front = await browser.newPage();
  await front.bringToFront();
  const hidden = await waitFor("page hidden", 5000, async () => {
    const s = await state(page);
    return { ok: s.hidden && s.context === "suspended", s };
  });
  const before = hidden.s;
  await sleep(3000);
  const after = await state(page);
  check(before.hidden && after.hidden, "hidden: another tab in front hides the page",
        JSON.stringify(after));
  check(hidden.ok && after.presents === before.presents && after.audible === before.audible &&
        after.context === "suspended",
        "hidden: for 3 s no frame is presented and no sound delivered, the audio context suspended",
        `${JSON.stringify(before)} then ${JSON.stringify(after)}`);

  await page.bringToFront();
  await front.close();
  const shown = await waitFor("frames again", 5000, async () => {
    const s = await state(page);
    return { ok: !s.hidden && s.context === "running" && s.presents > after.presents + 30 &&
                 s.audible > after.audible, s };
  });
  check(shown.ok, "hidden: in front again, the game's frames and sound go on",
        JSON.stringify(shown.s));

  // Hidden as far as the page can tell, while the browser goes on giving it frames.
  await page.evaluate(() => window.__hide(true));
  await sleep(200);
  const standIn = await state(page);
  await sleep(3000);
  const standInAfter = await state(page);
  check(standInAfter.frames > standIn.frames + 30 && standInAfter.presents === standIn.presents &&
        standInAfter.audible === standIn.audible && standInAfter.context === "suspended",
        "hidden while the browser goes on giving frames: for 3 s no frame is presented and no " +
        "sound delivered", `${JSON.stringify(standIn)} then ${JSON.stringify(standInAfter)}`);
  await page.evaluate(() => window.__hide(false));
  const standInShown = await waitFor("frames again", 5000, async () => {
    const s = await state(page);
    return { ok: s.context === "running" && s.presents > standInAfter.presents + 30 &&
                 s.audible > standInAfter.audible, s };
  });
  check(standInShown.ok, "shown again after the stand-in's hide, the game's frames and sound go on",
        JSON.stringify(standInShown.s));
  const stillStage = await waitForScreen(page, "img/fire_BG.png", 0.6, 5000);
  check(stillStage.ok, "hidden: in front again, the game goes on where it stood",
        `fire_BG matches ${(stillStage.m * 100).toFixed(1)}%`);

  // The game left to its end (three misses); its replay, recorded across the hide, dropped on
  // the page, plays as recorded.
  const over = await waitForScreen(page, "img/title_bg.png", 0.5, 180000);
  check(over.ok, "hidden: the game goes on to its end");
  const replay = await page.evaluate(async () => {
    await Module.kessariaStorage.idle();
    const names = Module.FS.readdir("/replays").filter((n) => /^\d.*\.krp$/.test(n)).sort();
    if (!names.length) return null;
    const bytes = Module.FS.readFile("/replays/" + names[names.length - 1]);
    let text = "";
    for (const b of bytes) text += String.fromCharCode(b);
    return btoa(text);
  });
  await page.close();
  if (!replay) {
    check(false, "hidden: the game's replay is kept");
    return;
  }
  page = await open(browser, url);
  await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: 30000 });
  await page.evaluate((base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const dataTransfer = new DataTransfer();
    dataTransfer.items.add(new File([bytes], "hidden.krp"));
    window.dispatchEvent(new DragEvent("drop", { dataTransfer, cancelable: true }));
  }, replay);
  const watched = await waitFor("replay watched", 90000, async () => {
    const text = await page.evaluate(() => document.getElementById("status").textContent)
      .catch(() => "");
    return { ok: /as recorded/.test(text), text };
  });
  check(watched.ok, "hidden: the replay recorded across the hide plays as recorded", watched.text);
  await page.close();
};
