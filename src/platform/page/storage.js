// Saved files in the browser. Before the game starts, the IndexedDB-backed folder is mounted and
// read from the browser's storage, and its files are copied into the current folder, where the
// game reads config.ini and hisc.sav. After every save the game hands the file to keep(), which
// copies it into the folder and writes the folder back to the browser's storage; a file the game
// removes (a damaged hisc.sav) goes to forget(), which removes it there too. Two tabs share the
// storage: a saved hisc.sav keeps the higher best of each mode of the two.
(function () {
  var folder = "/kessaria-saves";
  var writing = Promise.resolve();

  function copyFile(from, to) {
    FS.writeFile(to, FS.readFile(from, { encoding: "binary" }), { encoding: "binary" });
  }

  function restore() {
    var cwd = FS.cwd();
    FS.readdir(folder).forEach(function (name) {
      var path = folder + "/" + name;
      if (name === "." || name === ".." || !FS.isFile(FS.stat(path).mode)) return;
      copyFile(path, PATH.join2(cwd, name));
    });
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

  // Runs work after every step started before, then writes the folder back: one step at a time,
  // so a step that reads the storage never undoes one that has not been written yet.
  function queue(work) {
    writing = writing.then(work).then(function () {
      return sync(false);
    });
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
      var stored = folder + "/" + PATH.basename(path);
      var merge = PATH.basename(path) === "hisc.sav";
      queue(function () {
        return (merge ? sync(true) : Promise.resolve()).then(function () {
          try {
            var bytes = FS.readFile(path, { encoding: "binary" });
            if (merge) bytes = withHigherBests(bytes, readIfThere(stored));
            FS.writeFile(stored, bytes, { encoding: "binary" });
          } catch (e) {
            console.warn("kessaria: " + path + " not kept in the browser's storage", e);
          }
        });
      });
    },
    // Removes the stored copy of the file at path (if there is one) and writes the folder back.
    forget: function (path) {
      var stored = folder + "/" + PATH.basename(path);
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
      } else {
        restore();
      }
      removeRunDependency("kessaria-saves");
    });
  });
  Module["preRun"] = preRun;
})();
