// A plain static web server (Python's) for a folder on a free loopback port, for tests that want
// the page as any web host would serve it.
"use strict";
const { spawn } = require("node:child_process");
const net = require("node:net");
const { sleep } = require("./phone");

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

const accepts = (port) => new Promise((resolve) => {
  const socket = net.connect(port, "127.0.0.1", () => { socket.end(); resolve(true); });
  socket.on("error", () => resolve(false));
});

// Serves dir; resolves with { url, stop() } once the server takes connections (within 30 s).
async function serveFolder(dir) {
  const port = await freePort();
  const server = spawn("python3", ["-m", "http.server", String(port), "--bind", "127.0.0.1", "-d", dir],
                       { stdio: "ignore" });
  const stop = async () => {
    if (server.exitCode !== null || server.signalCode !== null) return;
    const ended = new Promise((resolve) => server.once("exit", resolve));
    if (server.kill()) await ended;
  };
  for (let i = 0; i < 600; ++i) {
    if (await accepts(port)) return { url: `http://127.0.0.1:${port}/`, stop };
    await sleep(50);
  }
  await stop();
  throw new Error("the local web server did not start");
}

module.exports = { serveFolder };
