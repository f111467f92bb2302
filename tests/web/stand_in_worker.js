// A stand-in for the game's worker, for the checks of the game's page
// (tests/web/play_chromium.py serves it as game-worker.js): it keeps the
// page's side of the protocol of web/game/play.js and nothing of the game.
// It draws a test picture, reads the stored files at start as the game's
// worker does, tells the test everything the page sends it, and sends the
// page what the test asks for, over the BroadcastChannel "zephyrion-stand-in":
//   {cmd: "post", message}   posts message to the page
//   {cmd: "report"}          answers {report: {files, heard}}
//   {cmd: "throw"}           dies of an error no one catches
//   {cmd: "hang"}            runs on for ever, answering nothing
//   {cmd: "store", name, bytes}  writes a file into the storage
"use strict";
const channel = new BroadcastChannel("zephyrion-stand-in");
const heard = [];
let files = {};
let ctx = null;

function openFiles() {
  return new Promise((ok, no) => {
    const r = indexedDB.open("zephyrion");
    r.onupgradeneeded = () => { if (!r.result.objectStoreNames.contains("files")) r.result.createObjectStore("files"); };
    r.onsuccess = () => ok(r.result);
    r.onerror = () => no(r.error);
  });
}

async function readFiles() {
  const db = await openFiles();
  const out = {};
  await new Promise((ok) => {
    const c = db.transaction("files", "readonly").objectStore("files").openCursor();
    c.onsuccess = () => {
      const at = c.result;
      if (!at) { ok(); return; }
      out[at.key] = Array.from(new Uint8Array(at.value.buffer || at.value));
      at.continue();
    };
  });
  db.close();
  return out;
}

// The test picture: a one-pixel checkerboard in the top-left 64 x 64 square,
// colour bars, a white frame round the edge, and marks at the four corners.
const Colours = ["#ff0000", "#00ff00", "#0000ff", "#ffff00", "#00ffff", "#ff00ff", "#ffffff", "#808080"];
function draw() {
  ctx.fillStyle = "#000";
  ctx.fillRect(0, 0, 800, 600);
  Colours.forEach((c, i) => { ctx.fillStyle = c; ctx.fillRect(100 + i * 80, 200, 80, 200); });
  ctx.fillStyle = "#fff";
  for (let y = 0; y < 64; y++)
    for (let x = y & 1; x < 64; x += 2) ctx.fillRect(x, y, 1, 1);
  ctx.strokeStyle = "#fff";
  ctx.lineWidth = 1;
  ctx.strokeRect(0.5, 0.5, 799, 599);
  ctx.fillStyle = "#ff0000";
  ctx.fillRect(796, 596, 4, 4);
}

// Frames as the game's worker shows them, 64 a second: a square moving
// along the bottom (away from what the test reads), and the work of every
// 64 frames reported.
let frame = 0, due = 0, last = 0;
const work = [];
function tick(now) {
  due += last ? (now - last) * 64 / 1000 : 1;
  last = now;
  for (; due >= 1; due--) {
    const t0 = performance.now();
    ctx.fillStyle = "#000";
    ctx.fillRect(100, 500, 600, 8);
    ctx.fillStyle = "#0f0";
    ctx.fillRect(100 + (frame % 600), 500, 8, 8);
    frame++;
    work.push(performance.now() - t0);
    if (work.length === 64) postMessage({ type: "frame-stats", work: work.splice(0) });
  }
  schedule();
}
function schedule() {
  if (self.requestAnimationFrame) self.requestAnimationFrame(tick);
  else setTimeout(() => tick(performance.now()), 1000 / 60);
}

channel.onmessage = async (e) => {
  const c = e.data;
  switch (c.cmd) {
    case "post": postMessage(c.message); break;
    case "report": channel.postMessage({ report: { files, heard } }); break;
    case "throw": setTimeout(() => { throw new Error("the stand-in fell over"); }, 0); break;
    case "hang": for (;;); // eslint-disable-line no-constant-condition
    case "store": {
      const db = await openFiles();
      const t = db.transaction("files", "readwrite");
      t.objectStore("files").put(new Uint8Array(c.bytes), c.name);
      t.oncomplete = () => { db.close(); channel.postMessage({ stored: c.name }); };
      break;
    }
  }
};

onmessage = async (e) => {
  const m = e.data;
  if (m.type === "start") {
    const said = { type: "start", width: m.canvas.width, height: m.canvas.height };
    heard.push(said);
    channel.postMessage({ heard: said });
    postMessage({ type: "loading", what: "the stand-in" });
    ctx = m.canvas.getContext("2d", { alpha: false });
    files = await readFiles();
    draw();
    postMessage({ type: "first-frame", ms: performance.now() });
    schedule();
    return;
  }
  heard.push(m);
  channel.postMessage({ heard: m });
};
