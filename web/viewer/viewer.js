// The viewer page: the game's engine plays the record in a worker
// (engine-worker.js) and draws on the canvas; this script wires the
// controls, the keyboard and the timeline to it and shows where the game
// stands. The keys are the in-game viewer's: Space, Enter or P pause, S or
// "." one frame forward, Left and Right 10 s back and forward, Up or + faster,
// Down or - slower, Home back to the start, Esc back to the table.
"use strict";
(function () {
  const root = document.getElementById("viewer");
  const canvas = document.getElementById("screen");
  const message = document.getElementById("message");
  const timeline = document.getElementById("timeline");
  const clock = document.getElementById("clock");
  const speedLabel = document.getElementById("speed");
  const pauseButton = document.getElementById("pause");
  const status = document.getElementById("status");
  const Speeds = [0.25, 0.5, 1, 2, 4, 8, 16];
  let speedIndex = 2;
  let frames = 0, dragging = false, failed = false;
  const state = { ready: false, failed: false, message: "", where: null, firstFrameMs: 0, hashes: {}, bench: {} };
  window.viewerState = state;

  function showMessage(text) {
    failed = true;
    state.failed = true;
    state.message = text;
    message.textContent = text;
    message.hidden = false;
    root.classList.add("failed");
  }

  function time(ms) {
    const s = Math.floor(ms / 1000);
    return Math.floor(s / 60) + ":" + String(s % 60).padStart(2, "0");
  }

  if (!window.Worker || !canvas.transferControlToOffscreen) {
    showMessage("This browser cannot run the viewer (it needs Web Workers and OffscreenCanvas).");
    return;
  }
  let worker;
  try {
    worker = new Worker(root.dataset.base + "engine-worker.js");
  } catch (e) {
    showMessage("The viewer could not start: " + e.message);
    return;
  }
  // Nothing heard from the worker in time: say so rather than hang.
  const watchdog = setTimeout(() => {
    if (!state.ready && !failed) showMessage("The game could not be loaded in time; try again later.");
  }, 30000);
  worker.onerror = (e) => {
    e.preventDefault();
    if (!failed) showMessage("The viewer stopped: " + (e.message || "its engine could not run") + ".");
  };

  worker.onmessage = (e) => {
    const m = e.data;
    switch (m.type) {
      case "error":
        clearTimeout(watchdog);
        showMessage(m.message);
        break;
      case "ready":
        clearTimeout(watchdog);
        frames = m.frames;
        timeline.max = String(frames);
        state.ready = true;
        // Since the navigation began: the click on Watch.
        state.firstFrameMs = performance.now();
        state.setupMs = m.setupMs;
        root.classList.add("ready");
        break;
      case "where":
        state.where = m;
        if (!dragging) timeline.value = String(m.frame);
        clock.textContent = time(m.ms) + " / " + time(m.length);
        status.textContent = "Stage " + m.stage + " \u00b7 score " + m.score.toLocaleString("en-US");
        pauseButton.textContent = m.playing ? "\u275a\u275a" : "\u25b6";
        pauseButton.title = m.playing ? "pause (Space)" : "play (Space)";
        speedLabel.textContent = ({ 0.25: "\u00bc", 0.5: "\u00bd" }[m.speed] || String(m.speed)) + "\u00d7";
        if (m.sounds) play(m.sounds);
        if (m.jumped) musicMoved = true;
        music(m);
        break;
      case "hash":
        state.hashes[m.id] = { hash: m.hash, frame: m.frame };
        break;
      case "bench":
        state.bench[m.id] = m;
        break;
    }
  };

  const offscreen = canvas.transferControlToOffscreen();
  const params = new URLSearchParams(location.search);
  worker.postMessage({ type: "start", canvas: offscreen, engine: root.dataset.base + "zephyrion-engine.js",
                       pack: root.dataset.base + "play.pack", record: root.dataset.record,
                       paused: params.has("paused") }, [offscreen]);

  const send = (m) => { if (state.ready) worker.postMessage(m); };
  const setSpeed = (i) => { speedIndex = Math.max(0, Math.min(Speeds.length - 1, i)); send({ type: "speed", speed: Speeds[speedIndex] }); };
  const actions = {
    pause: () => send({ type: "pause" }),
    step: () => send({ type: "step" }),
    back: () => send({ type: "skip", seconds: -10 }),
    forward: () => send({ type: "skip", seconds: 10 }),
    slower: () => setSpeed(speedIndex - 1),
    faster: () => setSpeed(speedIndex + 1),
    restart: () => send({ type: "restart" }),
  };
  for (const button of document.querySelectorAll("#controls button[data-act]"))
    button.addEventListener("click", () => { unlockSound(); actions[button.dataset.act](); });
  // The timeline: a click or a drag seeks (mouse, touch and keys alike).
  timeline.addEventListener("input", () => { dragging = true; send({ type: "seek", frame: Number(timeline.value) }); });
  timeline.addEventListener("change", () => { dragging = false; send({ type: "seek", frame: Number(timeline.value) }); });
  canvas.addEventListener("click", () => { unlockSound(); actions.pause(); });
  document.addEventListener("keydown", (e) => {
    if (e.target === timeline && (e.key === "ArrowLeft" || e.key === "ArrowRight")) return;
    const key = { " ": "pause", Enter: "pause", p: "pause", P: "pause", s: "step", S: "step", ".": "step",
                  ArrowLeft: "back", ArrowRight: "forward", ArrowUp: "faster", "+": "faster",
                  ArrowDown: "slower", "-": "slower", Home: "restart" }[e.key];
    if (e.key === "Escape") { location.href = "/"; return; }
    if (!key || e.ctrlKey || e.altKey || e.metaKey) return;
    if (e.target.tagName === "BUTTON" && (e.key === " " || e.key === "Enter")) return; // the button's own click
    e.preventDefault();
    unlockSound();
    actions[key]();
  });

  // The game's sounds (sound.js): the effects the worker reports, panned
  // and as loud as in the game, once the page may play.
  const sound = window.ZephyrionSound ? ZephyrionSound(root.dataset.base, (root.dataset.sounds || "").split(",")) : null;
  // The music: one pass of each module, rendered at the level the game
  // plays it; the play module during the game, the menus' after its end.
  const [playTune, menuTune] = (root.dataset.music || "").split(",");
  function unlockSound() {
    if (!sound || !root.dataset.sounds || !sound.unlock()) return;
    for (const name of [playTune, menuTune])
      if (name) sound.load(name).then(() => { if (state.where) music(state.where); }, () => {});
  }

  // As in the game's own viewer, the music plays on at 1x whatever the
  // game's speed, and while it is paused; it follows the game where the
  // game jumps (a seek, a skip, a restart) and at its end. Each module
  // starts over from its beginning when it has run through, as in the game,
  // so after a jump the play module stands at the game's time since its
  // start modulo one pass.
  let musicMoved = false;
  state.music = { kind: "", offset: 0, starts: 0 };
  function music(w) {
    if (!sound || !sound.started) return;
    const kind = w.ended || w.atEnd ? "menu" : "play";
    const buffer = sound.loaded(kind === "play" ? playTune : menuTune);
    if (!buffer || (kind === state.music.kind && !musicMoved)) return;
    musicMoved = false;
    const offset = kind === "play" ? (w.ms / 1000) % buffer.duration : 0;
    sound.loop(kind === "play" ? playTune : menuTune, offset);
    state.music = { kind, offset, ms: w.ms, frames: buffer.length, starts: state.music.starts + 1 };
  }
  function play(events) {
    if (!sound) return;
    for (let i = 0; i + 3 < events.length; i += 4)
      if (events[i] === 1) sound.effect(events[i + 1], events[i + 2], events[i + 3]);
  }

  // For the checks and the benchmark (tests/web/viewer_chromium.py).
  state.send = send;
  state.hash = (id) => worker.postMessage({ type: "hash", id });
  state.benchmark = (id, seekFrames) => worker.postMessage({ type: "bench", id, frames: seekFrames });
})();
