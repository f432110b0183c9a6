// The page as an app on a device. Once the program, its data and the saved files have loaded
// (just before the game starts), the page's service worker (sw.js beside the page) is registered,
// or checked for a newer build; only then, so that a newer build's worker never answers this
// page's own loads with the newer build's files. Browsers allow workers on HTTPS and on localhost
// only; elsewhere the page runs as before, online. In full screen the page asks for landscape,
// where the browser allows it.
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

  // Phones only: desktop browsers refuse, as do phones outside full screen.
  document.addEventListener("fullscreenchange", function () {
    var orientation = screen.orientation;
    if (!document.fullscreenElement || !orientation || !orientation.lock) return;
    orientation.lock("landscape").catch(function () {});
  });

  var initialized = Module["onRuntimeInitialized"];
  Module["onRuntimeInitialized"] = function () {
    if (initialized) initialized();
    register();
  };
})();
