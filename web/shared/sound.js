// The game's sound in a page, shared by the viewer (viewer.js) and the game
// (play.js): the seven effects, each played with the pan and volume the game
// gives it in the desktop mixer's units, and the two music modules, each one
// pass rendered at build time and looped. Browsers let a page make sound only
// after the player's first input: unlock() is called from the page's input
// handlers and does nothing until then. The sound is silent while the page
// is hidden, and while the page mutes it (the boss key's cover).
"use strict";
window.ZephyrionSound = function (base, effectNames) {
  const names = effectNames || [0, 1, 2, 3, 4, 5, 6].map((id) => "effect-" + id + ".wav");
  let audio = null, master = null, tune = null, muted = false;
  const effects = [], buffers = {}, loading = {};
  // For the checks: whether sound runs, what was played, what loops.
  const state = { started: false, running: false, played: 0, last: null, tune: null, starts: 0, muted: false };

  // DirectSound's units: hundredths of a decibel under full loudness; the
  // pan attenuates one side only (left for a pan to the right, right for a
  // pan to the left); -10000 and below is silence.
  function gain(att) { return att <= -10000 ? 0 : Math.pow(10, att / 2000); }
  function sides(pan, volume) {
    return [gain(volume - Math.max(pan, 0)), gain(volume + Math.min(pan, 0))];
  }

  function fetchSound(name) {
    if (!loading[name]) {
      loading[name] = fetch(base + name).then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(r.status))))
        .then((b) => audio.decodeAudioData(b)).then((buffer) => { buffers[name] = buffer; return buffer; });
      loading[name].catch(() => {});
    }
    return loading[name];
  }

  function follow() {
    if (!audio) return;
    const quiet = muted || document.hidden;
    state.muted = quiet;
    if (quiet) audio.suspend(); else audio.resume();
  }

  const sound = {
    state,
    // Called on every input of the player; true the first time sound starts.
    unlock() {
      if (audio) {
        // Made before the page might play (a controller's press): going now.
        if (!muted && !document.hidden && audio.state === "suspended") audio.resume();
        return false;
      }
      if (!window.AudioContext) return false;
      audio = new AudioContext();
      master = audio.createGain();
      master.connect(audio.destination);
      state.started = true;
      audio.onstatechange = () => { state.running = audio.state === "running"; };
      state.running = audio.state === "running";
      names.forEach((name, id) => fetchSound(name).then((buffer) => { effects[id] = buffer; }));
      document.addEventListener("visibilitychange", follow);
      follow();
      return true;
    },
    get started() { return !!audio; },
    effect(id, pan, volume) {
      if (!audio || !effects[id]) return;
      const [left, right] = sides(pan, volume);
      const source = audio.createBufferSource();
      source.buffer = effects[id];
      const merger = audio.createChannelMerger(2);
      [left, right].forEach((g, side) => {
        const node = audio.createGain();
        node.gain.value = g;
        source.connect(node).connect(merger, 0, side);
      });
      merger.connect(master);
      source.start();
      state.played++;
      state.last = { id, left, right };
    },
    // A module's buffer once fetched and decoded (null before).
    loaded(name) { return buffers[name] || null; },
    // Fetches a module; the promise gives its buffer.
    load(name) { return audio ? fetchSound(name) : Promise.reject(new Error("no sound yet")); },
    // Loops the module from offset seconds (its buffer must be loaded).
    loop(name, offset) {
      sound.stop();
      if (!audio || !buffers[name]) return;
      tune = audio.createBufferSource();
      tune.buffer = buffers[name];
      tune.loop = true;
      tune.connect(master);
      tune.start(0, offset || 0);
      state.starts++;
      state.tune = { name, offset: offset || 0, frames: tune.buffer.length };
    },
    stop() {
      if (tune) tune.stop();
      tune = null;
      state.tune = null;
    },
    mute(on) {
      muted = on;
      follow();
    },
  };
  return sound;
};
