// The board in the browser. Where the game's kept replays go: the page's own Board setting,
// kept in the browser's storage (an address, or empty for the board that serves this page, a
// name, and whether runs are sent), found before the game starts; then the posts themselves,
// made with fetch for the game's uploader, which hands each answer back to the game, and the
// tickets the game asks for ahead of its stages. Nothing is sent without the player's yes: before
// the first post the page asks once, at the title, for a name and whether to send runs (a
// question dismissed is a no). What became of each run is said on the page's status line. A small
// panel (the Board button) changes the setting.
(function () {
  var storageKey = "kessaria.board";
  var defaultName = "Anonymous";
  var probeMs = 3000;
  var postMs = 30000;
  var ticketMs = 15000;
  var board = { url: "", name: "", answer: "", error: "", ticketAnswer: "", ticketError: "" };
  Module["kessariaBoard"] = board;
  // true: runs are sent; false: nothing is; null: the player has not been asked yet.
  var consent = null;
  // The post that waits for the player's answer ({ address, bytes }), or null.
  var held = null;

  // The setting as kept: url, name, and send (true, false, or null when never asked).
  function setting() {
    try {
      var s = JSON.parse(localStorage.getItem(storageKey) || "{}");
      var url = typeof s.url === "string" ? s.url.trim() : "";
      var send = typeof s.send === "boolean" ? s.send : null;
      // Kept by an earlier page: "Send nothing" ticked, or a board named by its address.
      if (send === null && s.off === true) send = false;
      if (send === null && url) send = true;
      return { url: url, name: typeof s.name === "string" ? s.name.trim() : "", send: send };
    } catch (e) {
      return { url: "", name: "", send: null };
    }
  }

  // Keeps the setting (where the browser's storage refuses it, the page asks again next time).
  function keep(s) {
    try {
      localStorage.setItem(storageKey, JSON.stringify({ url: s.url, name: s.name, send: s.send }));
    } catch (e) { /* storage refused (private mode): the answer holds for this visit */ }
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
  // Until the player has said yes the post waits; after a no it is dropped unanswered, and so the
  // game's uploader, which sends one at a time, sends nothing more.
  board.post = function (address, bytes) {
    if (consent === false) return;
    if (consent === null) {
      held = { address: address, bytes: bytes };
      ask();
      return;
    }
    send(address, bytes);
  };

  function send(address, bytes) {
    // Under the name given now (the game's uploader may have started before the answer).
    address = address.replace(/([?&]name=)[^&]*/, "$1" + encodeURIComponent(board.name));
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
  }

  // Asks for one ticket for the game's uploader; the answer (or why none came) goes back to it.
  // A ticket carries nothing of the player's, so tickets are fetched before the answer (a first
  // game then plays from one, and a yes ranks it); after a no the request is left unanswered, so
  // the game asks for no more.
  board.ticket = function (address) {
    if (consent === false) return;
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
    consent = s.send;
    if (consent === false) return;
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

  // Keys typed in the page's forms are not the game's (whose handlers would also keep the
  // letters out of the fields).
  function keepKeys(form) {
    ["keydown", "keypress", "keyup"].forEach(function (type) {
      form.addEventListener(type, function (e) { e.stopPropagation(); });
    });
  }

  function inGame() {
    return document.body.classList.contains("kessaria-in-game");
  }

  // What the Board panel says the page does now.
  function doing() {
    if (!board.url) return "Nothing is sent";
    if (consent === true) return "Games go to " + board.url;
    return consent === null ? "Asks before sending to " + board.url : "Nothing is sent";
  }

  // The question, asked once before the first post: shown at the title (at once, or when the
  // game in play ends), kept as a no as soon as it shows, so that closing the page or starting a
  // game instead of answering is a no; a yes with the name given sends the held post.
  var question = null;
  function ask() {
    if (question || !document.body) return;
    question = document.createElement("form");
    question.id = "board-ask";
    question.className = "board-form";
    question.setAttribute("aria-labelledby", "board-ask-title");
    question.innerHTML =
      '<p id="board-ask-title"><b>Send your games to this site\'s board?</b></p>' +
      '<p>Each game\'s replay (its moves and its score) goes to <span class="where"></span> ' +
      'under the name below, to be ranked and watched by anyone. Nothing is sent without a yes; ' +
      'the Board button changes the answer.</p>' +
      '<label>Name <input name="name" maxlength="20" autocomplete="nickname" placeholder="' +
      defaultName + '"></label>' +
      '<p><button type="submit" name="yes">Send my games</button> ' +
      '<button type="button" name="no">No</button></p>';
    question.querySelector(".where").textContent = board.url.replace(/^https?:\/\//, "");
    field(question, "name").value = setting().name;
    keepKeys(question);
    var shown = false;
    var watcher = null;
    function close() {
      if (watcher) watcher.disconnect();
      question.remove();
    }
    function no() {
      consent = false;
      held = null;
      close();
    }
    question.addEventListener("submit", function (e) {
      e.preventDefault();
      var name = field(question, "name").value.trim();
      keep({ url: setting().url, name: name, send: true });
      consent = true;
      board.name = name || defaultName;
      close();
      var post = held;
      held = null;
      if (post) send(post.address, post.bytes);
    });
    field(question, "no").addEventListener("click", no);
    question.addEventListener("keydown", function (e) {
      if (e.key === "Escape") no();
    });
    function show() {
      if (shown || inGame()) return;
      shown = true;
      keep({ url: setting().url, name: setting().name, send: false });
      question.style.display = "block";
    }
    // Waits for the title; once shown, a game started dismisses it.
    watcher = new MutationObserver(function () {
      if (!shown) show();
      else if (inGame()) no();
    });
    watcher.observe(document.body, { attributes: true, attributeFilter: ["class"] });
    question.style.display = "none";
    document.body.appendChild(question);
    show();
  }

  // The panel's and the question's look: a finger's size for every control.
  var formStyle =
      ".board-form{position:fixed;z-index:3;padding:8px 12px;background:#111;color:#eee;" +
      "border:1px solid #888;border-radius:6px;font:16px sans-serif;box-sizing:border-box}" +
      ".board-form input,.board-form button{font:inherit;min-height:44px;box-sizing:border-box}" +
      ".board-form input[type=checkbox]{min-width:24px;min-height:24px;margin:10px}" +
      // The page's buttons' look, from the game's own panels (index.html's .page-button).
      ".board-form button{min-width:64px;padding:0 14px;color:#fff;background:#1a1446;" +
      "border:3px solid #2b1d2e;border-radius:12px;box-shadow:0 0 0 1px #fff176;font-weight:bold}" +
      ".board-form button:active{background:#fff176;color:#1a1446}" +
      ".board-form p{margin:6px 0}" +
      "#board-ask{left:50%;transform:translateX(-50%);top:60px;width:min(380px,calc(100vw - 16px))}" +
      "#board-ask input{width:100%;margin-top:4px;padding:0 8px}" +
      "@media (max-aspect-ratio:1/1){#board-ask{top:calc(75vw + 8px)}}";

  // The Board button and its panel.
  function panel() {
    var s = setting();
    var box = document.createElement("form");
    box.id = "board-panel";
    box.className = "board-form";
    box.style.cssText = "top:40px;left:8px;display:none";
    box.innerHTML =
      '<label>Board address <input name="url" size="28" placeholder="this site\'s board"></label><br>' +
      '<label>Name <input name="name" size="20" maxlength="20" placeholder="' + defaultName + '"></label><br>' +
      '<label><input name="send" type="checkbox"> Send my games</label><br>' +
      '<button type="submit">Save and reload</button> <span class="now"></span>';
    field(box, "url").value = s.url;
    field(box, "name").value = s.name;
    field(box, "send").checked = s.send === true;
    keepKeys(box);
    box.addEventListener("submit", function (e) {
      e.preventDefault();
      keep({ url: field(box, "url").value.trim(), name: field(box, "name").value.trim(),
             send: field(box, "send").checked });
      location.reload();
    });
    var open = document.createElement("button");
    open.id = "board-button";
    open.type = "button";
    open.textContent = "Board";
    open.className = "page-button";  // the page's button look (index.html)
    // At the title only; in a tall window at the lower left, where pause is during a game.
    var style = document.createElement("style");
    style.textContent = formStyle + "#board-button{position:fixed;top:8px;left:8px}" +
                        "body.kessaria-in-game #board-button{display:none}" +
                        "@media (max-aspect-ratio:1/1){#board-button{top:auto;bottom:10px;left:10px;height:48px}}";
    document.head.appendChild(style);
    open.addEventListener("click", function () {
      box.querySelector(".now").textContent = doing();
      box.style.display = box.style.display === "none" ? "block" : "none";
      open.blur();
    });
    document.body.appendChild(open);
    document.body.appendChild(box);
  }
  if (document.body) panel();
})();
