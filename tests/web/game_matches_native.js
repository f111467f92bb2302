// The whole game in WebAssembly (zephyrion-game) against the same game built
// natively on the same browser platform (web-game-reference), under Node:
// the same script of the page's messages (tests/web/game-*.txt: "STEP WHAT
// ARGS", given before that step of the loop; "expect state N" checks where the
// input has brought the game) must give the same frames, the
// same messages for the page, the same stored files and the same record; and
// the record of the browser's game, played again by the native engine, must
// end where the browser's game ended.
//   node game_matches_native.js GAME_JS GAME_REFERENCE NATIVE_REFERENCE PACK SCRIPT OUT_DIR [NAME=FILE...]
//     [--expect=TYPE...]
// NAME=FILE: a file the browser has stored for the game; --expect=TYPE: a
// message of that type must reach the page. OUT_DIR gets the record and a PNG
// of each frame the script hashes.
//   node game_matches_native.js --bench GAME_JS PACK SCRIPT
// prints the milliseconds of work per step of the loop in play (figures only).
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { execFileSync } = require("child_process");

const args = process.argv.slice(2);
const bench = args[0] === "--bench";
const [gameJs, gameReference, nativeReference, packPath, scriptPath, outDir, ...rest] = bench
  ? [args[1], null, null, args[2], args[3], null]
  : args;
const stored = (rest || []).filter((a) => !a.startsWith("--expect="));
const expected = (rest || []).filter((a) => a.startsWith("--expect=")).map((a) => a.slice(9));

function fnv(bytes) {
  let h = 0xcbf29ce484222325n;
  for (const b of bytes) h = BigInt.asUintN(64, (h ^ BigInt(b)) * 0x100000001b3n);
  return h.toString(16).padStart(16, "0");
}

function png(file, rgba, width, height) {
  const raw = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++) Buffer.from(rgba.buffer, rgba.byteOffset + y * width * 4, width * 4).copy(raw, y * (width * 4 + 1) + 1);
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, "ascii");
    data.copy(out, 8);
    out.writeUInt32BE(crc(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  fs.writeFileSync(file, Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header),
    chunk("IDAT", zlib.deflateSync(raw)), chunk("IEND", Buffer.alloc(0))]));
}

// The script's lines in the order of their steps.
function readScript(file) {
  const lines = [];
  for (const line of fs.readFileSync(file, "utf8").split("\n")) {
    const m = /^(\d+)\s+(\S+)\s*(.*)$/.exec(line);
    if (m && line[0] !== "#") lines.push({ step: Number(m[1]), what: m[2], rest: m[3].split(/\s+/).filter((s) => s) });
  }
  return lines.map((l, i) => [l, i]).sort((a, b) => a[0].step - b[0].step || a[1] - b[1]).map((p) => p[0]);
}

// The path of an address the game asks for (the native build names its own
// score server; the browser's goes to the page's origin).
const pathOf = (url) => url.replace(/^[a-z]+:\/\/[^/]*/, "");

async function runModule(script, files, pngDir) {
  const lines = [];
  let step = 0, status = 0, frame = null;
  const host = {
    now: () => 0,
    post: (m) => lines.push(`${step} post ${JSON.stringify(m)}`),
    present: (rgba) => { frame = rgba; },
    request: (method, url, body) => {
      lines.push(`${step} request ${method} ${pathOf(url)} ${body.length}`);
      return { status, body: null };
    },
    store: (p, bytes) => lines.push(`${step} store ${p} ${bytes.length} ${fnv(bytes)}`),
    unstore: (p) => lines.push(`${step} unstore ${p}`),
    wait: () => {},
  };
  const M = await require(path.resolve(gameJs))({ zgHost: host });
  const text = (p) => M.UTF8ToString(p);
  const cString = (s) => {
    const bytes = Buffer.from(s, "utf8");
    const p = M._zg_alloc(bytes.length + 1);
    M.HEAPU8.set(bytes, p);
    M.HEAPU8[p + bytes.length] = 0;
    return p;
  };
  for (const [name, bytes] of files) {
    const n = cString(name), d = M._zg_alloc(bytes.length);
    M.HEAPU8.set(bytes, d);
    M._zg_add_file(n, d, bytes.length);
    M._zg_free(n);
    M._zg_free(d);
  }
  M._zg_set_clock(0);
  const pack = fs.readFileSync(packPath);
  const p = M._zg_alloc(pack.length);
  M.HEAPU8.set(pack, p);
  const started = M._zg_start(p, pack.length);
  M._zg_free(p);
  if (started !== 0) {
    lines.push(`0 error ${text(M._zg_message())}`);
    return { lines, M };
  }
  const work = [];
  let at = 0;
  for (step = 1; ; step++) {
    let end = false;
    while (at < script.length && script[at].step <= step) {
      const { what, rest } = script[at++];
      const n = (i) => Number(rest[i] || 0);
      if (what === "key") {
        const c = cString(rest[0]);
        M._zg_key(c, rest[1] === "down" ? 1 : 0, rest.includes("repeat") ? 1 : 0, rest.includes("alt") ? 1 : 0);
        M._zg_free(c);
      } else if (what === "pointer") M._zg_pointer(n(0), n(1), n(2), n(3), n(4));
      else if (what === "button") M._zg_button(n(0), rest[1] === "down" ? 1 : 0, n(2), n(3));
      else if (what === "pad") M._zg_pad(n(0));
      else if (what === "active") M._zg_active(n(0));
      else if (what === "restore") M._zg_restore();
      else if (what === "server") status = n(0);
      else if (what === "hash") {
        lines.push(`${step} hash ${text(M._zg_frame_hash())} ${text(M._zg_facts())}`);
        if (pngDir && frame) png(path.join(pngDir, `frame-${step}.png`), frame, 800, 600);
      } else if (what === "facts") lines.push(`${step} facts ${text(M._zg_facts())}`);
      else if (what === "expect") {
        // "expect state N": where the script's input must have brought the
        // game; "expect ended": the game has ended before this step.
        const facts = text(M._zg_facts());
        if (rest[0] === "ended") lines.push(`${step} UNEXPECTED not ended: ${facts}`);
        else if (!new RegExp(`(^| )${rest[0]} ${rest[1]}( |$)`).test(facts)) lines.push(`${step} UNEXPECTED ${facts}`);
      } else if (what === "end") end = true;
    }
    // The script's last line ends the run.
    if (end || at >= script.length) break;
    M._zg_set_clock(Math.floor((step * 1000 + 63) / 64));
    const t0 = process.hrtime.bigint();
    const next = M._zg_step();
    work.push([Number(process.hrtime.bigint() - t0) / 1e6, text(M._zg_facts())]);
    if (next < 0) {
      lines.push(`${step} ended`);
      // Only where the script expects it: no state left to reach, its end expected.
      const left = script.slice(at).filter((l) => l.what === "expect");
      if (left.length && (left.some((l) => l.rest[0] !== "ended") || !left.some((l) => l.rest[0] === "ended")))
        lines.push(`${step} UNEXPECTED ended before the script's step ${left[0].step}`);
      break;
    }
  }
  return { lines, M, work };
}

async function compare() {
  fs.mkdirSync(outDir, { recursive: true });
  const files = stored.map((a) => {
    const eq = a.indexOf("=");
    return [a.slice(0, eq), fs.readFileSync(a.slice(eq + 1))];
  });
  const nativeRecord = path.join(outDir, "native.rec"), webRecord = path.join(outDir, "web.rec");
  const native = execFileSync(gameReference, [packPath, scriptPath, nativeRecord, ...stored],
    { encoding: "utf8", maxBuffer: 1 << 28 }).trim().split("\n").map((l) => {
    const m = /^(\d+) post (.*)$/.exec(l);
    if (m) return `${m[1]} post ${JSON.stringify(JSON.parse(m[2]))}`;
    const r = /^(\d+) request (\S+) (\S+) (\d+)$/.exec(l);
    return r ? `${r[1]} request ${r[2]} ${pathOf(r[3])} ${r[4]}` : l;
  });
  const { lines: web, M } = await runModule(readScript(scriptPath), files, outDir);
  let bad = 0;
  for (let i = 0; i < Math.max(web.length, native.length); i++) {
    if (web[i] === native[i]) continue;
    if (bad++ < 10) console.log(`DIFFERS at line ${i + 1}:\n  WebAssembly: ${web[i]}\n  native:      ${native[i]}`);
  }
  for (const l of web.filter((l) => / UNEXPECTED /.test(l))) {
    console.log(`UNEXPECTED: the script expected otherwise at step ${l}`);
    bad++;
  }
  const hashes = web.filter((l) => / hash /.test(l));
  for (const l of hashes) console.log(l);
  console.log(`${web.length} lines (${hashes.length} frames hashed, ` +
              `${web.filter((l) => / post /.test(l)).length} messages for the page, ` +
              `${web.filter((l) => / store /.test(l)).length} files stored): ${bad ? `${bad} differ` : "the same"}`);

  for (const l of web.filter((l) => / post \{"type":"(message|error)"/.test(l))) console.log(l);
  for (const type of expected)
    if (!web.some((l) => l.includes(` post {"type":"${type}"`))) {
      console.log(`MISSING: no "${type}" message reached the page`);
      bad++;
    }

  // The browser game's record, and where its game ended.
  const record = Buffer.from(M.HEAPU8.subarray(M._zg_record(), M._zg_record() + M._zg_record_size()));
  fs.writeFileSync(webRecord, record);
  if (record.length) {
    if (!record.equals(fs.readFileSync(nativeRecord))) {
      console.log("DIFFERS: the browser game's record is not the native game's");
      bad++;
    }
    const ended = web.filter((l) => / game 1 /.test(l)).pop() || "";
    const facts = /score (\d+) stage (\d+) lives \S+ frame (\d+)/.exec(ended);
    const replayed = execFileSync(nativeReference, ["end", webRecord], { encoding: "utf8" }).trim();
    const end = / status ok score (\d+) stage (\d+) hash \S+ frames (\d+)$/.exec(replayed);
    const same = facts && end && facts[1] === end[1] && facts[2] === end[2] && facts[3] === end[3];
    console.log(`the browser game's record played natively: ${replayed}`);
    console.log(`  the browser game ended at: ${ended}`);
    if (!same) {
      console.log("DIFFERS: the record played natively does not end where the browser game ended");
      bad++;
    }
  }
  return bad;
}

async function benchmark() {
  const { work } = await runModule(readScript(scriptPath), [], null);
  const play = work.filter(([, facts]) => /^state 2 game 1 /.test(facts)).map(([ms]) => ms).sort((a, b) => a - b);
  const at = (q) => play[Math.min(play.length - 1, Math.floor(q * play.length))];
  const mean = play.reduce((a, b) => a + b, 0) / play.length;
  console.log(`work per step of the loop in play (${play.length} steps, WebAssembly under Node, the frame ` +
              `handed over but not drawn): mean ${mean.toFixed(2)} ms, median ${at(0.5).toFixed(2)} ms, ` +
              `95th ${at(0.95).toFixed(2)} ms, 99th ${at(0.99).toFixed(2)} ms, worst ${play[play.length - 1].toFixed(2)} ms`);
  return 0;
}

(bench ? benchmark() : compare()).then((bad) => {
  console.log(bad ? "FAILED" : "PASSED");
  process.exit(bad ? 1 : 0);
}, (e) => {
  console.log(`FAILED: ${e && e.stack ? e.stack : e}`);
  process.exit(1);
});
