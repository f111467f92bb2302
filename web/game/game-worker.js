// The game's worker: the whole game (zephyrion-game.wasm) runs here, on the
// page's OffscreenCanvas. It loads the module and the asset pack (beside this
// script), reads the player's stored files from the browser's storage, starts
// the game and calls its step at every tick of the game's clock. The page
// sends the player's input; the worker posts the sounds, the music and the
// game's requests to the page (full screen, the pointer, the boss key's cover,
// a new tab, the end), and a message for anything that goes wrong.
"use strict";
const BASE = new URL(".", self.location.href).href;
const FRAME_WIDTH = 800, FRAME_HEIGHT = 600;
const STATS_EVERY = 64;
const DB_NAME = "zephyrion", DB_STORE = "files";

const startedAt = performance.now();
let M = null;              // the game's module
let ctx = null;
let running = false, ended = false, firstFrame = false;
let db = null;             // the storage (null: none, the game keeps its files in memory)
let storageTold = false;   // the player was told the storage fails
let serverTold = false;
const work = [];
const codes = new Map();   // KeyboardEvent.code -> its C string in the module

function fail(text) {
  if (!ended) postMessage({ type: "error", text });
  ended = true;
  running = false;
}

function tell(text, lasting) {
  postMessage({ type: "message", text, lasting: !!lasting });
}

function loading(what) {
  postMessage({ type: "loading", what });
}

// ---- What the module asks of the worker (platform/web/WebHost.h) ----------

function storageFailed(path, error) {
  if (storageTold) return;
  storageTold = true;
  const why = error && error.name === "QuotaExceededError" ? "the browser's storage for this site is full"
    : "the browser refused to store it" + (error && error.name ? ` (${error.name})` : "");
  tell(`"${path}" could not be saved: ${why}. The game plays on with what it has; what is not saved is lost ` +
       "when the page is closed.", true);
}

function store(path, bytes) {
  if (!db) {
    storageFailed(path, null);
    return;
  }
  try {
    // One transaction a file: a reload in the middle keeps the old bytes or the new.
    const tx = db.transaction(DB_STORE, "readwrite");
    tx.objectStore(DB_STORE).put(bytes, path);
    tx.onabort = () => storageFailed(path, tx.error);
    tx.onerror = (e) => e.preventDefault();
  } catch (e) {
    storageFailed(path, e);
  }
}

function unstore(path) {
  if (!db) return;
  try {
    const tx = db.transaction(DB_STORE, "readwrite");
    tx.objectStore(DB_STORE).delete(path);
    tx.onabort = () => storageFailed(path, tx.error);
    tx.onerror = (e) => e.preventDefault();
  } catch (e) {
    storageFailed(path, e);
  }
}

// The game waits on its request as the desktop game does: a synchronous
// request, allowed in a worker, to the page's own origin.
function request(method, url, body, timeoutMs) {
  const xhr = new XMLHttpRequest();
  try {
    xhr.open(method, new URL(url, self.location.origin).href, false);
    xhr.timeout = timeoutMs;
    xhr.responseType = "arraybuffer";
    if (method === "POST") xhr.setRequestHeader("Content-Type", "application/octet-stream");
    xhr.send(method === "POST" ? body : null);
  } catch (e) {
    serverUnreachable();
    return { status: 0, body: null };
  }
  if (xhr.status === 0) serverUnreachable();
  return { status: xhr.status, body: xhr.response ? new Uint8Array(xhr.response) : null };
}

function serverUnreachable() {
  if (serverTold) return;
  serverTold = true;
  tell(`The score server (${self.location.origin}) cannot be reached. The result is kept in the table; ` +
       "the game asks whether to try again.", false);
}

function wait(ms) {
  // A real wait where the page is isolated; otherwise the clock is watched.
  if (typeof SharedArrayBuffer === "function" && typeof Atomics === "object") {
    try {
      Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
      return;
    } catch (e) { /* not allowed here: watch the clock */ }
  }
  const until = performance.now() + ms;
  while (performance.now() < until) { /* the game asked to wait */ }
}

function present(rgba) {
  if (!ctx) return;
  // The picture straight from the module's memory (a view, not a copy).
  ctx.putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length),
                                 FRAME_WIDTH, FRAME_HEIGHT), 0, 0);
  if (!firstFrame) {
    firstFrame = true;
    postMessage({ type: "first-frame", ms: Math.round(performance.now() - startedAt) });
  }
}

const host = {
  now: () => performance.now(),
  post: (message) => {
    if (message.type === "quit") ended = true;
    if (message.type === "error") {
      fail(message.text);
      return;
    }
    postMessage(message);
  },
  present,
  request,
  store,
  unstore,
  wait,
};

// ---- Loading ----------------------------------------------------------------

async function fetchBytes(url, what) {
  let answer;
  try {
    answer = await fetch(url);
  } catch (e) {
    throw new Error(`${what} could not be downloaded (no connection to the server).`);
  }
  if (answer.status === 404) throw new Error(`${what} could not be downloaded (the server does not have it).`);
  if (!answer.ok) throw new Error(`${what} could not be downloaded (the server answered ${answer.status}).`);
  try {
    return new Uint8Array(await answer.arrayBuffer());
  } catch (e) {
    throw new Error(`${what} could not be downloaded (the download broke off).`);
  }
}

function openStorage() {
  return new Promise((resolve, reject) => {
    if (typeof indexedDB === "undefined" || !indexedDB) {
      reject(new Error("this browser has no storage for it"));
      return;
    }
    let r;
    try {
      r = indexedDB.open(DB_NAME, 1);
    } catch (e) {
      reject(e);
      return;
    }
    r.onupgradeneeded = () => r.result.createObjectStore(DB_STORE);
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error || new Error("the storage could not be opened"));
    r.onblocked = () => reject(new Error("the storage is held by another page of the game"));
  });
}

function readStored(database) {
  return new Promise((resolve, reject) => {
    const files = [];
    const tx = database.transaction(DB_STORE, "readonly");
    const cursor = tx.objectStore(DB_STORE).openCursor();
    cursor.onsuccess = () => {
      const c = cursor.result;
      if (!c) return;
      // A file's bytes as the page or the worker stored them; anything else
      // in the store is not the game's and is left alone.
      const v = c.value;
      if (typeof c.key === "string" && ArrayBuffer.isView(v)) files.push([c.key, new Uint8Array(v.buffer, v.byteOffset, v.byteLength)]);
      else if (typeof c.key === "string" && Object.prototype.toString.call(v) === "[object ArrayBuffer]") files.push([c.key, new Uint8Array(v)]);
      c.continue();
    };
    tx.oncomplete = () => resolve(files);
    tx.onabort = () => reject(tx.error || new Error("the stored files could not be read"));
  });
}

function cString(text) {
  const bytes = new TextEncoder().encode(text);
  const p = M._zg_alloc(bytes.length + 1);
  M.HEAPU8.set(bytes, p);
  M.HEAPU8[p + bytes.length] = 0;
  return p;
}

function copyIn(bytes) {
  const p = M._zg_alloc(bytes.length);
  M.HEAPU8.set(bytes, p);
  return p;
}

function messageOf(e) {
  return e && e.message ? e.message : String(e);
}

async function start(canvas) {
  try {
    if (canvas) {
      ctx = canvas.getContext("2d");
    }
    loading("the game");
    try {
      importScripts(BASE + "zephyrion-game.js");
      M = await ZephyrionGame({
        zgHost: host,
        locateFile: (name) => BASE + name,
        print: () => {},
        printErr: () => {},
        onAbort: (what) => fail(`The game stopped with an error (${what}). Reload the page to play again.`),
      });
    } catch (e) {
      throw new Error(`The game could not be loaded (${messageOf(e)}).`);
    }
    loading("the pictures");
    const pack = await fetchBytes(BASE + "game.pack", "The game's pictures");
    loading("your settings");
    let stored = [];
    try {
      db = await openStorage();
      stored = await readStored(db);
    } catch (e) {
      db = null;
      storageTold = true;
      tell(`The game cannot keep its settings and table in this browser (${messageOf(e)}). You can play, ` +
           "but nothing is kept once the page is closed.", true);
    }
    for (const [path, bytes] of stored) {
      const name = cString(path), data = copyIn(bytes);
      M._zg_add_file(name, data, bytes.length);
      M._zg_free(name);
      M._zg_free(data);
    }
    const p = copyIn(pack);
    const status = M._zg_start(p, pack.length);
    M._zg_free(p);
    if (status !== 0) {
      fail(M.UTF8ToString(M._zg_message()));
      return;
    }
    running = true;
    loop();
  } catch (e) {
    fail(messageOf(e));
  }
}

// ---- The loop ---------------------------------------------------------------

function loop() {
  if (!running || ended) return;
  const before = performance.now();
  let next;
  try {
    next = M._zg_step();
  } catch (e) {
    fail(`The game stopped with an error (${messageOf(e)}). Reload the page to play again.`);
    return;
  }
  work.push(Math.round((performance.now() - before) * 100) / 100);
  if (work.length >= STATS_EVERY) postMessage({ type: "frame-stats", work: work.splice(0) });
  if (next < 0) {
    running = false;
    ended = true;
    return;
  }
  setTimeout(loop, next);
}

function codeOf(code) {
  let p = codes.get(code);
  if (p === undefined) {
    p = cString(code);
    codes.set(code, p);
  }
  return p;
}

const int = (v) => (Number.isFinite(v) ? Math.trunc(v) : 0);

onmessage = (event) => {
  const m = event.data || {};
  if (m.type === "start") {
    if (!M && !ended) start(m.canvas);
    return;
  }
  if (!running || ended) return;
  switch (m.type) {
    case "key":
      if (typeof m.code === "string" && m.code.length < 64) M._zg_key(codeOf(m.code), m.down ? 1 : 0, m.repeat ? 1 : 0, m.alt ? 1 : 0);
      break;
    case "pointer":
      M._zg_pointer(int(m.x), int(m.y), int(m.dx), int(m.dy), int(m.buttons) >>> 0);
      break;
    case "button":
      M._zg_button(int(m.button), m.down ? 1 : 0, int(m.x), int(m.y));
      break;
    case "pad":
      M._zg_pad(int(m.buttons) >>> 0);
      break;
    case "active":
      M._zg_active(m.active ? 1 : 0);
      break;
    case "restore":
      M._zg_restore();
      break;
    case "stored":
      if (m.ok === false) tell(`"${m.name}" could not be stored (${m.error || "refused"}).`, true);
      break;
    default:
      break;
  }
};
