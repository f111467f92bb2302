#!/usr/bin/env python3
"""The browser viewer in headless Chromium against a real score server with
proved results: the world page shows Watch on proved rows only; the viewer
plays the game's own record and its frames at set frame numbers hash the same
as the native engine's (web-native-reference frames, with the full pack and
the native text); pause, one frame, speeds, 10 s back and forward, the
timeline (a click on it) and restart land where asked; at 1280 and 390 px
the page fits without sideways scrolling; a cut record, a record of other
rules, a missing pack and a damaged engine each give a clear message.
Screenshots go to BUILD/web-artifacts (look at them).
  viewer_chromium.py BUILD_DIR            the checks
  viewer_chromium.py BUILD_DIR --bench    the budgets' figures, printed
Exits 77 (skipped, with the reason) without Chromium or the built viewer."""
import glob
import json
import os
import shutil
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(HERE, "..", "server"))
sys.path.insert(0, os.path.join(HERE, "..", "realrun"))
import scoreclient as sc  # noqa: E402
from devtools import FITS, Browser, fail, find_chromium  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
BENCH = "--bench" in sys.argv
SERVER = os.path.join(BUILD, "server", "zephyrion-scores")
VIEWERS = os.path.join(BUILD, "server", "viewers")
NATIVE = os.path.join(BUILD, "tests", "web", "web-native-reference")
PACK = os.path.join(BUILD, "Data", "Data.pp")
ARTIFACTS = os.path.join(BUILD, "web-artifacts")
CORPUS = os.path.join(SOURCE, "tests", "record", "corpus")


CHROMIUM = find_chromium("to run the viewer in")
if not glob.glob(os.path.join(VIEWERS, "*", "stamp")):
    print("SKIPPED: the browser viewer is not built (emscripten is not installed)")
    sys.exit(77)


WHERE = "viewerState.where && viewerState.where.frame"


def native_hashes(record, frames):
    out = subprocess.run([NATIVE, "frames", PACK, record, *map(str, frames)], capture_output=True, text=True)
    if out.returncode != 0:
        fail(f"the native frames: {out.stderr}")
    hashes = {}
    for line in out.stdout.splitlines():
        parts = line.split()
        hashes[int(parts[1])] = parts[5]
    return hashes


def canvas_hash(browser, name):
    browser.js(f"viewerState.hash({json.dumps(name)})")
    return browser.until(f"the canvas hash {name}", f"viewerState.hashes[{json.dumps(name)}]")


def land(browser, what, frame):
    got = browser.until(f"{what} to land on frame {frame}", f"viewerState.where && viewerState.where.frame === {frame} && viewerState.where.frame")
    return got


def store_games(port, db_path, games):
    """Sends a result for each game and proves it with its record straight in
    the stopped server's SQLite file, as the record check does (the record
    check's own tests play records through the server)."""
    for name, score, _ in games:
        cookie, token = sc.version(port)
        if sc.submit(port, cookie, token, name, score) != 200:
            fail(f"the result of {name} was not stored")


def prove(db_path, games):
    c = sqlite3.connect(db_path)
    for name, _, (record, stage, frames) in games:
        if record is not None:
            c.execute("UPDATE results SET verified = 1, record = ?, stage = ?, frames = ? WHERE name = ?",
                      (record, stage, frames, name))
    c.commit()
    c.close()


def read(path):
    with open(path, "rb") as f:
        return f.read()


for old in glob.glob(os.path.join(ARTIFACTS, "differs-*.png")):
    os.remove(old)
folder = tempfile.mkdtemp(prefix="zephyrion-viewer-test-")
server = browser = None
try:
    scripted = os.path.join(CORPUS, "scripted-20261210.rec")
    long_game = os.path.join(CORPUS, "scripted-long-7.rec")
    real = os.path.join(CORPUS, "real-display-switch.rec")
    good = read(scripted)
    other_rules = bytearray(read(real))
    other_rules[5] = 77  # the rules number after the format byte (one byte while below 128)
    other_rules[-4:] = struct.pack("<I", zlib.crc32(bytes(other_rules[:-4])))
    games = [
        (b"SCRIPTED", 2500, (good, 3, 18766)),
        (b"LONG", 37140, (read(long_game), 9, 163805)),
        (b"REAL", 100, (read(real), 1, 969)),
        (b"CUT", 90, (good[:len(good) // 2], 3, 18766)),
        (b"OTHER", 80, (bytes(other_rules), 1, 969)),
        (b"UNPROVED", 70, (None, 0, 0)),
    ]
    db = os.path.join(folder, "scores.db")
    server, port = sc.start_server(SERVER, db, "--version-rate", "0", "--submit-rate", "0", "--page-rate", "0",
                                   "--viewers", VIEWERS, log=os.path.join(folder, "server.log"))
    store_games(port, db, games)
    sc.stop(server)
    prove(db, games)
    server, port = sc.start_server(SERVER, db, "--version-rate", "0", "--submit-rate", "0", "--page-rate", "0",
                                   "--viewers", VIEWERS, log=os.path.join(folder, "server.log"))
    root = f"http://127.0.0.1:{port}"
    browser = Browser(["--autoplay-policy=no-user-gesture-required"],
                      state="window.viewerState && {ready: viewerState.ready, message: viewerState.message, "
                            "where: viewerState.where && viewerState.where.frame}", chromium=CHROMIUM)
    browser.size(1280, 800, False)

    # The world page: Watch on every proved row, on no other.
    browser.go(root + "/cgi/version.pl?prg=Zephyrion&show&type=0&unverified=1")
    rows = browser.js("""[...document.querySelectorAll('#scores tbody tr')].map(tr => ({
        text: tr.textContent, watch: tr.querySelector('a.watch') ? tr.querySelector('a.watch').href : null}))""")
    for name, _, (record, _, _) in games:
        row = next((r for r in rows if name.decode() in r["text"]), None)
        if row is None:
            fail(f"{name} is not on the world page")
        if (row["watch"] is not None) != (record is not None):
            fail(f"{name}'s row {'lacks' if record else 'has'} Watch: {row}")
    print("world page: Watch on the 5 proved rows, not on the unproved one")
    browser.screenshot(ARTIFACTS, "world-page-1280.png")

    # Watch the scripted game from its row, paused at its first frame.
    watch = next(r["watch"] for r in rows if "SCRIPTED" in r["text"])
    href = browser.act(f"location.href = {json.dumps(watch + '&paused')}")
    browser.until("the first frame", "viewerState.ready && viewerState.where && viewerState.where.frame === 2")
    first_ms = browser.js("viewerState.firstFrameMs")
    header = browser.js("document.querySelector('header').textContent")
    for want in ("SCRIPTED", "2,500", "verified", "stage 3"):
        if want not in header:
            fail(f"the watch page's header lacks {want!r}: {header!r}")
    print(f"watch page: {header!r}; first frame {first_ms:.0f} ms after the navigation began")

    # The music: each module's file is served and decodes to one pass of the
    # module as rendered at build time; Space (play) starts the play module
    # from the game's start.
    music_frames = {}
    for name, module in (("music-1.ogg", "1.xm"), ("music-2.ogg", "2.xm")):
        want_frames = music_frames[module] = (os.path.getsize(os.path.join(BUILD, "web", name.replace(".ogg", ".wav"))) - 44) // 4
        got = browser.js(f"""(async () => {{
            const r = await fetch(document.getElementById('viewer').dataset.base + '{name}');
            const bytes = await r.arrayBuffer();
            const decoded = await new OfflineAudioContext(2, 1, 44100).decodeAudioData(bytes);
            return {{status: r.status, type: r.headers.get('content-type'), cache: r.headers.get('cache-control'),
                     length: decoded.length, channels: decoded.numberOfChannels}};
        }})()""")
        if (got["status"] != 200 or got["type"] != "audio/ogg" or "immutable" not in (got["cache"] or "")
                or got["length"] != want_frames or got["channels"] != 2):
            fail(f"{name} ({module}): {got}, want {want_frames} frames")
        print(f"{name} ({module}): served as {got['type']}, decodes to {got['length']} frames "
              f"({got['length'] / 44100:.1f} s), as rendered")
    browser.key(" ", "Space", 32)
    music = browser.until("the play module to start", "viewerState.music.kind && viewerState.music")
    # At the game's time when the module was decoded (the game plays on meanwhile).
    if (music["kind"] != "play" or music["frames"] != music_frames["2.xm"] or music["ms"] > 10000
            or abs(music["offset"] - music["ms"] / 1000) > 0.001):
        fail(f"play started the music {music}, not the play module at the game's time")
    browser.key(" ", "Space", 32)
    browser.until("the pause", "viewerState.where.playing === false")
    # A jump moves the music to the game's time, modulo one pass of the module.
    browser.js("viewerState.send({type: 'seek', frame: 100 * 64 + 2})")
    moved = browser.until("the music to follow a seek", f"viewerState.music.starts > {music['starts']} && viewerState.music")
    want_offset = (moved["ms"] / 1000) % (music_frames["2.xm"] / 44100)
    if moved["kind"] != "play" or abs(moved["ms"] - 100000) > 100 or abs(moved["offset"] - want_offset) > 0.001:
        fail(f"after a seek to 100 s the music is {moved}, want the play module at {want_offset:.2f} s")
    # At the game's end, the menus' module from its beginning.
    browser.js("viewerState.send({type: 'seek', frame: 1e9})")
    ended = browser.until("the menus' module at the end", "viewerState.music.kind === 'menu' && viewerState.music")
    if ended["frames"] != music_frames["1.xm"] or ended["offset"] != 0:
        fail(f"at the game's end the music is {ended}, want the menus' module from its beginning")
    print(f"music: play started the play module at {music['offset']:.2f} s; a seek to 100 s moved it to "
          f"{moved['offset']:.2f} s; at the game's end the menus' module plays")

    if BENCH:
        # The budgets, measured: sizes sent, first frame, work per frame, seeks.
        stamp_dir = glob.glob(os.path.join(VIEWERS, "*", "stamp"))[0].rsplit("/", 1)[0]
        code = sum(os.path.getsize(os.path.join(stamp_dir, f + ".gz"))
                   for f in ("zephyrion-engine.js", "zephyrion-engine.wasm", "engine-worker.js", "viewer.js"))
        pack = os.path.getsize(os.path.join(stamp_dir, "play.pack.gz"))
        firsts = []
        for _ in range(5):
            browser.act(f"location.href = {json.dumps(watch + '&paused')}")
            browser.until("the first frame", "viewerState.ready")
            firsts.append(browser.js("viewerState.firstFrameMs"))
        long_watch = next(r["watch"] for r in rows if "LONG" in r["text"])
        browser.act(f"location.href = {json.dumps(long_watch + '&paused')}")
        browser.until("the first frame", "viewerState.ready")
        time.sleep(1)  # the copies every 4 s are made just after the first frame
        import random
        rnd = random.Random(29)
        frames = [rnd.randrange(2, 64 * 600) for _ in range(40)]
        browser.js(f"viewerState.benchmark('b', {json.dumps(frames)})")
        b = browser.until("the benchmark", "viewerState.bench.b")
        seeks = sorted(b["seeks"])
        print(f"viewer code (gzip): {code / 1000:.1f} kB; play pack (gzip): {pack / 1e6:.2f} MB")
        print(f"first frame after the click: median {sorted(firsts)[2]:.0f} ms, worst {max(firsts):.0f} ms (5 loads)")
        print(f"work per frame at 1x (play, draw, hand to the canvas): {b['frameMs']:.2f} ms")
        print(f"seek anywhere in the first ten minutes of a game (40 seeks, drawn): median {seeks[20]:.1f} ms, "
              f"worst {seeks[-1]:.1f} ms")
        sys.exit(0)

    # Frames at set numbers, hashed from the canvas, against the native engine.
    checkpoints = [2, 3, 64, 1000, 5000, 12345, 18000]
    want = native_hashes(scripted, checkpoints)
    for frame in checkpoints:
        browser.js(f"viewerState.send({{type: 'seek', frame: {frame}}})")
        land(browser, "a seek", frame)
        got = canvas_hash(browser, f"f{frame}")
        if got["frame"] != frame or got["hash"] != want[frame]:
            browser.screenshot(ARTIFACTS, f"differs-{frame}.png")
            fail(f"frame {frame}: canvas {got}, native {want[frame]}")
    print(f"frames {checkpoints}: the canvas hashes as the native engine's frames")
    browser.screenshot(ARTIFACTS, "viewer-1280.png")

    # The controls land where asked (the game paused).
    browser.js("viewerState.send({type: 'seek', frame: 3000})")
    land(browser, "a seek", 3000)
    browser.key("s", "KeyS", 83)
    land(browser, "S: one frame", 3001)
    browser.js("document.querySelector('button[data-act=step]').click()")
    land(browser, "the +1 button", 3002)
    browser.key("ArrowRight", "ArrowRight", 39)
    land(browser, "Right: 10 s forward", 3002 + 640)
    browser.key("ArrowLeft", "ArrowLeft", 37)
    browser.key("ArrowLeft", "ArrowLeft", 37)
    land(browser, "Left twice: 20 s back", 3002 - 640)
    # Playing at 4x: Up twice from 1x; then paused again, it stays put.
    browser.key("ArrowUp", "ArrowUp", 38)
    browser.key("ArrowUp", "ArrowUp", 38)
    browser.until("4x", "viewerState.where.speed === 4")
    speed_label = browser.js("document.getElementById('speed').textContent")
    if speed_label != "4\u00d7":
        fail(f"the speed shows {speed_label!r}")
    start = browser.js(WHERE)
    t0 = browser.js("performance.now()")
    browser.key(" ", "Space", 32)
    browser.until("play to go on", f"viewerState.where.playing && viewerState.where.frame > {start} + 200")
    frame1, t1 = browser.js("[viewerState.where.frame, performance.now()]")
    rate = (frame1 - start) / ((t1 - t0) / 1000)
    browser.key(" ", "Space", 32)
    browser.until("the pause", "viewerState.where.playing === false")
    held = browser.js(WHERE)
    browser.until("a while paused", f"performance.now() > {browser.js('performance.now()')} + 300")
    if browser.js(WHERE) != held:
        fail("the game went on while paused")
    print(f"controls: S, +1, Right, Left land on the frames asked; 4x played {rate:.0f} frames a second "
          f"(256 when the machine keeps up); paused it stays at {held}")
    # The timeline: a click at three quarters of its length.
    box = browser.js("(() => { const r = document.getElementById('timeline').getBoundingClientRect(); "
                     "return {x: r.x, y: r.y, w: r.width, h: r.height}; })()")
    browser.click(box["x"] + box["w"] * 0.75, box["y"] + box["h"] / 2)
    browser.until("the timeline click", f"Math.abs(viewerState.where.frame - 0.75 * 18766) < 18766 * 0.03")
    print(f"timeline: a click at 3/4 lands on frame {browser.js(WHERE)} of 18766")
    browser.key("Home", "Home", 36)
    browser.until("Home: back to the start", "viewerState.where.frame < 200 && viewerState.where.playing")
    browser.key(" ", "Space", 32)

    # At a phone's width: it fits without sideways scrolling, the canvas shrunk.
    browser.size(390, 844, True)
    browser.act(f"location.href = {json.dumps(watch + '&paused')}")
    browser.until("the first frame at 390 px", "viewerState.ready")
    fit = browser.js(FITS)
    canvas_width = browser.js("document.getElementById('screen').getBoundingClientRect().width")
    if fit["scroll"] > fit["width"] or fit["widest"] > fit["width"] + 0.5 or canvas_width > 390:
        fail(f"at 390 px the page is wider than the window: {fit}, canvas {canvas_width}")
    print(f"390 px: fits ({fit}), the picture {canvas_width:.0f} px wide")
    browser.js("viewerState.send({type: 'seek', frame: 5000})")
    land(browser, "a seek at 390 px", 5000)
    browser.screenshot(ARTIFACTS, "viewer-390.png")
    browser.size(1280, 800, False)

    # Records that cannot be watched, and a viewer that cannot load.
    cut = next(r["watch"] for r in rows if "CUT" in r["text"])
    browser.act(f"location.href = {json.dumps(cut)}")
    # The server reads the record before it offers the viewer: a cut one is
    # named damaged in the page, and no viewer starts.
    message = browser.js("document.body.textContent")
    if "damaged" not in message or browser.js("!!document.querySelector('canvas')"):
        fail(f"a cut record: {message!r}")
    browser.screenshot(ARTIFACTS, "viewer-cut-record.png")
    other = next(r["watch"] for r in rows if "OTHER" in r["text"])
    browser.act(f"location.href = {json.dumps(other)}")
    text = browser.js("document.body.textContent")
    if "played under rules 77" not in text or "no viewer" not in text or browser.js("!!document.querySelector('canvas')"):
        fail(f"a record of other rules: {text!r}")
    print(f"bad records: cut: {message!r}; other rules: the page says so")

    # A viewer folder without its pack, and one with a damaged engine.
    for damage, want_text in ((("play.pack", "asset pack (the game's pictures) is not on the server"),
                               ("zephyrion-engine.wasm", "engine could not be started"))):
        sc.stop(server)
        broken = os.path.join(folder, "viewers-" + damage)
        shutil.copytree(VIEWERS, broken)
        for f in glob.glob(os.path.join(broken, "*", damage + "*")):
            if damage == "play.pack":
                os.remove(f)
            else:
                with open(f, "r+b") as w:
                    w.truncate(1000)
        for f in glob.glob(os.path.join(broken, "*", damage + ".gz")):
            os.remove(f)
        server, port = sc.start_server(SERVER, db, "--page-rate", "0", "--viewers", broken,
                                       log=os.path.join(folder, "server.log"))
        url = f"http://127.0.0.1:{port}" + watch[watch.index("/watch/"):]
        browser.act(f"location.href = {json.dumps(url)}")
        message = browser.until(f"the message without a good {damage}", "viewerState.failed && viewerState.message")
        if want_text not in message:
            fail(f"without a good {damage}: {message!r}")
        print(f"{damage} missing or damaged: {message!r}")
    browser.screenshot(ARTIFACTS, "viewer-damaged-engine.png")
    print("PASSED")
finally:
    if browser:
        browser.close()
    sc.stop(server)
    shutil.rmtree(folder, ignore_errors=True)
