// The game's files that its title does not need (the stage's pictures and sounds, the music),
// fetched in one pack (kessaria-later.data) once the program runs, so the title shows after the
// title's own files alone; the pack's files are written into the in-memory file system, and a
// file the game opens before they are in waits for them (later_files_web.cpp). A pack that does
// not come is asked for again a few times, then given up with a line on the page.
(function () {
  var kPack = "kessaria-later.data";
  var kTries = 4;
  var kRetryMs = 1500;
  var names = {};
  (Module["kessariaLaterNames"] || []).forEach(function (name) { names[name] = true; });

  var later = {
    done: false,      // the files are in
    failed: false,    // the pack was given up
    loaded: 0,        // bytes of the pack received so far
    total: Module["kessariaLaterBytes"] || 0,
    waiting: false,   // the game waits for one of the files
  };
  Module["kessariaLater"] = later;

  function tell(text) {
    var status = document.getElementById("status");
    if (status) status.textContent = text;
  }

  // The line the page last put on the status line (index.html keeps it in data-line).
  function tellPagesLine() {
    var status = document.getElementById("status");
    tell((status && status.dataset.line) || "");
  }

  function kilobytes(n) {
    return Math.round(n / 1024).toLocaleString("en") + " KB";
  }

  function showProgress() {
    if (!later.waiting) return;
    tell("Loading the game… " + kilobytes(later.loaded) + " of " + kilobytes(later.total));
  }

  // The name of path as the pack lists it (relative to the program's folder, the root).
  function nameOf(path) {
    var name = String(path);
    while (name.indexOf("./") === 0) name = name.slice(2);
    while (name.charAt(0) === "/") name = name.slice(1);
    return name;
  }

  // Whether path is one of the files on their way. Once they are given up, asking for one of
  // them shows the line that says so again (the game opens them as it starts a game).
  later.pending = function (path) {
    if (later.done || names[nameOf(path)] !== true) return false;
    if (later.failed) tell(later.failure);
    return !later.failed;
  };

  // After a wait the status line says again what the page last put on it (index.html keeps
  // that in its data-line: the request for the first tap, the end of a game), unless the pack was
  // given up.
  later.awaited = function (waiting) {
    var was = later.waiting;
    later.waiting = waiting;
    if (waiting) {
      showProgress();
    } else if (was) {
      if (later.failed) {
        tell(later.failure);
      } else {
        tellPagesLine();
      }
    }
  };

  // The pack's files from its bytes: "KLF1", the header's length, the header ([name, size]...),
  // then the files. Throws on a pack that does not hold what its header says.
  function unpack(bytes) {
    var magic = String.fromCharCode(bytes[0], bytes[1], bytes[2], bytes[3]);
    if (bytes.length < 8 || magic !== "KLF1") throw new Error("not a pack of the game's files");
    var headerLength = new DataView(bytes.buffer, bytes.byteOffset + 4, 4).getUint32(0, true);
    if (8 + headerLength > bytes.length) throw new Error("the pack's header is cut short");
    var header = JSON.parse(new TextDecoder().decode(bytes.subarray(8, 8 + headerLength)));
    var at = 8 + headerLength;
    var files = header.map(function (entry) {
      var name = entry[0];
      var size = entry[1];
      if (typeof name !== "string" || names[name] !== true || !(size >= 0) || at + size > bytes.length) {
        throw new Error("the pack does not hold what it lists");
      }
      var file = { name: name, bytes: bytes.subarray(at, at + size) };
      at += size;
      return file;
    });
    if (at !== bytes.length) throw new Error("the pack is longer than it lists");
    return files;
  }

  function fetchPack() {
    later.loaded = 0;
    return fetch(kPack).then(function (response) {
      if (!response.ok) throw new Error(kPack + ": " + response.status);
      if (!response.body || !response.body.getReader) return response.arrayBuffer();
      var reader = response.body.getReader();
      var parts = [];
      function next() {
        return reader.read().then(function (step) {
          if (step.done) return;
          parts.push(step.value);
          later.loaded += step.value.length;
          showProgress();
          return next();
        });
      }
      return next().then(function () {
        var bytes = new Uint8Array(later.loaded);
        var at = 0;
        parts.forEach(function (part) { bytes.set(part, at); at += part.length; });
        return bytes.buffer;
      });
    }).then(function (buffer) {
      unpack(new Uint8Array(buffer)).forEach(function (file) {
        var path = "/" + file.name;
        FS.mkdirTree(PATH.dirname(path));
        FS.writeFile(path, file.bytes);
      });
      later.done = true;
      if (later.waiting) tellPagesLine();
    });
  }

  function load(tries) {
    fetchPack().catch(function (error) {
      console.warn("kessaria: the game's files did not load", error);
      if (tries > 1) {
        setTimeout(function () { load(tries - 1); }, kRetryMs);
        return;
      }
      later.failed = true;
      later.failure = "The game's pictures and sounds did not load: reload the page to try again.";
      tell(later.failure);
    });
  }

  // Once the program runs (the title's files and the program are in), the rest follows.
  var initialized = Module["onRuntimeInitialized"];
  Module["onRuntimeInitialized"] = function () {
    if (initialized) initialized();
    load(kTries);
  };
})();
