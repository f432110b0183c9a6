// The board in the browser. Where the game's kept replays go: the page's own Board setting,
// kept in the browser's storage (an address, or empty for the board that serves this page,
// and a name), found before the game starts; then the posts themselves, made with fetch for the
// game's uploader, which hands each answer back to the game, and the tickets the game asks for
// ahead of its stages. What became of each run is said on the page's status line. Nothing is sent when no board is
// set or found. A small panel (the Board button) changes the setting.
(function () {
  var storageKey = "kessaria.board";
  var defaultName = "Anonymous";
  var probeMs = 3000;
  var postMs = 30000;
  var ticketMs = 15000;
  var board = { url: "", name: "", answer: "", error: "", ticketAnswer: "", ticketError: "" };
  Module["kessariaBoard"] = board;

  function setting() {
    try {
      var s = JSON.parse(localStorage.getItem(storageKey) || "{}");
      return {
        url: typeof s.url === "string" ? s.url.trim() : "",
        name: typeof s.name === "string" ? s.name.trim() : "",
        off: s.off === true,
      };
    } catch (e) {
      return { url: "", name: "", off: false };
    }
  }

  function fetchWithin(address, options, ms) {
    var abort = new AbortController();
    var timer = setTimeout(function () { abort.abort(); }, ms);
    options.signal = abort.signal;
    return fetch(address, options).finally(function () { clearTimeout(timer); });
  }

  // True when the page's own site answers as a board does.
  function siteServesBoard() {
    if (!/^https?:$/.test(location.protocol)) return Promise.resolve(false);
    return fetchWithin(location.origin + "/healthz", { cache: "no-store" }, probeMs)
      .then(function (response) { return response.ok ? response.json() : null; })
      .then(function (answer) { return Boolean(answer && answer.status === "ok"); })
      .catch(function () { return false; });
  }

  // Posts one replay for the game's uploader; the answer (or why none came) goes back to it.
  board.post = function (address, bytes) {
    var answer = function (status, body, error) {
      board.answer = body;
      board.error = error;
      // A game that has ended takes no more answers.
      if (!ABORT && Module["_kessaria_board_answer"]) Module["_kessaria_board_answer"](status);
    };
    fetchWithin(address, { method: "POST", body: bytes, cache: "no-store", credentials: "omit",
                           headers: { "Content-Type": "application/octet-stream" } }, postMs)
      .then(function (response) {
        return response.text().then(function (text) { answer(response.status, text.slice(0, 65536), ""); });
      })
      .catch(function (e) { answer(0, "", String((e && e.message) || e)); });
  };

  // Asks for one ticket for the game's uploader; the answer (or why none came) goes back to it.
  board.ticket = function (address) {
    var answer = function (status, body, error) {
      board.ticketAnswer = body;
      board.ticketError = error;
      if (!ABORT && Module["_kessaria_ticket_answer"]) Module["_kessaria_ticket_answer"](status);
    };
    fetchWithin(address, { method: "POST", cache: "no-store", credentials: "omit" }, ticketMs)
      .then(function (response) {
        return response.text().then(function (text) { answer(response.status, text.slice(0, 4096), ""); });
      })
      .catch(function (e) { answer(0, "", String((e && e.message) || e)); });
  };

  // What became of a run sent, in words on the page's status line.
  board.tell = function (text) {
    var status = document.getElementById("status");
    if (status) status.textContent = text;
  };

  // The site is asked whether it serves a board while the program downloads, so that its answer
  // is in when the program is: asked at the start of the run, it would hold the title back by
  // a round trip.
  var asked = setting();
  var siteAnswer = asked.off || asked.url ? null : siteServesBoard();

  var preRun = Module["preRun"] || [];
  if (typeof preRun === "function") preRun = [preRun];
  preRun.push(function () {
    var s = setting();
    if (s.off) return;
    board.name = s.name || defaultName;
    if (s.url) {
      board.url = s.url;
      return;
    }
    addRunDependency("kessaria-board");
    (siteAnswer || siteServesBoard()).then(function (found) {
      if (found) board.url = location.origin;
      removeRunDependency("kessaria-board");
    });
  });
  Module["preRun"] = preRun;

  function field(form, name) {
    return form.querySelector('[name="' + name + '"]');
  }

  // The Board button and its panel.
  function panel() {
    var s = setting();
    var box = document.createElement("form");
    box.id = "board-panel";
    box.style.cssText = "position:fixed;top:40px;left:8px;padding:8px;background:#111;" +
                        "border:1px solid #666;border-radius:4px;display:none;z-index:2";
    box.innerHTML =
      '<label>Board address <input name="url" size="28" placeholder="this site\'s board"></label><br>' +
      '<label>Name <input name="name" size="20" maxlength="20" placeholder="' + defaultName + '"></label><br>' +
      '<label><input name="off" type="checkbox"> Send nothing</label><br>' +
      '<button type="submit">Save and reload</button> <span class="now"></span>';
    field(box, "url").value = s.url;
    field(box, "name").value = s.name;
    field(box, "off").checked = s.off;
    box.querySelector(".now").textContent = board.url ? "Games go to " + board.url : "";
    // Typing in the panel is not the game's.
    box.addEventListener("keydown", function (e) { e.stopPropagation(); });
    box.addEventListener("keyup", function (e) { e.stopPropagation(); });
    box.addEventListener("submit", function (e) {
      e.preventDefault();
      localStorage.setItem(storageKey, JSON.stringify({
        url: field(box, "url").value.trim(),
        name: field(box, "name").value.trim(),
        off: field(box, "off").checked,
      }));
      location.reload();
    });
    var open = document.createElement("button");
    open.id = "board-button";
    open.type = "button";
    open.textContent = "Board";
    open.className = "page-button";  // the page's button look (index.html)
    // At the title only; in a tall window at the lower left, where pause is during a game.
    var style = document.createElement("style");
    style.textContent = "#board-button{position:fixed;top:8px;left:8px}" +
                        "body.kessaria-in-game #board-button{display:none}" +
                        "@media (max-aspect-ratio:1/1){#board-button{top:auto;bottom:10px;left:10px;height:48px}}";
    document.head.appendChild(style);
    open.addEventListener("click", function () {
      box.querySelector(".now").textContent = board.url ? "Games go to " + board.url : "No board";
      box.style.display = box.style.display === "none" ? "block" : "none";
      open.blur();
    });
    document.body.appendChild(open);
    document.body.appendChild(box);
  }
  if (document.body) panel();
})();
