// The game's worker (web/game/game-worker.js) under Node, in a worker's
// globals made of fakes: the module and the pack from the build, the
// browser's storage in memory (or refusing, or full), a server that answers
// or cannot be reached, a canvas that only counts its pictures. Each case
// polls for the messages it expects.
//   node game_worker.js WORKER_JS GAME_DIR PACK CONFIG_CFG
// GAME_DIR holds zephyrion-game.js and .wasm; CONFIG_CFG is a good stored
// "Config.cfg".
"use strict";
const fs = require("fs");
const path = require("path");
const vm = require("vm");

const [workerJs, gameDir, packPath, configPath] = process.argv.slice(2);
const BASE = "http://game.test/viewer/1/0123456789abcdef/";

// The browser's storage: one database of one object store, in memory.
function fakeIndexedDB(mode, db) {
  const later = (f) => setTimeout(f, 0);
  const transaction = () => {
    const tx = { error: null };
    const done = (ok, error) => later(() => {
      if (ok) {
        if (tx.oncomplete) tx.oncomplete();
      } else {
        tx.error = error;
        if (tx.onabort) tx.onabort();
      }
    });
    tx.objectStore = () => ({
      put: (value, key) => {
        if (mode === "full") {
          const e = new Error("the quota is exceeded");
          e.name = "QuotaExceededError";
          done(false, e);
          return;
        }
        db.set(key, value.slice());
        db.puts = (db.puts || 0) + 1;
        done(true);
      },
      delete: (key) => { db.delete(key); done(true); },
      openCursor: () => {
        const request = {};
        const entries = [...db.entries()];
        let i = 0;
        const next = () => later(() => {
          request.result = i < entries.length
            ? { key: entries[i][0], value: entries[i][1], continue: () => { i++; next(); } }
            : null;
          if (request.onsuccess) request.onsuccess();
          if (i >= entries.length) done(true);
        });
        next();
        return request;
      },
    });
    return tx;
  };
  return {
    open: () => {
      if (mode === "refused") {
        const e = new Error("the user denied permission to store data");
        e.name = "SecurityError";
        throw e;
      }
      const request = { result: { transaction, createObjectStore: () => {} } };
      later(() => {
        if (request.onupgradeneeded) request.onupgradeneeded();
        request.onsuccess();
      });
      return request;
    },
  };
}

function run(name, options, check) {
  const messages = [], stored = options.stored || new Map();
  let presents = 0;
  const context = {
    console, performance, setTimeout, clearTimeout, URL, TextEncoder, TextDecoder, WebAssembly,
    location: { href: BASE + "game-worker.js", origin: "http://game.test" },
    postMessage: (m) => messages.push(m),
    importScripts: (url) => {
      const file = path.join(gameDir, new URL(url).pathname.split("/").pop());
      vm.runInContext(fs.readFileSync(file, "utf8"), context, { filename: file });
    },
    fetch: async (url) => {
      const file = new URL(url).pathname.split("/").pop();
      if (file === "game.pack") {
        if (options.pack === "missing") return { ok: false, status: 404 };
        const bytes = fs.readFileSync(packPath);
        const pack = options.pack === "damaged" ? bytes.subarray(0, bytes.length - 1000) : bytes;
        return { ok: true, status: 200, arrayBuffer: async () => pack.buffer.slice(pack.byteOffset, pack.byteOffset + pack.length) };
      }
      const bytes = fs.readFileSync(path.join(gameDir, file));
      return { ok: true, status: 200, arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length) };
    },
    indexedDB: fakeIndexedDB(options.storage || "ok", stored),
    ImageData: class { constructor(data, width, height) { Object.assign(this, { data, width, height }); } },
    XMLHttpRequest: class {
      open(method, url) { this.url = url; }
      setRequestHeader() {}
      send() {
        if (options.server === "down") throw new Error("NetworkError");
        this.status = 200;
        this.response = new TextEncoder().encode("ok").buffer;
      }
    },
  };
  context.self = context;
  vm.createContext(context);
  vm.runInContext(fs.readFileSync(workerJs, "utf8"), context, { filename: workerJs });
  const canvas = {
    getContext: () => ({
      createImageData: (w, h) => ({ data: new Uint8ClampedArray(w * h * 4) }),
      putImageData: () => { presents++; },
    }),
  };
  context.onmessage({ data: { type: "start", canvas } });
  const started = Date.now();
  return new Promise((resolve) => {
    const poll = () => {
      const verdict = check({ messages, stored, presents, context, send: (m) => context.onmessage({ data: m }) });
      if (verdict === true || Date.now() - started > 60000) {
        const ok = verdict === true;
        console.log(`${ok ? "ok" : "FAILED"}: ${name}`);
        if (!ok) console.log(`  messages: ${JSON.stringify(messages.filter((m) => m.type !== "effect" && m.type !== "frame-stats")).slice(0, 2000)}`);
        context.onmessage({ data: { type: "active", active: false } });
        vm.runInContext("running = false; ended = true;", context);
        resolve(ok ? 0 : 1);
        return;
      }
      setTimeout(poll, 20);
    };
    poll();
  });
}

const has = (messages, type, test) => messages.some((m) => m.type === type && (!test || test(m)));

async function main() {
  const config = fs.readFileSync(configPath);
  let bad = 0;
  // A good start with the stored settings: the picture, the work figures,
  // keys that reach the game, and the Exit saving the settings to storage.
  {
    const stored = new Map([["Config.cfg", new Uint8Array(config)]]);
    let step = 0;
    bad += await run("the game starts on its stored settings, plays and ends, saving them", { stored }, (w) => {
      if (!has(w.messages, "first-frame") || !has(w.messages, "loading")) return false;
      // Past the intro (two seconds of it), in the main menu.
      if (step === 0 && w.messages.filter((m) => m.type === "frame-stats" && m.work.length === 64).length >= 3) {
        // The exit question of the main menu, answered Yes.
        w.send({ type: "key", code: "Escape", down: true, repeat: false, alt: false });
        w.send({ type: "key", code: "Escape", down: false, repeat: false, alt: false });
        step = 1;
        setTimeout(() => {
          w.send({ type: "key", code: "KeyY", down: true, repeat: false, alt: false });
          step = 2;
        }, 300);
      }
      return step === 2 && has(w.messages, "quit") && w.stored.puts >= 1 && w.presents > 64 &&
        !has(w.messages, "error") && !has(w.messages, "message");
    });
  }
  // The pack missing or damaged: a clear error instead of a picture.
  bad += await run("a missing pack is an error the page shows", { pack: "missing" },
    (w) => has(w.messages, "error", (m) => /pictures could not be downloaded \(the server does not have it\)/.test(m.text)) &&
      !has(w.messages, "first-frame"));
  bad += await run("a damaged pack is an error the page shows", { pack: "damaged" },
    (w) => has(w.messages, "error", (m) => /pictures are damaged/.test(m.text)) && !has(w.messages, "first-frame"));
  // Storage refused: the game plays, and the player is told nothing is kept.
  bad += await run("refused storage is told, and the game plays", { storage: "refused" },
    (w) => has(w.messages, "message", (m) => m.lasting && /nothing is kept/.test(m.text)) && has(w.messages, "first-frame") &&
      w.presents > 10);
  // Storage full: the first save (a new player's settings) fails and is told.
  bad += await run("full storage is told when a save fails, and the game plays", { storage: "full" },
    (w) => has(w.messages, "message", (m) => m.lasting && /Config\.cfg.*full/.test(m.text)) && w.presents > 10);
  // A damaged stored Config.cfg: the game's own loader starts on its defaults.
  bad += await run("a damaged stored Config.cfg is told, and the game plays", {
    stored: new Map([["Config.cfg", new Uint8Array(config.subarray(0, 30))]]),
  }, (w) => has(w.messages, "message", (m) => /Config\.cfg\) are damaged/.test(m.text)) && w.presents > 10);
  // The server cannot be reached: the game's request fails, the page is told once.
  bad += await run("an unreachable server is told, and the request fails", { server: "down" }, (w) => {
    if (!has(w.messages, "first-frame")) return false;
    const answer = vm.runInContext('host.request("GET", "/cgi/version.pl?version&prg=Zephyrion", new Uint8Array(0), 15000)', w.context);
    return answer.status === 0 && has(w.messages, "message", (m) => /cannot be reached/.test(m.text));
  });
  console.log(bad ? "FAILED" : "PASSED");
  process.exit(bad ? 1 : 0);
}

main();
