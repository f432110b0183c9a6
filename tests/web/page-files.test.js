// What a player downloads: the page's folder holds the page's files and nothing else, each file's
// size printed as a figure, and together at most 4 MB (decimal).
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { test } = require("node:test");
const { pageFolder } = require("./support/phone");

const kPageFiles = ["index.html", "kessaria-192.png", "kessaria-512.png", "kessaria-later.data", "kessaria-music.data",
                    "kessaria.data", "kessaria.js", "kessaria.wasm", "manifest.json", "sw.js", "touch.js"];
const kMaxPageBytes = 4000000;

// Besides the files, the compressed twins of some of them (FILE.br, FILE.gz), which a server
// sends in their place.
const isTwin = (f) => /\.(br|gz)$/.test(f) && kPageFiles.includes(f.replace(/\.(br|gz)$/, ""));

test("the page's folder holds the page's files and their twins, nothing else", () => {
  assert.deepEqual(fs.readdirSync(pageFolder).filter((f) => !isTwin(f)).sort(), kPageFiles);
});

test(`the page's files together within ${kMaxPageBytes} bytes`, (t) => {
  let total = 0;
  for (const file of kPageFiles) {
    const size = fs.statSync(path.join(pageFolder, file)).size;
    t.diagnostic(`figure ${file} ${size} bytes`);
    total += size;
  }
  t.diagnostic(`figure the page's files ${total} bytes`);
  assert.ok(total <= kMaxPageBytes, `${total} bytes`);
});
