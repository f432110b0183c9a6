// The game's files that its title does not need, fetched once the program runs, so the title
// shows after the title's own files alone: first kessaria-later.data (the stage's pictures and
// sounds, the second mode's title), then kessaria-music.data (the music), one pack after the other
// as Module["kessariaPacks"] lists them. A pack's files are written into the in-memory file system
// as it arrives whole. A file of an awaited pack that the game opens before then waits for it
// (later_files_web.cpp); the music waits for nothing: a tune asked for before its pack is in
// starts once it is. A pack that does not come is asked for again a few times, then given up with
// a line on the page.
(function () {
  var kTries = 4;
  var kRetryMs = 1500;

  var packs = (Module["kessariaPacks"] || []).map(function (listed) {
    var names = {};
    listed.names.forEach(function (name) { names[name] = true; });
    return {
      file: listed.pack,
      names: names,
      awaited: listed.awaited,
      total: listed.bytes,
      loaded: 0,       // bytes of the pack received so far
      done: false,     // the files are in
      failed: false,   // the pack was given up
    };
  });
  var awaited = packs.filter(function (pack) { return pack.awaited; });
  var music = packs.filter(function (pack) { return !pack.awaited; });

  // done, failed, loaded and total are those of the awaited packs (the stage's files); music the
  // same of the music's pack.
  var later = {
    done: awaited.length === 0,
    failed: false,
    loaded: 0,
    total: awaited.reduce(function (sum, pack) { return sum + pack.total; }, 0),
    waiting: false,   // the game waits for one of the files
    music: { done: music.length === 0, failed: false },
  };
  // Resolves once every pack is in or given up (page_app.js registers the service worker then).
  var settle;
  later.settled = new Promise(function (resolve) { settle = resolve; });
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

  function sum(list, key) {
    return list.reduce(function (n, pack) { return n + pack[key]; }, 0);
  }

  function every(list, key) {
    return list.every(function (pack) { return pack[key]; });
  }

  function some(list, key) {
    return list.some(function (pack) { return pack[key]; });
  }

  // Brings later's own figures up to date with its packs'.
  function note() {
    later.loaded = sum(awaited, "loaded");
    later.done = every(awaited, "done");
    later.failed = some(awaited, "failed");
    later.music.done = every(music, "done");
    later.music.failed = some(music, "failed");
  }

  // The name of path as the packs list it (relative to the program's folder, the root).
  function nameOf(path) {
    var name = String(path);
    while (name.indexOf("./") === 0) name = name.slice(2);
    while (name.charAt(0) === "/") name = name.slice(1);
    return name;
  }

  function packOf(path) {
    var name = nameOf(path);
    for (var i = 0; i < packs.length; ++i) {
      if (packs[i].names[name] === true) return packs[i];
    }
    return null;
  }

  // Whether path is one of the files on their way that the game waits for. Once they are given
  // up, asking for one of them shows the line that says so again (the game opens them as it
  // starts a game).
  later.pending = function (path) {
    var pack = packOf(path);
    if (!pack || !pack.awaited || pack.done) return false;
    if (pack.failed) tell(later.failure);
    return !pack.failed;
  };

  // Whether path is one of the files still on their way, awaited or not; asks nothing else.
  later.coming = function (path) {
    var pack = packOf(path);
    return Boolean(pack && !pack.done && !pack.failed);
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
  function unpack(pack, bytes) {
    var magic = String.fromCharCode(bytes[0], bytes[1], bytes[2], bytes[3]);
    if (bytes.length < 8 || magic !== "KLF1") throw new Error("not a pack of the game's files");
    var headerLength = new DataView(bytes.buffer, bytes.byteOffset + 4, 4).getUint32(0, true);
    if (8 + headerLength > bytes.length) throw new Error("the pack's header is cut short");
    var header = JSON.parse(new TextDecoder().decode(bytes.subarray(8, 8 + headerLength)));
    var at = 8 + headerLength;
    var files = header.map(function (entry) {
      var name = entry[0];
      var size = entry[1];
      if (typeof name !== "string" || pack.names[name] !== true || !(size >= 0) || at + size > bytes.length) {
        throw new Error("the pack does not hold what it lists");
      }
      var file = { name: name, bytes: bytes.subarray(at, at + size) };
      at += size;
      return file;
    });
    if (at !== bytes.length) throw new Error("the pack is longer than it lists");
    return files;
  }

  function fetchPack(pack) {
    pack.loaded = 0;
    note();
    return fetch(pack.file).then(function (response) {
      if (!response.ok) throw new Error(pack.file + ": " + response.status);
      if (!response.body || !response.body.getReader) return response.arrayBuffer();
      var reader = response.body.getReader();
      var parts = [];
      function next() {
        return reader.read().then(function (step) {
          if (step.done) return;
          parts.push(step.value);
          pack.loaded += step.value.length;
          note();
          showProgress();
          return next();
        });
      }
      return next().then(function () {
        var bytes = new Uint8Array(pack.loaded);
        var at = 0;
        parts.forEach(function (part) { bytes.set(part, at); at += part.length; });
        return bytes.buffer;
      });
    }).then(function (buffer) {
      unpack(pack, new Uint8Array(buffer)).forEach(function (file) {
        var path = "/" + file.name;
        FS.mkdirTree(PATH.dirname(path));
        FS.writeFile(path, file.bytes);
      });
      pack.done = true;
      note();
      if (pack.awaited && later.waiting) tellPagesLine();
    });
  }

  // Fetches the pack, trying again a few times; resolves once it is in or given up.
  function load(pack, tries) {
    return fetchPack(pack).catch(function (error) {
      console.warn("kessaria: the game's files did not load (" + pack.file + ")", error);
      if (tries > 1) {
        return new Promise(function (resolve) { setTimeout(resolve, kRetryMs); }).then(function () {
          return load(pack, tries - 1);
        });
      }
      pack.failed = true;
      note();
      if (pack.awaited) {
        later.failure = "The game's pictures and sounds did not load: reload the page to try again.";
        tell(later.failure);
      }
    });
  }

  // Once the program runs (the title's files and the program are in), the rest follows, one pack
  // at a time, so the music takes no bandwidth from the stage's files.
  var initialized = Module["onRuntimeInitialized"];
  Module["onRuntimeInitialized"] = function () {
    if (initialized) initialized();
    packs.reduce(function (before, pack) {
      return before.then(function () { return load(pack, kTries); });
    }, Promise.resolve()).then(settle);
  };
})();
