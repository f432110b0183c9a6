// The page as an app on a device. Once the program, its data and the saved files have loaded
// (just before the game starts) and the packs that follow the title are in (later_files.js), the
// page's service worker (sw.js beside the page) is registered, or checked for a newer build; only
// then, so that a newer build's worker never answers this page's own loads with the newer build's
// files, and so that on a first visit its downloads of every file take nothing from the page's
// own on a slow network. Browsers allow workers on HTTPS and on localhost
// only; elsewhere the page runs as before, online. When a newer build's worker takes over while
// the page runs an older one, the page says so at the title, and a tap on that line reloads into
// the new build. In full screen the page asks for landscape, where the browser allows it, and
// while a game runs it keeps the screen from dimming.
(function () {
  function register() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register("sw.js").then(function (registration) {
      // A worker from an earlier visit looks for a newer build now, not once the browser finds
      // a moment for it.
      if (registration.active) return registration.update();
    }).catch(function (error) {
      // Offline, the update check fails; the worker registered before keeps serving.
      console.warn("kessaria: the service worker was not registered or updated", error);
    });
  }

  // A page its worker served is of that worker's build: another worker taking over is a newer
  // build (a worker is replaced only by a changed sw.js, which names the build). A first visit,
  // served by the network, is taken over by the worker of its own build, and says nothing.
  function announceNewBuild() {
    if (document.getElementById("update-line")) return;
    var style = document.createElement("style");
    style.textContent =
        // Beside the picture, under the Board button; in a tall window at the bottom, where
        // the game's buttons stand in a game.
        // Its look is the page's buttons' (index.html's .page-button).
        "#update-line{position:fixed;z-index:4;top:60px;left:8px;max-width:150px}" +
        "@media (max-aspect-ratio:1/1){#update-line{top:auto;bottom:10px;left:10px;max-width:none}}" +
        // At the title only, never over a game.
        "body.kessaria-in-game #update-line{display:none}";
    document.head.appendChild(style);
    var line = document.createElement("button");
    line.id = "update-line";
    line.className = "page-button";
    line.type = "button";
    line.textContent = "New version: reload";
    line.addEventListener("click", function () { location.reload(); });
    document.body.appendChild(line);
  }
  if ("serviceWorker" in navigator && navigator.serviceWorker.controller) {
    navigator.serviceWorker.addEventListener("controllerchange", announceNewBuild);
  }

  // Phones only: desktop browsers refuse, as do phones outside full screen.
  document.addEventListener("fullscreenchange", function () {
    var orientation = screen.orientation;
    if (!document.fullscreenElement || !orientation || !orientation.lock) return;
    orientation.lock("landscape").catch(function () {});
  });

  // A screen wake lock while the body has the in-game class and the page shows. The browser lets
  // go of it when the page is hidden; it is asked for again when the page shows mid-game. Where
  // the API is missing or the browser refuses, the screen dims as it always does.
  var awake = null;  // the lock asked for (a promise of it), or null
  function keepAwake() {
    var want = document.visibilityState === "visible" && document.body &&
               document.body.classList.contains("kessaria-in-game");
    if (want && !awake && navigator.wakeLock) {
      var asked = awake = navigator.wakeLock.request("screen").then(function (lock) {
        lock.addEventListener("release", function () {
          if (awake === asked) awake = null;
        });
        return lock;
      }).catch(function () { return null; });
    } else if (!want && awake) {
      awake.then(function (lock) { if (lock) return lock.release(); }).catch(function () {});
      awake = null;
    }
  }
  document.addEventListener("visibilitychange", keepAwake);
  if (document.body && window.MutationObserver) {
    new MutationObserver(keepAwake).observe(document.body, { attributes: true,
                                                             attributeFilter: ["class"] });
  }

  var initialized = Module["onRuntimeInitialized"];
  Module["onRuntimeInitialized"] = function () {
    if (initialized) initialized();
    var later = Module["kessariaLater"];
    if (later && later.settled) {
      later.settled.then(register);
    } else {
      register();
    }
  };
})();
