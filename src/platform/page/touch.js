// The page's touch controls. In a wide window the picture's thirds are the zones (the game reads
// the touches itself), the borders beside the picture belong to the nearest third, and pause and
// back, while a game is on, sit beside the picture's top left corner, or over it where the border
// is too narrow for them (a window near 4:3). In a tall window the picture goes to the top and
// three large position buttons, with pause and back, fill the space below, so nothing covers the
// playfield. A touch device's first visit shows a line on how to play by touch for a few seconds,
// where it covers neither the picture's play nor the status line nor a button.
(function () {
  "use strict";
  var KEY = { left: 44, middle: 45, right: 46, pause: 25, back: 88 };
  var HINT_SEEN = "kessaria-touch-hint-seen";
  var HINT_MS = 8000;

  var style = document.createElement("style");
  style.textContent = [
    "#kt-frame { position: relative; flex: none; }",
    ".kt-button { touch-action: none; user-select: none; -webkit-user-select: none;",
    "  -webkit-touch-callout: none; padding: 0; }",
    // Beside the picture's top left corner in a wide window, over it where the border is narrow.
    "#kt-corner { position: absolute; top: 8px; display: none; flex-direction: column; gap: 8px;",
    "  left: max(-88px, calc(8px - (100vw - min(100vw, 100vh * 4 / 3)) / 2)); }",
    "#kt-corner .kt-button { width: 80px; height: 48px; }",
    "#kt-panel { display: none; flex: 1; width: 100%; box-sizing: border-box; flex-direction: column;",
    "  padding: 34px 10px 10px; gap: 10px; }",
    "#kt-positions { flex: 1; display: flex; gap: 10px; min-height: 60px; }",
    "#kt-positions .kt-button { flex: 1; font-size: 20px; }",
    // Pause and back at the lower left; scaling and full screen take the lower right.
    "#kt-lower { display: flex; gap: 10px; height: 48px; padding-right: 212px; }",
    "#kt-lower .kt-button { flex: 1; visibility: hidden; }",
    // The first visit's hint: in the border beside the picture, below the buttons there, in a
    // wide window; in a tall one in a row of its own between the status line and the buttons.
    "#kt-hint { position: fixed; top: 8px; left: 130px; right: 130px; text-align: center;",
    "  color: #fff; font: 14px/18px sans-serif; pointer-events: none; text-shadow: 0 0 4px #000; }",
    "@media (min-aspect-ratio: 2/1) {",
    "  #kt-hint { top: 116px; left: auto; right: 8px; text-align: left;",
    "    width: calc((100vw - 100vh * 4 / 3) / 2 - 16px); }",
    "}",
    "body.kessaria-in-game #kt-lower .kt-button { visibility: visible; }",
    "body.kessaria-in-game #kt-corner { display: flex; }",
    "#canvas { touch-action: none; }",
    "@media (max-aspect-ratio: 1/1) {",
    "  #stage { flex-direction: column; justify-content: flex-start; }",
    "  #kt-panel { display: flex; }",
    "  #kt-hint { position: static; flex: none; margin: 34px 10px 0; }",
    "  #kt-hint + #kt-panel { padding-top: 10px; }",
    "  body.kessaria-in-game #kt-corner { display: none; }",
    "  #fullscreen { top: auto; bottom: 10px; right: 10px; height: 48px; }",
    "  #scaling { top: auto; bottom: 10px; right: 132px; width: 80px; height: 48px; }",
    "  #status { top: calc(75vw + 8px); bottom: auto; }",
    "}",
  ].join("\n");
  document.head.appendChild(style);

  // A button that holds the game's key while it is pressed.
  function button(label, code, id) {
    var b = document.createElement("button");
    b.type = "button";
    b.className = "kt-button page-button";
    b.textContent = label;
    if (id) b.id = id;
    var down = false;
    function send(state) {
      if (down === state) return;
      down = state;
      b.classList.toggle("kt-down", state);
      var game = window.Module;
      if (game && game._kessaria_page_key) game._kessaria_page_key(code, state ? 1 : 0);
    }
    b.addEventListener("pointerdown", function (event) {
      event.preventDefault();
      if (b.setPointerCapture) b.setPointerCapture(event.pointerId);
      send(true);
    });
    ["pointerup", "pointercancel", "lostpointercapture"].forEach(function (type) {
      b.addEventListener(type, function () { send(false); });
    });
    b.addEventListener("contextmenu", function (event) { event.preventDefault(); });
    return b;
  }

  function row(id, buttons) {
    var div = document.createElement("div");
    div.id = id;
    buttons.forEach(function (b) { div.appendChild(b); });
    return div;
  }

  function build() {
    var stage = document.getElementById("stage");
    var canvas = document.getElementById("canvas");
    if (!stage || !canvas) return;
    var frame = document.createElement("div");
    frame.id = "kt-frame";
    stage.insertBefore(frame, canvas);
    frame.appendChild(canvas);
    frame.appendChild(row("kt-corner", [button("Pause", KEY.pause, "kt-pause"),
                                        button("Title", KEY.back, "kt-back")]));
    var panel = document.createElement("div");
    panel.id = "kt-panel";
    panel.appendChild(row("kt-positions", [button("Left", KEY.left, "kt-left"),
                                           button("Middle", KEY.middle, "kt-middle"),
                                           button("Right", KEY.right, "kt-right")]));
    panel.appendChild(row("kt-lower", [button("Pause", KEY.pause, "kt-pause-below"),
                                       button("Title", KEY.back, "kt-back-below")]));
    stage.appendChild(panel);
    holdBorders(stage, canvas);
    showHint(stage, panel);
  }

  // In a wide window, while a game is on, the borders beside the picture belong to its nearest
  // third: a finger left of the picture holds the left position, right of it the right one (where
  // thumbs rest on a phone held sideways). A tall window has its position buttons instead.
  function holdBorders(stage, canvas) {
    var tall = window.matchMedia && window.matchMedia("(max-aspect-ratio: 1/1)");
    var held = {};  // pointer id: the key it holds
    function send(code, down) {
      var game = window.Module;
      if (game && game._kessaria_page_key) game._kessaria_page_key(code, down ? 1 : 0);
    }
    stage.addEventListener("pointerdown", function (event) {
      if (event.target !== stage || (tall && tall.matches) ||
          !document.body.classList.contains("kessaria-in-game")) {
        return;
      }
      var r = canvas.getBoundingClientRect();
      var code = event.clientX < r.left ? KEY.left : event.clientX >= r.right ? KEY.right : 0;
      if (!code) return;
      event.preventDefault();
      if (stage.setPointerCapture) stage.setPointerCapture(event.pointerId);
      held[event.pointerId] = code;
      send(code, true);
    });
    ["pointerup", "pointercancel", "lostpointercapture"].forEach(function (type) {
      stage.addEventListener(type, function (event) {
        var code = held[event.pointerId];
        if (!code) return;
        delete held[event.pointerId];
        send(code, false);
      });
    });
  }

  // The first visit of a touch device: how to play by touch, for a few seconds.
  function showHint(stage, panel) {
    var touch = document.documentElement.classList.contains("kessaria-touch");
    var seen = false;
    try { seen = localStorage.getItem(HINT_SEEN) === "1"; } catch (e) { seen = true; }
    if (!touch || seen) return;
    try { localStorage.setItem(HINT_SEEN, "1"); } catch (e) { /* shown again next time */ }
    var hint = document.createElement("div");
    hint.id = "kt-hint";
    hint.textContent = "Tap to start. In a game, tap the left, middle or right of the screen " +
                       "to move the catchers.";
    stage.insertBefore(hint, panel);
    // Counted from when the game runs (its title shows then), not from while it downloads.
    var removeLater = function () { setTimeout(function () { hint.remove(); }, HINT_MS); };
    var game = window.Module;
    if (!game || game.calledRun) {
      removeLater();
      return;
    }
    var initialized = game.onRuntimeInitialized;
    game.onRuntimeInitialized = function () {
      if (initialized) initialized();
      removeLater();
    };
  }

  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", build);
  } else {
    build();
  }
})();
