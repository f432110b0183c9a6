// Watching a run in the page: index.html?replay=ADDRESS downloads a replay (a board's
// /api/v1/runs/ID.krp) and the game plays it as kessaria --replay does; a .krp file dropped
// onto the page plays the same way. The file goes to the game through its file system; what
// the game says about it (the reader's line for a bad one, how the watch ended) is shown on
// the page, with a link back to the board at the end. While watching, the page is marked as a
// replay and its game buttons are hidden (the game takes no keys but full screen then).
(function () {
  var kMaxBytes = 4 << 20;  // more than any replay the game writes
  var droppedKey = "kessaria.dropped";
  var params = new URLSearchParams(location.search);
  var address = params.get("replay");
  var dropped = params.get("dropped") !== null;
  var status = document.getElementById("status");
  var told = false;  // a watch message is on the page: the loader's status lines stay away
  var lastErr = "";
  var lastOut = "";

  function say(text, linkText, href) {
    told = true;
    // The line is the watch's now: the first tap (for sound) must not clear it before its
    // link takes the click.
    delete status.dataset.waiting;
    status.textContent = text;
    if (linkText) {
      var link = document.createElement("a");
      link.id = "watch-link";
      link.textContent = linkText;
      link.href = href;
      link.style.cssText = "color:#9cf;pointer-events:auto;display:inline-block;" +
                           "line-height:20px;padding:12px 8px;margin:-12px 0";
      status.appendChild(link);
    }
  }

  function base64(bytes) {
    var text = "";
    for (var i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  // A dropped .krp file: kept in this tab's storage over a reload that watches it.
  window.addEventListener("dragover", function (event) {
    if (!event.dataTransfer || Array.prototype.indexOf.call(event.dataTransfer.types, "Files") < 0) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = "copy";
  });
  window.addEventListener("drop", function (event) {
    var file = event.dataTransfer && event.dataTransfer.files[0];
    if (!file) return;
    event.preventDefault();
    if (!/\.krp$/i.test(file.name)) {
      say("Drop a .krp replay file to watch it.");
      return;
    }
    if (file.size > kMaxBytes) {
      say(file.name + " is too large for a replay.");
      return;
    }
    file.arrayBuffer().then(function (buffer) {
      try {
        sessionStorage.setItem(droppedKey, JSON.stringify({ name: file.name, bytes: base64(new Uint8Array(buffer)) }));
      } catch (e) {
        say(file.name + " could not be kept for watching: " + e.message);
        return;
      }
      location.href = location.pathname + "?dropped";
    });
  });

  if (address === null && !dropped) return;

  // The replay's mark, and no game buttons: during the replay and after its end. Nor the Board
  // button, where the mark stands: a watch sends nothing.
  function markWatching() {
    var style = document.createElement("style");
    style.textContent =
        "body.kessaria-watching #kt-positions, body.kessaria-watching #kt-corner," +
        "body.kessaria-watching #kt-lower, body.kessaria-watching #kt-hint," +
        "body.kessaria-watching #board-button { display: none !important; }" +
        "#watch-mark { position: fixed; top: 8px; left: 8px; z-index: 2; padding: 8px 14px;" +
        "  border: 2px solid #9cf; border-radius: 6px; background: rgba(0, 0, 0, 0.7); color: #9cf;" +
        "  font: bold 18px sans-serif; letter-spacing: 0.1em; pointer-events: none; }" +
        "@media (max-aspect-ratio: 1/1) { #watch-mark { top: calc(75vw + 48px); left: 50%;" +
        "  transform: translateX(-50%); } }";
    document.head.appendChild(style);
    var mark = document.createElement("div");
    mark.id = "watch-mark";
    mark.textContent = "REPLAY";
    mark.setAttribute("role", "status");
    mark.setAttribute("aria-label", "Watching a replay");
    document.body.appendChild(mark);
    document.body.classList.add("kessaria-watching");
  }
  if (document.body) markWatching();
  else document.addEventListener("DOMContentLoaded", markWatching);

  // The file's name in the game's folder: letters, digits, - _ . of the address's last part.
  function fileName(from) {
    var name = String(from).split(/[/?#]/).filter(Boolean).pop() || "";
    name = name.replace(/[^A-Za-z0-9._-]/g, "").replace(/^\.+/, "");
    if (!/\.krp$/i.test(name)) name += ".krp";
    return name.length > 4 ? name.slice(-100) : "replay.krp";
  }

  var kept = null;
  if (dropped) {
    try {
      kept = JSON.parse(sessionStorage.getItem(droppedKey) || "null");
    } catch (e) { /* a damaged note: no dropped file to play */ }
    sessionStorage.removeItem(droppedKey);
  }
  var name = fileName(dropped ? (kept && kept.name) || "" : address);
  // The game starts watching that file (set before the runtime reads its arguments).
  Module["arguments"] = ["--replay", name];

  // The replay's bytes: downloaded (at most kMaxBytes), or the dropped file.
  function replayBytes() {
    if (dropped) {
      if (!kept || typeof kept.bytes !== "string") {
        return Promise.reject(new Error("the dropped file is no longer there"));
      }
      var text = atob(kept.bytes);
      var bytes = new Uint8Array(text.length);
      for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
      return Promise.resolve(bytes);
    }
    return fetch(address, { cache: "no-store", credentials: "omit" }).then(function (response) {
      if (!response.ok) throw new Error(response.status + " " + response.statusText);
      var length = Number(response.headers.get("Content-Length") || 0);
      if (length > kMaxBytes) throw new Error("larger than any replay");
      return response.arrayBuffer();
    }).then(function (buffer) {
      if (buffer.byteLength > kMaxBytes) throw new Error("larger than any replay");
      return new Uint8Array(buffer);
    });
  }

  // The board the watched run came from when that is this page's own site, else the one this
  // page posts to (a link never leads to a site the address alone named).
  function boardPage() {
    try {
      var from = address !== null ? new URL(address, location.href) : null;
      if (from && from.origin === location.origin) return new URL("/board", from).href;
    } catch (e) { /* not an address: the board named in the settings, if any */ }
    var board = Module["kessariaBoard"];
    return board && board.url ? board.url.replace(/\/+$/, "") + "/board" : "";
  }

  var pageErr = Module["printErr"];
  Module["printErr"] = function (text) {
    if (/^kessaria: /.test(text)) lastErr = text.replace(/^kessaria: /, "");
    if (pageErr) pageErr(text);
  };
  var pageOut = Module["print"];
  Module["print"] = function (text) {
    if (/^kessaria: replay /.test(text)) lastOut = text.replace(/^kessaria: /, "");
    if (pageOut) pageOut(text);
  };
  var pageStatus = Module["setStatus"];
  Module["setStatus"] = function (text) {
    if (!told && pageStatus) pageStatus(text);
  };
  Module["onExit"] = function (code) {
    if (code !== 0) {
      say("This replay cannot be played: " + (lastErr || "the game ended with status " + code));
      return;
    }
    var board = boardPage();
    var ended = lastOut ? lastOut.charAt(0).toUpperCase() + lastOut.slice(1) + "." : "The replay has ended.";
    if (board) say(ended, "Back to the board", board);
    else say(ended, "Play", location.pathname);
  };

  var preRun = Module["preRun"] || [];
  if (typeof preRun === "function") preRun = [preRun];
  preRun.push(function () {
    addRunDependency("kessaria-replay");
    replayBytes().then(function (bytes) {
      FS.writeFile(name, bytes);
      removeRunDependency("kessaria-replay");
    }).catch(function (e) {
      // The game does not start.
      say("The replay could not be " + (dropped ? "read" : "downloaded") + ": " + e.message);
    });
  });
  Module["preRun"] = preRun;
})();
