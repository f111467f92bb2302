// The viewer's worker: the game's engine (zephyrion-engine.wasm) plays the
// record and draws each shown frame on the page's canvas, handed over as an
// OffscreenCanvas. The page sends the controls; the worker answers with where
// the game stands, the sounds to play, and a message for anything that fails.
"use strict";
const FramesPerSecond = 64;
const SkipFrames = 10 * FramesPerSecond;
let M = null;            // the engine module
let ctx = null;          // the canvas's 2D context
let image = null;        // 800 x 600 ImageData
let frames = 0;          // frames in the record
let playing = false, speed = 1, due = 0, last = 0, sounds = true;

function fail(message) {
  postMessage({ type: "error", message });
  playing = false;
}

function text(ptr) {
  let s = "";
  for (let i = ptr; M.HEAPU8[i]; i++) s += String.fromCharCode(M.HEAPU8[i]);
  return s;
}

async function fetchBytes(url, what) {
  let answer;
  try {
    answer = await fetch(url);
  } catch (e) {
    throw new Error(`The ${what} could not be downloaded (no connection to the server).`);
  }
  if (answer.status === 404) throw new Error(`The ${what} is not on the server.`);
  if (!answer.ok) throw new Error(`The ${what} could not be downloaded (the server answered ${answer.status}).`);
  try {
    return new Uint8Array(await answer.arrayBuffer());
  } catch (e) {
    throw new Error(`The ${what} could not be downloaded (the download broke off).`);
  }
}

function copyIn(bytes) {
  const p = M._zv_alloc(bytes.length);
  M.HEAPU8.set(bytes, p);
  return p;
}

function where() {
  const p = M._zv_where() >> 2;
  const w = M.HEAP32.subarray(p, p + 12);
  return { frame: w[0], ms: w[1], score: w[2], stage: w[3], subStage: w[4], lives: w[5], phase: w[6],
           ended: !!w[7], atEnd: !!w[8], frames: w[9], length: w[10] };
}

function show() {
  const p = M._zv_rgba();
  image.data.set(M.HEAPU8.subarray(p, p + 800 * 600 * 4));
  ctx.putImageData(image, 0, 0);
}

function report(extra) {
  const w = where();
  const message = Object.assign({ type: "where", playing, speed }, w, extra || {});
  const n = M._zv_sound_count();
  if (n) {
    const p = M._zv_sound_events() >> 2;
    message.sounds = Array.from(M.HEAP32.subarray(p, p + n));
    M._zv_sound_clear();
  }
  postMessage(message);
  if (w.atEnd && playing) playing = false;
}

// FNV-1a (64 bits) over the canvas's pixels as 0x00RRGGBB words, little-endian:
// the hash the native engine's frames are compared by (web/FrameHash.h).
function canvasHash(d) {
  // The 64-bit product by the FNV prime 2^40 + 0x1b3, in two 32-bit halves.
  let hi = 0xcbf29ce4, lo = 0x84222325;
  for (let i = 0; i < d.length; i += 4) {
    for (const b of [d[i + 2], d[i + 1], d[i], 0]) {
      lo = (lo ^ b) >>> 0;
      const low = lo * 0x1b3;
      const carry = Math.floor(low / 4294967296);
      hi = (Math.imul(hi, 0x1b3) + carry + ((lo << 8) >>> 0)) >>> 0;
      lo = low >>> 0;
    }
  }
  return hi.toString(16).padStart(8, "0") + lo.toString(16).padStart(8, "0");
}

function tick(now) {
  if (playing) {
    due += (now - last) * FramesPerSecond / 1000 * speed;
    const n = Math.floor(due);
    if (n >= 1) {
      due -= n;
      M._zv_sound(sounds && speed <= 2 ? 1 : 0);
      M._zv_run(Math.min(n, 64 * 16), 1);
      show();
      report();
    }
  }
  last = now;
  schedule();
}

function schedule() {
  if (self.requestAnimationFrame) self.requestAnimationFrame(tick);
  else setTimeout(() => tick(performance.now()), 1000 / 60);
}

function seek(frame) {
  M._zv_sound(0);
  M._zv_seek(Math.max(2, Math.min(frame, frames)), 1);
  M._zv_sound_clear();
  due = 0;
  show();
  report({ jumped: true }); // the page's music follows the jump
}

async function start(m) {
  ctx = m.canvas.getContext("2d", { alpha: false });
  image = ctx.createImageData(800, 600);
  // Black until the first frame: never a blank white box.
  ctx.fillStyle = "#000";
  ctx.fillRect(0, 0, 800, 600);
  try {
    const engineUrl = new URL(m.engine, self.location.href).href;
    const [packBytes, recordBytes] = await Promise.all([
      fetchBytes(m.pack, "asset pack (the game's pictures)"),
      fetchBytes(m.record, "record of this game"),
      (async () => {
        try {
          importScripts(engineUrl);
        } catch (e) {
          throw new Error("The viewer's engine could not be downloaded.");
        }
        try {
          M = await ZephyrionEngine({ locateFile: (f) => new URL(f, engineUrl).href, print: () => {}, printErr: () => {} });
        } catch (e) {
          throw new Error("The viewer's engine could not be started: its download is damaged, or this browser " +
                          "cannot run WebAssembly.");
        }
      })(),
    ]);
    const t0 = performance.now();
    const pack = copyIn(packBytes);
    if (M._zv_load_pack(pack, packBytes.length) !== 0) throw new Error(text(M._zv_message()));
    M._zv_free(pack);
    const rec = copyIn(recordBytes);
    const opened = M._zv_open(rec, recordBytes.length);
    M._zv_free(rec);
    if (opened === 1) throw new Error(`This is not a game record the viewer can read (${text(M._zv_message())}).`);
    if (opened === 2) throw new Error(`This game was played under other rules: ${text(M._zv_message())}.`);
    frames = where().frames;
    if (frames < 2) throw new Error("This record holds no game to watch.");
    seek(2);
    playing = !m.paused;
    postMessage({ type: "ready", frames, length: where().length, setupMs: performance.now() - t0 });
    last = performance.now();
    schedule();
    // Copies of the world every 4 s of play, made once after the first frame
    // is shown: any seek then plays at most 4 s of game.
    setTimeout(() => { M._zv_index(); }, 0);
  } catch (e) {
    fail(e && e.message ? e.message : String(e));
  }
}

onmessage = (e) => {
  const m = e.data;
  if (m.type === "start") { start(m); return; }
  if (!M || !frames) return;
  switch (m.type) {
    case "pause": playing = !playing; if (where().atEnd) { playing = false; } last = performance.now(); due = 0; break;
    case "play": playing = m.on; last = performance.now(); due = 0; break;
    case "step": playing = false; M._zv_sound(0); M._zv_run(1, 1); show(); break;
    case "speed": speed = m.speed; due = 0; break;
    case "skip": seek(where().frame + m.seconds * FramesPerSecond); break;
    case "seek": seek(m.frame); break;
    case "restart": seek(2); playing = true; last = performance.now(); break;
    case "sound": sounds = m.on; break;
    case "hash": postMessage({ type: "hash", id: m.id, hash: canvasHash(ctx.getImageData(0, 0, 800, 600).data), frame: where().frame }); return;
    case "bench": {
      // Work per frame at 1x, and seeks across the whole record.
      const t0 = performance.now();
      const start = where().frame;
      let n = 0;
      for (; n < 640 && !where().atEnd; n++) { M._zv_run(1, 1); show(); }
      const frameMs = (performance.now() - t0) / Math.max(n, 1);
      const seeks = [];
      for (const f of m.frames) { const s = performance.now(); seek(f); seeks.push(performance.now() - s); }
      seek(start);
      postMessage({ type: "bench", id: m.id, frameMs, seeks });
      return;
    }
  }
  report();
};
