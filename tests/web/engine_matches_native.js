// The determinism guard of the web build, under Node: the WebAssembly engine
// against the native build on the same inputs.
//   node engine_matches_native.js corpus ENGINE_JS NATIVE_REFERENCE RECORD...
//     every record plays to the same end (status, score, stage, state hash, frames)
//   node engine_matches_native.js maths ENGINE_JS NATIVE_REFERENCE
//     every maths call of the rules on every input it can be given (web/RulesMaths.h)
//     gives what the game keeps of it the same; the shots' angles bit for bit
//   node engine_matches_native.js sounds ENGINE_JS NATIVE_REFERENCE RECORD...
//     the effects the engine reports for the page enter the mix as on the
//     desktop: the effects of play 18 dB under their own level (services/DXSounds.h)
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");

const [mode, enginePath, native, ...records] = process.argv.slice(2);

function text(M, ptr) {
  let s = "";
  for (let i = ptr; M.HEAPU8[i]; i++) s += String.fromCharCode(M.HEAPU8[i]);
  return s;
}

async function corpus(M) {
  if (records.length === 0) throw new Error("no records given");
  const nativeLines = execFileSync(native, ["end", ...records], { encoding: "utf8" }).trim().split("\n");
  let bad = 0;
  records.forEach((file, i) => {
    const bytes = fs.readFileSync(file);
    const p = M._zv_alloc(bytes.length);
    M.HEAPU8.set(bytes, p);
    const opened = M._zv_open(p, bytes.length);
    M._zv_free(p);
    const t0 = process.hrtime.bigint();
    const web = opened === 0 ? `${file}: ${text(M, M._zv_play_to_end())}` : `${file}: open ${text(M, M._zv_message())}`;
    const ms = Number(process.hrtime.bigint() - t0) / 1e6;
    const same = web === nativeLines[i];
    const ok = same && / status ok /.test(web);
    console.log(`${ok ? "same" : "DIFFERS"}: ${web} (${ms.toFixed(0)} ms in WebAssembly)`);
    if (!same) console.log(`  native: ${nativeLines[i]}`);
    if (!ok) bad++;
  });
  return bad;
}

async function maths(M) {
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "zephyrion-maths-")), "native.bin");
  execFileSync(native, ["maths", out]);
  const n = fs.readFileSync(out);
  const nativeWords = new Uint32Array(n.buffer, n.byteOffset, n.length / 4);
  const count = M._zv_maths_count();
  const p = M._zv_maths() >> 2;
  const web = M.HEAPU32.subarray(p, p + count);
  if (web.length !== nativeWords.length) {
    console.log(`DIFFERS: ${web.length} words in WebAssembly, ${nativeWords.length} natively`);
    return 1;
  }
  let at = 1, bad = 0, lastBit = 0, kept = 0;
  const inputs = web[at++];
  for (let i = 0; i < inputs; i++, at += 3) {
    const y = i - 32768;
    if (web[at] !== nativeWords[at]) {
      kept++;
      if (bad++ < 10) console.log(`DIFFERS: the weave keeps ${web[at] | 0} in WebAssembly, ${nativeWords[at] | 0} natively, for Y = ${y}`);
    }
    if (web[at + 1] !== nativeWords[at + 1] || web[at + 2] !== nativeWords[at + 2]) lastBit++;
  }
  const angles = web[at++];
  for (let i = 0; i < angles; i++, at += 6) {
    for (let k = 0; k < 6; k++)
      if (web[at + k] !== nativeWords[at + k]) {
        if (bad++ < 20) console.log(`DIFFERS: shot angle ${i}, word ${k}: ${web[at + k]} in WebAssembly, ${nativeWords[at + k]} natively`);
      }
  }
  console.log(`sin(Y / 70.0): ${inputs} inputs, the value kept differs for ${kept}; ` +
              `the sine itself differs in its last bits for ${lastBit} of them (not kept by the rules)`);
  console.log(`shots: cos and sin of ${angles} angles, ${bad ? "NOT " : ""}bit for bit the same`);
  return bad;
}

async function sounds(M) {
  const headroom = -1800, menuClick = 0;
  let bad = 0, effects = 0;
  for (const file of records) {
    const bytes = fs.readFileSync(file);
    const p = M._zv_alloc(bytes.length);
    M.HEAPU8.set(bytes, p);
    const opened = M._zv_open(p, bytes.length);
    M._zv_free(p);
    if (opened !== 0) { console.log(`DIFFERS: ${file} does not open`); bad++; continue; }
    M._zv_sound(1);
    while (M._zv_run(600, 0) > 0) {
      const n = M._zv_sound_count(), q = M._zv_sound_events() >> 2;
      const events = M.HEAP32.subarray(q, q + n);
      for (let i = 0; i + 3 < n; i += 4) {
        if (events[i] !== 1) continue;
        effects++;
        const [id, volume] = [events[i + 1], events[i + 3]];
        const ok = volume >= -10000 && (id === menuClick ? volume <= 0 : volume <= headroom);
        if (!ok && bad++ < 10) console.log(`DIFFERS: ${file}: effect ${id} at ${volume} (headroom ${headroom})`);
      }
      M._zv_sound_clear();
    }
    M._zv_sound(0);
  }
  console.log(`${effects} effects reported for the page`);
  return effects === 0 ? 1 : bad;
}

require(path.resolve(enginePath))().then(async (M) => {
  const modes = { corpus, maths, sounds };
  const bad = modes[mode] ? await modes[mode](M) : 1;
  console.log(bad ? `FAILED: ${bad} differ` : "PASSED");
  process.exit(bad ? 1 : 0);
}, (e) => { console.log(`FAILED: the engine did not start: ${e}`); process.exit(1); });
