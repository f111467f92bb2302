// The game's page: the whole game runs in a worker (game-worker.js) and draws
// its 800 x 600 frames on the page's canvas, handed over as an
// OffscreenCanvas. This script fits the canvas to the window with crisp
// pixels, sends the player's keys, mouse, touches and controller to the game,
// plays the sounds and music it asks for (sound.js), follows the page's focus
// and visibility, covers the game for the boss key, switches full screen,
// shows the game's messages, and saves and loads "Config.cfg" in the
// browser's storage. Nothing of the game's rules lives here.
"use strict";
(function () {
  const root = document.getElementById("game");
  const base = root.dataset.base;
  const stage = document.getElementById("stage");
  const canvas = document.getElementById("screen");
  const cover = document.getElementById("cover");
  const box = document.getElementById("message");
  const boxText = document.getElementById("message-text");
  const boxActions = document.getElementById("message-actions");
  const progress = document.getElementById("progress");
  const notes = document.getElementById("notes");
  const FrameW = 800, FrameH = 600;
  // How long the first picture may take before the page says the game did
  // not start; once the game reports its frames (every 64), how long a
  // silence while the page is shown means it stopped (?wait=, ?silent=).
  const params = new URLSearchParams(location.search);
  const FirstFrameSeconds = Number(params.get("wait")) || 30;
  const SilentSeconds = Number(params.get("silent")) || 60;

  // What the page does, for the checks (tests/web/play_chromium.py).
  const state = {
    firstFrame: false, firstFrameMs: 0, workerMs: 0, failed: false, ended: false, message: "", notes: [],
    active: true, covered: false, fullscreen: false, cursor: true, scale: 0, picture: null, music: 0, work: [], frames: 0, statsAt: [],
    opened: [], stored: [],
  };
  window.playState = state;

  // --- The picture: 800 x 600 scaled to fit, by a whole factor where one
  // fits (in device pixels), each frame pixel a square of screen pixels,
  // centred on black.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const w = stage.clientWidth * ratio, h = stage.clientHeight * ratio;
    if (!w || !h) return;
    let scale = Math.min(w / FrameW, h / FrameH);
    if (scale >= 1) scale = Math.floor(scale);
    // Under 1x no pixel can stay whole: smoothed, a line one pixel thin and
    // the small texts stay readable where every other one would be dropped.
    canvas.classList.toggle("smooth", scale < 1);
    const cssW = Math.floor(FrameW * scale) / ratio, cssH = Math.floor(FrameH * scale) / ratio;
    canvas.style.width = cssW + "px";
    canvas.style.height = cssH + "px";
    // Its corner on a whole device pixel, so that no row or column is shared.
    canvas.style.transform = "";
    const r = canvas.getBoundingClientRect();
    const dx = Math.round(r.left * ratio) / ratio - r.left, dy = Math.round(r.top * ratio) / ratio - r.top;
    if (dx || dy) canvas.style.transform = "translate(" + dx + "px," + dy + "px)";
    state.scale = scale;
    state.picture = { width: cssW, height: cssH };
  }
  if (window.ResizeObserver) new ResizeObserver(fit).observe(stage);
  window.addEventListener("resize", fit);
  fit();

  // --- Messages: a note for a while (or until dismissed), and the box that
  // stands in for the picture when the game cannot go on.
  function button(text, act) {
    const b = document.createElement("button");
    b.type = "button";
    b.textContent = text;
    b.addEventListener("click", act);
    return b;
  }
  function note(text, lasting, link) {
    const n = document.createElement("div");
    n.className = "note";
    n.textContent = text;
    if (link) {
      const a = document.createElement("a");
      a.href = link;
      a.target = "_blank";
      a.rel = "noopener";
      a.textContent = link;
      n.append(" ", a);
    }
    const close = () => { n.remove(); canvas.focus(); };
    if (lasting) n.append(button("OK", close));
    else setTimeout(() => n.remove(), 8000);
    notes.append(n);
    state.notes.push(text);
  }
  function showBox(text, actions) {
    boxText.textContent = text;
    boxActions.replaceChildren(...actions);
    box.hidden = false;
    state.message = text;
  }
  const playAgain = () => button("Play again", () => location.reload());
  const worldTable = () => {
    const a = document.createElement("a");
    a.href = document.getElementById("home").href;
    a.textContent = "World table";
    return a;
  };
  let worker = null, watchdog = 0, heartbeat = 0;
  function fail(text) {
    if (state.failed) return;
    state.failed = true;
    clearTimeout(watchdog);
    clearTimeout(heartbeat);
    root.classList.add("failed");
    progress.textContent = "";
    showBox(text, [playAgain(), worldTable()]);
    if (sound) sound.stop();
    if (worker) worker.terminate();
  }
  const running = () => worker && !state.failed && !state.ended;
  const send = (m) => { if (running()) worker.postMessage(m); };

  // --- Sound: started on the player's first input (browsers allow no
  // sooner), with the module the game last asked for.
  const sound = window.ZephyrionSound ? ZephyrionSound(base) : null;
  state.sound = sound ? sound.state : null;
  const tuneName = (module) => "music-" + module + ".ogg";
  function music(module) {
    state.music = module;
    if (!sound || !sound.started) return;
    if (!module) { sound.stop(); return; }
    sound.load(tuneName(module)).then(() => { if (state.music === module) sound.loop(tuneName(module), 0); }, () => {});
  }
  function firstInput() {
    if (sound && sound.unlock() && state.music) music(state.music);
    if (wantFullscreen && !document.fullscreenElement) enterFullscreen();
  }

  // --- Full screen: the browser grants it only during the player's click or
  // key, so the page asks at Alt+Enter itself and, when the game asks at
  // another time (its saved option at start, its options screen), at the
  // player's next input.
  let wantFullscreen = false, toldGesture = false;
  function enterFullscreen() {
    if (document.fullscreenElement || !stage.requestFullscreen) return;
    stage.requestFullscreen({ navigationUI: "hide" }).catch(() => {
      if (toldGesture || !wantFullscreen) return;
      toldGesture = true;
      note("The browser goes full screen only at a click or a key: at your next one.", false);
    });
  }
  function leaveFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  }
  // The game's display option switches with Alt+Enter in every state: the
  // page tells it so when full screen changes on the page's side.
  function altEnter() {
    send({ type: "key", code: "Enter", down: true, repeat: false, alt: true });
    send({ type: "key", code: "Enter", down: false, repeat: false, alt: true });
  }
  document.addEventListener("fullscreenchange", () => {
    state.fullscreen = !!document.fullscreenElement;
    // Left by the browser (Esc, its own controls): the game follows.
    if (!document.fullscreenElement && wantFullscreen) {
      wantFullscreen = false;
      altEnter();
    }
    fit();
    canvas.focus();
  });
  document.getElementById("fullscreen").addEventListener("click", () => {
    wantFullscreen = !document.fullscreenElement;
    if (wantFullscreen) enterFullscreen(); else leaveFullscreen();
    altEnter();
    canvas.focus();
  });

  // --- The boss key: a plain cover, no picture and no sound, until a click or a key.
  function coverUp() {
    state.covered = true;
    cover.hidden = false;
    canvas.classList.add("hidden");
    if (sound) sound.mute(true);
  }
  function uncover() {
    state.covered = false;
    cover.hidden = true;
    canvas.classList.remove("hidden");
    if (sound) sound.mute(false);
    send({ type: "restore" });
    canvas.focus();
  }

  // --- Focus and visibility: a page in the background pauses the game, as
  // a window losing the focus does on the desktop.
  let focused = true;
  function followActive() {
    const active = focused && !document.hidden;
    if (active === state.active) return;
    state.active = active;
    // A page in the background hears no key go up: the keys held are let go now.
    if (!active) for (const code of held) send({ type: "key", code, down: false, repeat: false, alt: false });
    if (!active) held.clear();
    send({ type: "active", active });
  }
  window.addEventListener("blur", () => { focused = false; followActive(); });
  window.addEventListener("focus", () => { focused = true; followActive(); });
  document.addEventListener("visibilitychange", followActive);

  // --- The keyboard. Every key goes to the game while the page has the
  // focus and none of the page's own controls has it; the browser's default
  // is kept off for the keys the game reads (Ctrl is a fire key, so with
  // Ctrl too). Left to the browser: keys with the Windows or Command key,
  // F5 (reload) and F11 (its own full screen); Esc leaves full screen
  // before the game sees it, as browsers do not let a page keep it.
  const GameKeys = /^(Key[A-Z]|Digit[0-9]|Arrow(Up|Down|Left|Right)|Enter|NumpadEnter|Space|Minus|Escape|Backspace|Tab|PageUp|PageDown|Home|End|Insert|Delete|Shift(Left|Right)|Control(Left|Right)|Alt(Left|Right)|F([1-46-9]|1[02]))$/;
  const taken = (e) => GameKeys.test(e.code) && !e.metaKey;
  const onControl = (e) => e.target !== canvas && e.target.closest && e.target.closest("button, input, a, label, select");
  const swallowed = new Set(); // keys whose press took the cover off: their release is not the game's
  const held = new Set(); // keys the game has been told are down
  window.addEventListener("keydown", (e) => {
    if (!running() || e.metaKey) return;
    if (state.covered) {
      e.preventDefault();
      swallowed.add(e.code);
      uncover();
      return;
    }
    if (onControl(e)) return;
    firstInput();
    if ((e.code === "Enter" || e.code === "NumpadEnter") && e.altKey && !e.repeat) {
      wantFullscreen = !document.fullscreenElement;
      if (wantFullscreen) enterFullscreen(); else leaveFullscreen();
    }
    if (taken(e)) e.preventDefault();
    held.add(e.code);
    send({ type: "key", code: e.code, down: true, repeat: e.repeat, alt: e.altKey });
  });
  window.addEventListener("keyup", (e) => {
    if (swallowed.delete(e.code)) { e.preventDefault(); return; }
    if (!running() || e.metaKey || state.covered || (onControl(e) && !held.has(e.code))) return;
    if (taken(e)) e.preventDefault();
    held.delete(e.code);
    send({ type: "key", code: e.code, down: false, repeat: false, alt: e.altKey });
  });

  // --- The mouse, a pen and touches, in frame pixels (0..799, 0..599) of the
  // picture as it is scaled and placed now.
  let lastX = null, lastY = null, carryX = 0, carryY = 0;
  function framePoint(e) {
    const r = canvas.getBoundingClientRect();
    const fx = (e.clientX - r.left) * FrameW / r.width, fy = (e.clientY - r.top) * FrameH / r.height;
    return { fx, fy, x: Math.min(FrameW - 1, Math.max(0, Math.floor(fx))), y: Math.min(FrameH - 1, Math.max(0, Math.floor(fy))),
             inside: fx >= 0 && fy >= 0 && fx < FrameW && fy < FrameH };
  }
  function moveTo(p, buttons) {
    // Motion since the last message, in frame pixels; what is left of a
    // pixel is carried to the next.
    if (lastX !== null) { carryX += p.fx - lastX; carryY += p.fy - lastY; }
    lastX = p.fx;
    lastY = p.fy;
    const dx = Math.trunc(carryX), dy = Math.trunc(carryY);
    carryX -= dx;
    carryY -= dy;
    send({ type: "pointer", x: p.x, y: p.y, dx, dy, buttons: buttons & 7 });
  }
  // The browser's button numbers (0 left, 1 middle, 2 right) as the game's (0 left, 1 right, 2 middle).
  const GameButton = [0, 2, 1];
  stage.addEventListener("pointermove", (e) => {
    if (!running() || state.covered || e.pointerType === "touch") return;
    moveTo(framePoint(e), e.buttons);
  });
  stage.addEventListener("pointerdown", (e) => {
    if (!running()) return;
    e.preventDefault();
    if (state.covered) { uncover(); return; }
    canvas.focus();
    firstInput();
    const p = framePoint(e);
    if (e.pointerType === "touch") {
      // A touch on the picture is a left click there, for the menus.
      if (!p.inside) return;
      moveTo(p, 0);
      send({ type: "button", button: 0, down: true, x: p.x, y: p.y });
      send({ type: "button", button: 0, down: false, x: p.x, y: p.y });
      return;
    }
    if (GameButton[e.button] === undefined) return;
    stage.setPointerCapture(e.pointerId);
    moveTo(p, e.buttons);
    send({ type: "button", button: GameButton[e.button], down: true, x: p.x, y: p.y });
  });
  stage.addEventListener("pointerup", (e) => {
    if (!running() || state.covered || e.pointerType === "touch" || GameButton[e.button] === undefined) return;
    const p = framePoint(e);
    send({ type: "button", button: GameButton[e.button], down: false, x: p.x, y: p.y });
  });
  stage.addEventListener("contextmenu", (e) => e.preventDefault());

  // --- Controllers (the Gamepad API's standard mapping), read every
  // animation frame, as the game's pad bits: 0 up, 1 down, 2 left, 3 right,
  // 4 A, 5 B, 6 X, 7 Y, 8 Back, 9 Start, 10 the right trigger past half.
  // The left stick counts past its dead zone (8000 of 32768, let go under
  // 6000), each of its eight directions in an equal sector, as on the desktop.
  const PadButtons = [[12, 0], [13, 1], [14, 2], [15, 3], [0, 4], [1, 5], [2, 6], [3, 7], [8, 8], [9, 9]];
  const DeadZone = 8000 / 32768, ReleaseZone = 6000 / 32768, Sector = 0.3826834323650898;
  const stickOut = {};
  let padBits = 0;
  function padBitsOf(pad) {
    let bits = 0;
    for (const [index, bit] of PadButtons)
      if (pad.buttons[index] && pad.buttons[index].pressed) bits |= 1 << bit;
    if (pad.buttons[7] && pad.buttons[7].value > 0.5) bits |= 1 << 10;
    const x = pad.axes[0] || 0, y = pad.axes[1] || 0, r = Math.hypot(x, y);
    if (r > (stickOut[pad.index] ? ReleaseZone : DeadZone)) {
      stickOut[pad.index] = true;
      const t = r * Sector;
      if (x < -t) bits |= 1 << 2; else if (x > t) bits |= 1 << 3;
      if (y < -t) bits |= 1 << 0; else if (y > t) bits |= 1 << 1;
    } else {
      stickOut[pad.index] = false;
    }
    return bits;
  }
  function pollPads() {
    let bits = 0;
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (const pad of pads)
      if (pad && pad.connected && pad.mapping === "standard") bits |= padBitsOf(pad);
    if (bits !== padBits && running() && !state.covered) {
      if (bits & ~padBits) firstInput();
      padBits = bits;
      send({ type: "pad", buttons: bits });
    }
    requestAnimationFrame(pollPads);
  }

  // --- "Config.cfg" in the browser's storage (the game's files live in the
  // IndexedDB database "zephyrion", store "files", under their names).
  function openFiles() {
    return new Promise((ok, no) => {
      const r = indexedDB.open("zephyrion");
      r.onupgradeneeded = () => { if (!r.result.objectStoreNames.contains("files")) r.result.createObjectStore("files"); };
      r.onsuccess = () => ok(r.result);
      r.onerror = () => no(r.error);
      r.onblocked = () => no(new Error("the storage is in use by another tab of the game"));
    });
  }
  document.getElementById("download").addEventListener("click", async () => {
    canvas.focus();
    try {
      const db = await openFiles();
      const bytes = await new Promise((ok, no) => {
        if (!db.objectStoreNames.contains("files")) { ok(undefined); return; }
        const r = db.transaction("files", "readonly").objectStore("files").get("Config.cfg");
        r.onsuccess = () => ok(r.result);
        r.onerror = () => no(r.error);
      });
      db.close();
      if (bytes === undefined) {
        note("The game has not saved a Config.cfg in this browser yet.", false);
        return;
      }
      const a = document.createElement("a");
      a.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
      a.download = "Config.cfg";
      document.body.append(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(a.href), 60000);
    } catch (e) {
      note("Config.cfg could not be read from this browser's storage: " + (e && e.message ? e.message : e) + ".", true);
    }
  });
  const loadFile = document.getElementById("load-file");
  loadFile.addEventListener("change", async () => {
    const file = loadFile.files[0];
    loadFile.value = "";
    canvas.focus();
    if (!file) return;
    if (file.size > 1 << 20) {
      note(file.name + " is too large to be a Config.cfg; nothing was changed.", true);
      return;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      note(file.name + " could not be read; nothing was changed.", true);
      return;
    }
    // The game stops first, so that it cannot save over the file; then the
    // file goes into the storage in one transaction, and the page starts
    // again with it (a damaged one is refused by the game, which says so).
    if (worker) worker.terminate();
    state.ended = true;
    try {
      const db = await openFiles();
      await new Promise((ok, no) => {
        const t = db.transaction("files", "readwrite");
        t.objectStore("files").put(bytes, "Config.cfg");
        t.oncomplete = ok;
        t.onerror = () => no(t.error);
        t.onabort = () => no(t.error || new Error("the storage refused it"));
      });
      db.close();
      state.stored.push("Config.cfg");
      location.reload();
    } catch (e) {
      state.ended = false;
      state.failed = false;
      fail("Config.cfg could not be stored in this browser (" + (e && e.message ? e.message : e) +
           "); the settings stored before are kept.");
    }
  });

  // --- The game's worker.
  if (!window.Worker || !canvas.transferControlToOffscreen || !window.indexedDB) {
    fail("This browser cannot run the game (it needs Web Workers, OffscreenCanvas and IndexedDB).");
    return;
  }
  try {
    worker = new Worker(base + "game-worker.js");
  } catch (e) {
    fail("The game could not start: " + e.message);
    return;
  }
  watchdog = setTimeout(() => {
    if (!state.firstFrame) fail("The game did not start within " + FirstFrameSeconds + " s; try again later.");
  }, FirstFrameSeconds * 1000);
  worker.onerror = (e) => {
    e.preventDefault();
    fail("The game stopped: " + (e.message || "it could not run") + ".");
  };
  worker.onmessageerror = () => fail("The game sent the page something it cannot read.");
  function listen() {
    clearTimeout(heartbeat);
    heartbeat = setTimeout(function silent() {
      if (state.ended) return;
      if (document.hidden || state.covered || !state.active) { heartbeat = setTimeout(silent, SilentSeconds * 1000); return; }
      fail("The game stopped answering.");
    }, SilentSeconds * 1000);
  }
  worker.onmessage = (e) => {
    const m = e.data;
    if (!m || state.failed) return;
    switch (m.type) {
      case "loading":
        if (!state.firstFrame) progress.textContent = "Loading " + m.what + "\u2026";
        break;
      case "first-frame":
        clearTimeout(watchdog);
        state.firstFrame = true;
        state.firstFrameMs = performance.now(); // since the navigation began
        state.workerMs = m.ms;
        progress.textContent = "";
        root.classList.add("running");
        break;
      case "effect":
        if (sound && !state.covered) sound.effect(m.id, m.pan, m.volume);
        break;
      case "music":
        music(m.module);
        break;
      case "cursor":
        state.cursor = !!m.show;
        canvas.classList.toggle("nocursor", !m.show);
        break;
      case "fullscreen":
        wantFullscreen = !!m.on;
        if (m.on) enterFullscreen(); else leaveFullscreen();
        break;
      case "minimize":
        coverUp();
        break;
      case "open": {
        state.opened.push(m.url);
        const w = window.open(m.url, "_blank");
        if (w) w.opener = null;
        else note("The browser did not open the page; here it is:", true, m.url);
        break;
      }
      case "quit":
        state.ended = true;
        if (sound) sound.stop();
        leaveFullscreen();
        showBox("The game has ended.", [playAgain(), worldTable()]);
        break;
      case "message":
        note(m.text, !!m.lasting);
        break;
      case "error":
        fail(m.text);
        break;
      case "frame-stats":
        state.frames += m.work.length;
        state.statsAt.push(performance.now());
        if (state.statsAt.length > 1024) state.statsAt.shift();
        state.work.push(...m.work);
        if (state.work.length > 4096) state.work.splice(0, state.work.length - 4096);
        listen();
        break;
      case "stored":
        if (!m.ok) state.stored.push(m.name + ": " + m.error);
        break;
    }
  };
  const offscreen = canvas.transferControlToOffscreen();
  worker.postMessage({ type: "start", canvas: offscreen }, [offscreen]);
  if (document.hidden) followActive();
  canvas.focus();
  requestAnimationFrame(pollPads);
})();
