// ESLint's recommended rules over the JavaScript of the page, the tests and the tools, inline
// scripts of HTML pages included; no layout rules. Paths are the project root's: tools/lint/lint.sh
// runs ESLint from there with this file.
import js from "@eslint/js";
import html from "eslint-plugin-html";
import globals from "globals";

// What Emscripten's glue has in scope around the scripts linked into kessaria.js (--pre-js): the
// module, its file system and path helpers, its run dependencies and abort, and the game's
// exported calls.
const emscriptenGlue = {
  Module: "writable",
  ABORT: "readonly",
  FS: "readonly",
  IDBFS: "readonly",
  PATH: "readonly",
  addRunDependency: "readonly",
  removeRunDependency: "readonly",
  _kessaria_board_answer: "readonly",
  _kessaria_page_key: "readonly",
  _kessaria_ticket_answer: "readonly",
};

export default [
  { ignores: ["**/node_modules/", "build*/"] },
  js.configs.recommended,
  {
    // Scripts served to a browser, and the inline scripts of the HTML pages.
    files: ["src/**/*.js", "src/**/*.html"],
    plugins: { html },
    languageOptions: { sourceType: "script", globals: globals.browser },
  },
  {
    // The page's scripts are written in ES5's syntax, where a catch names its error whether or
    // not it uses it.
    files: ["src/platform/page/*.js", "src/platform/page/*.html"],
    rules: { "no-unused-vars": ["error", { caughtErrors: "none" }] },
  },
  {
    files: ["src/platform/page/*.js"],
    languageOptions: { globals: { ...globals.browser, ...emscriptenGlue } },
  },
  {
    // The page itself reaches the game's module, which kessaria.js defines, by its global name.
    files: ["src/platform/page/*.html"],
    languageOptions: { globals: { ...globals.browser, Module: "readonly" } },
  },
  {
    // The page's service worker, its build's placeholders replaced by tools/lint/lint.sh.
    files: ["src/**/*.js.in"],
    languageOptions: { sourceType: "script", globals: globals.serviceworker },
  },
  {
    // The page's tests and the tools run under node and hand functions to puppeteer to run in the
    // page, where the browser's names and the page's Emscripten module are in scope.
    files: ["tests/**/*.js", "tools/**/*.js"],
    languageOptions: {
      sourceType: "commonjs",
      globals: { ...globals.node, ...globals.browser, Module: "readonly" },
    },
  },
];
