// The page's touch controls. In a wide window the picture's thirds are the zones (the game reads
// the touches itself) and pause and back, while a game is on, sit beside the picture's top left
// corner, or over it where the border is too narrow for them (a window near 4:3). In a
// tall window the picture goes to the top and three large position buttons, with pause and back,
// fill the space below, so nothing covers the playfield. A touch device's first visit shows a
// line on how to play by touch for a few seconds.
(function () {
  "use strict";
  var KEY = { left: 44, middle: 45, right: 46, pause: 25, back: 88 };
  var HINT_SEEN = "kessaria-touch-hint-seen";
  var HINT_MS = 8000;

  var style = document.createElement("style");
  style.textContent = [
    "#kt-frame { position: relative; flex: none; }",
    ".kt-button { touch-action: none; user-select: none; -webkit-user-select: none;",
    "  -webkit-touch-callout: none; border: 1px solid #777; border-radius: 6px;",
    "  background: rgba(0, 0, 0, 0.55); color: #ddd; font: 15px sans-serif; padding: 0; }",
    ".kt-button.kt-down { background: #446; }",
    "#kt-corner { position: absolute; top: 6px; display: none; flex-direction: column; gap: 6px;",
    "  left: max(-70px, calc(6px - (100vw - min(100vw, 100vh * 4 / 3)) / 2)); }",
    "#kt-corner .kt-button { width: 64px; height: 34px; opacity: 0.75; }",
    "#kt-panel { display: none; flex: 1; width: 100%; box-sizing: border-box; flex-direction: column;",
    "  padding: 34px 10px 10px; gap: 10px; }",
    "#kt-positions { flex: 1; display: flex; gap: 10px; min-height: 60px; }",
    "#kt-positions .kt-button { flex: 1; font-size: 20px; }",
    "#kt-lower { display: flex; gap: 10px; height: 44px; padding-right: 120px; }",
    "#kt-lower .kt-button { width: 90px; visibility: hidden; }",
    "#kt-hint { position: fixed; left: 0; right: 0; top: 8px; text-align: center; color: #fff;",
    "  pointer-events: none; text-shadow: 0 0 4px #000; display: none; }",
    "body.kessaria-in-game #kt-lower .kt-button { visibility: visible; }",
    "body.kessaria-in-game #kt-corner { display: flex; }",
    "#canvas { touch-action: none; }",
    "@media (max-aspect-ratio: 1/1) {",
    "  #stage { flex-direction: column; justify-content: flex-start; }",
    "  #kt-panel { display: flex; }",
    "  body.kessaria-in-game #kt-corner { display: none; }",
    "  #fullscreen { top: auto; bottom: 10px; height: 44px; }",
    "  #status, #kt-hint { top: calc(75vw + 8px); bottom: auto; }",
    "}",
  ].join("\n");
  document.head.appendChild(style);

  // A button that holds the game's key while it is pressed.
  function button(label, code, id) {
    var b = document.createElement("button");
    b.type = "button";
    b.className = "kt-button";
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
    showHint();
  }

  // The first visit of a touch device: how to play by touch, for a few seconds.
  function showHint() {
    var touch = navigator.maxTouchPoints > 0 ||
                (window.matchMedia && window.matchMedia("(pointer: coarse)").matches);
    var seen = false;
    try { seen = localStorage.getItem(HINT_SEEN) === "1"; } catch (e) { seen = true; }
    if (!touch || seen) return;
    try { localStorage.setItem(HINT_SEEN, "1"); } catch (e) { /* shown again next time */ }
    var hint = document.createElement("div");
    hint.id = "kt-hint";
    hint.textContent = "Tap to start. In a game, tap the left, middle or right of the picture " +
                       "(or the buttons below it) to move the catchers.";
    hint.style.display = "block";
    document.body.appendChild(hint);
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
