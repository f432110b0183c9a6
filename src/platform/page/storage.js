// Saved files in the browser. Before the game starts, the IndexedDB-backed folder is mounted and
// read from the browser's storage, and its files are copied to the same places under the current
// folder, where the game reads config.ini and hisc.sav and finds its replays/. After every save the
// game hands the file to keep(), which copies it into the folder and writes the folder back to the
// browser's storage at once (the saves of one frame, such as a game's end, in one write); a file
// the game removes (a damaged hisc.sav) goes to forget(), which removes it there too. Two tabs
// share the storage: a saved hisc.sav keeps the higher best of each mode of the two.
(function () {
  var folder = "/kessaria-saves";
  var writing = Promise.resolve();

  function copyFile(from, to) {
    FS.writeFile(to, FS.readFile(from, { encoding: "binary" }), { encoding: "binary" });
  }

  // The place of a saved file in the stored folder: its path under the current folder (hisc.sav,
  // replays/best-normal.krp), or its bare name for a file outside it.
  function storedName(path) {
    var cwd = FS.cwd();
    var full = PATH.normalize(path.charAt(0) === "/" ? path : PATH.join2(cwd, path));
    var prefix = cwd === "/" ? "/" : cwd + "/";
    return full.indexOf(prefix) === 0 ? full.slice(prefix.length) : PATH.basename(full);
  }

  // Earlier pages kept every file by its bare name, replays included: such a replay, or the
  // board's list of sent replays, found at the top of the stored folder belongs in replays/.
  function isLooseReplayFile(name) {
    return /\.krp$/.test(name) || name === "board-sent.txt";
  }

  // Copies the stored files, sub-folders included, to the same places under the current folder;
  // moves loose replay files of earlier pages to replays/ on both sides. true when the stored
  // folder was changed.
  function restore() {
    var cwd = FS.cwd();
    var moved = false;
    (function walk(sub) {
      var here = sub ? folder + "/" + sub : folder;
      FS.readdir(here).forEach(function (name) {
        if (name === "." || name === "..") return;
        var stored = here + "/" + name;
        var relative = sub ? sub + "/" + name : name;
        var mode = FS.stat(stored).mode;
        if (FS.isDir(mode)) {
          walk(relative);
          return;
        }
        if (!FS.isFile(mode)) return;
        if (!sub && isLooseReplayFile(name)) {
          relative = "replays/" + name;
          FS.mkdirTree(folder + "/replays");
          FS.mkdirTree(PATH.join2(cwd, "replays"));
          if (!FS.analyzePath(folder + "/" + relative).exists) {
            copyFile(stored, folder + "/" + relative);
          }
          FS.unlink(stored);
          stored = folder + "/" + relative;
          moved = true;
        }
        if (sub) FS.mkdirTree(PATH.join2(cwd, sub));
        copyFile(stored, PATH.join2(cwd, relative));
      });
    })("");
    return moved;
  }

  // Reads the browser's storage into the folder (populate true) or writes the folder back to it.
  function sync(populate) {
    return new Promise(function (resolve) {
      FS.syncfs(populate, function (error) {
        if (error) console.warn("kessaria: " + (populate ? "reading" : "writing") +
                                " the browser's storage failed", error);
        resolve();
      });
    });
  }

  // The steps waiting for the next write, and whether one of them needs the storage read first.
  var waiting = null;

  // Runs work after every write started before, then writes the folder back. Steps queued before
  // that write starts (the saves of one frame) share it: the storage is read first when a step
  // needs it (before any step of the batch changes the folder, so the read undoes none), then
  // every step runs in order, then one write. One batch at a time, so a read never undoes a step
  // that has not been written yet.
  function queue(work, readFirst) {
    if (!waiting) {
      var batch = waiting = { steps: [], readFirst: false };
      writing = writing.then(function () {
        waiting = null;  // steps queued from now on wait for the next write
        return (batch.readFirst ? sync(true) : Promise.resolve()).then(function () {
          batch.steps.forEach(function (step) { step(); });
          return sync(false);
        });
      });
    }
    waiting.steps.push(work);
    if (readFirst) waiting.readFirst = true;
  }

  // The two best scores of a hiscore file (the magic, any bytes up to the first 0x00, then two
  // little-endian signed 32-bit numbers), or null when the bytes are no such file.
  function bestsOf(bytes) {
    var magic = "tovrek";
    if (!bytes || bytes.length < magic.length) return null;
    for (var i = 0; i < magic.length; ++i) {
      if (bytes[i] !== magic.charCodeAt(i)) return null;
    }
    var zero = bytes.indexOf(0);
    if (zero < 0 || bytes.length - (zero + 1) < 8) return null;
    var view = new DataView(bytes.buffer, bytes.byteOffset + zero + 1, 8);
    return { at: zero + 1, bests: [view.getInt32(0, true), view.getInt32(4, true)] };
  }

  // The game's new hisc.sav with each best raised to the stored one where that is higher:
  // another tab of the game may have saved a higher best since this one loaded its copy.
  function withHigherBests(bytes, stored) {
    var mine = bestsOf(bytes);
    var theirs = bestsOf(stored);
    if (!mine || !theirs) return bytes;
    var out = new Uint8Array(bytes);
    var view = new DataView(out.buffer, mine.at, 8);
    view.setInt32(0, Math.max(mine.bests[0], theirs.bests[0]), true);
    view.setInt32(4, Math.max(mine.bests[1], theirs.bests[1]), true);
    return out;
  }

  function readIfThere(path) {
    return FS.analyzePath(path).exists ? FS.readFile(path, { encoding: "binary" }) : null;
  }

  Module["kessariaStorage"] = {
    // Copies the saved file at path into the stored folder and writes the folder back. hisc.sav
    // is first merged with the copy in the browser's storage, which another tab may have written.
    keep: function (path) {
      var name = storedName(path);
      var stored = folder + "/" + name;
      var merge = name === "hisc.sav";
      queue(function () {
        try {
          var bytes = FS.readFile(path, { encoding: "binary" });
          if (merge) bytes = withHigherBests(bytes, readIfThere(stored));
          FS.mkdirTree(PATH.dirname(stored));
          FS.writeFile(stored, bytes, { encoding: "binary" });
        } catch (e) {
          console.warn("kessaria: " + path + " not kept in the browser's storage", e);
        }
      }, merge);
    },
    // Removes the stored copy of the file at path (if there is one) and writes the folder back.
    forget: function (path) {
      var stored = folder + "/" + storedName(path);
      queue(function () {
        try {
          if (FS.analyzePath(stored).exists) FS.unlink(stored);
        } catch (e) {
          console.warn("kessaria: " + path + " not removed from the browser's storage", e);
        }
      });
    },
    // Resolves once every write started so far has finished.
    idle: function () {
      return writing;
    },
  };

  var preRun = Module["preRun"] || [];
  if (typeof preRun === "function") preRun = [preRun];
  preRun.push(function () {
    FS.mkdir(folder);
    FS.mount(IDBFS, {}, folder);
    addRunDependency("kessaria-saves");
    FS.syncfs(true, function (error) {
      if (error) {
        // Without the browser's storage (a private window, say) the game still runs; its saves
        // then last until the page is closed.
        console.warn("kessaria: reading the browser's storage failed", error);
      } else if (restore()) {
        queue(function () {});
      }
      removeRunDependency("kessaria-saves");
    });
  });
  Module["preRun"] = preRun;
})();
