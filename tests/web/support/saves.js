// Saves the tests write into the page's storage as the game would leave them.
"use strict";
const { openDesktop, started } = require("./desktop");

// Runs in the page once its game has started: hisc.sav with best as the normal mode's best,
// stored in the browser's storage.
async function keepBest(best) {
  const bytes = new Uint8Array(15);
  bytes.set([0x74, 0x6f, 0x76, 0x72, 0x65, 0x6b, 0]);
  new DataView(bytes.buffer).setInt32(7, best, true);
  Module.FS.writeFile("/hisc.sav", bytes);
  Module.kessariaStorage.keep("/hisc.sav");
  await Module.kessariaStorage.idle();
}

// Stores best for the page at url in browser's storage from a tab of its own: later visits are
// no first play (Z starts a game at once, without the how-to page).
async function storeBest(browser, url, best) {
  const page = await openDesktop(browser, url);
  try {
    await started(page);
    await page.evaluate(keepBest, best);
  } finally {
    await page.close();
  }
}

module.exports = { keepBest, storeBest };
