// What a player downloads: the page's folder holds the page's files and nothing else.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const { test } = require("node:test");
const { pageFolder } = require("./support/phone");

const kPageFiles = ["index.html", "kessaria-192.png", "kessaria-512.png", "kessaria.data", "kessaria.js",
                    "kessaria.wasm", "manifest.json", "sw.js", "touch.js"];

test("the page's folder holds the page's files and nothing else", () => {
  assert.deepEqual(fs.readdirSync(pageFolder).sort(), kPageFiles);
});
