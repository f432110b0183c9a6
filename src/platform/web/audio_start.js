// Opens the browser's audio context while the program compiles and the data downloads. The first
// context a browser makes can take half a second to open its audio output, and its constructor
// blocks the page; begun once the program's compilation is under way, that time overlaps the
// downloads instead of coming before the first frame. SDL takes the context it finds in
// Module.SDL2 (still suspended until the first key press or click, as before).
(function () {
  var Context = typeof AudioContext !== "undefined" ? AudioContext : undefined;
  var instantiateStreaming = WebAssembly.instantiateStreaming;
  if (!Context || !instantiateStreaming) return;

  function openContext() {
    if (Module["SDL2"] && Module["SDL2"].audioContext) return;
    try {
      var context = new Context();
      Module["SDL2"] = Module["SDL2"] || {};
      Module["SDL2"].audioContext = context;
      autoResumeAudioContext(context);
    } catch (e) {
      // SDL tries again when the game opens its audio.
    }
  }

  WebAssembly.instantiateStreaming = function () {
    WebAssembly.instantiateStreaming = instantiateStreaming;
    var result = instantiateStreaming.apply(WebAssembly, arguments);
    setTimeout(openContext, 0);
    return result;
  };
})();
