// Saved files in the browser. Before the game starts, the IndexedDB-backed folder is mounted and
// read from the browser's storage, and its files are copied into the current folder, where the
// game reads config.ini and hisc.sav. After every save the game hands the file to keep(), which
// copies it into the folder and writes the folder back to the browser's storage; a file the game
// removes (a damaged hisc.sav) goes to forget(), which removes it there too.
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

  // Writes the folder back to the browser's storage after the writes started before.
  function writeBack() {
    writing = writing.then(function () {
      return new Promise(function (resolve) {
        FS.syncfs(false, function (error) {
          if (error) console.warn("kessaria: writing the browser's storage failed", error);
          resolve();
        });
      });
    });
  }

  Module["kessariaStorage"] = {
    // Copies the saved file at path into the stored folder and writes the folder back.
    keep: function (path) {
      try {
        copyFile(path, folder + "/" + PATH.basename(path));
      } catch (e) {
        console.warn("kessaria: " + path + " not kept in the browser's storage", e);
        return;
      }
      writeBack();
    },
    // Removes the stored copy of the file at path (if there is one) and writes the folder back.
    forget: function (path) {
      var stored = folder + "/" + PATH.basename(path);
      try {
        FS.unlink(stored);
      } catch (e) {
        if (FS.analyzePath(stored).exists) {
          console.warn("kessaria: " + path + " not removed from the browser's storage", e);
        }
        return;
      }
      writeBack();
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
