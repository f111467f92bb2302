#!/usr/bin/env python3
"""The game's page (/play) in headless Chromium against a local score server,
with a stand-in for the game's worker (stand_in_worker.js, served as
game-worker.js beside the staged files) that tells the test what the page
sent it and sends the page what the test asks: the world page's "Play" (1280
and 390 px), the page's security policy and files (game.pack is the whole
pack), the picture scaled to fit with crisp pixels (a whole factor where one
fits, letterboxed), keys (the game's kept from the browser, Esc among them),
the pointer unscaled to frame pixels, the mouse's buttons, a controller,
touches, focus and visibility, sound only after the first input with the
effects' pan and volume, the music, the boss key's cover, messages,
"Config.cfg" downloaded and loaded, the game's end, and a worker that fails,
hangs, never starts or cannot be read. Screenshots go to BUILD/web-artifacts.
  play_chromium.py BUILD_DIR                      the checks
  play_chromium.py BUILD_DIR --bench [--stand-in] the budgets' figures, printed:
      the first picture after the page opens, the work of each frame in
      play, frames a second alone and with the other core busy; of the staged
      game's worker, or of the stand-in with --stand-in
Exits 77 (skipped, with the reason) without Chromium or the staged files."""
import glob
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "server"))
sys.path.insert(0, os.path.join(HERE, "..", "realrun"))
import scoreclient as sc  # noqa: E402
from devtools import FITS, Browser, fail, find_chromium  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
SERVER = os.path.join(BUILD, "server", "zephyrion-scores")
VIEWERS = os.path.join(BUILD, "server", "viewers")
PACK = os.path.join(BUILD, "Data", "Data.pp")
ARTIFACTS = os.path.join(BUILD, "web-artifacts")
CHROMIUM = find_chromium("to run the game's page in")
stamps = glob.glob(os.path.join(VIEWERS, "*", "stamp"))
if not stamps:
    print("SKIPPED: the browser files are not staged (emscripten is not installed)")
    sys.exit(77)
STAGED = os.path.dirname(stamps[0])
RULES = os.path.basename(STAGED)
for name in ("play.js", "play.css", "sound.js", "game.pack"):
    if not os.path.exists(os.path.join(STAGED, name)):
        fail(f"{name} is not staged in {STAGED}")

# Everything the page has told the stand-in, from the page's start on (the
# channel is opened in the page before its own scripts run).
LISTEN = """window.standIn = {heard: [], report: null, stored: []};
(() => { const c = new BroadcastChannel('zephyrion-stand-in'); window.standIn.channel = c;
  c.onmessage = (e) => { if (e.data.heard) standIn.heard.push(e.data.heard);
    if (e.data.report) standIn.report = e.data.report; if (e.data.stored) standIn.stored.push(e.data.stored); }; })();"""
STATE = ("window.playState && {message: playState.message, firstFrame: playState.firstFrame, notes: playState.notes, "
         "heard: window.standIn && standIn.heard.slice(-6)}")


def stage_with(folder, worker_source):
    """A copy of the staged files with this worker as game-worker.js."""
    out = os.path.join(folder, RULES)
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(STAGED, out)
    for old in glob.glob(os.path.join(out, "game-worker.js*")):
        os.remove(old)
    if worker_source is not None:
        with open(os.path.join(out, "game-worker.js"), "w") as f:
            f.write(worker_source)
    return folder


def read(path, mode="r"):
    with open(path, mode) as f:
        return f.read()


def command(browser, c):
    browser.js(f"standIn.channel.postMessage({json.dumps(c)})")


def post(browser, message):
    command(browser, {"cmd": "post", "message": message})


def heard(browser, what, test, timeout=30):
    """Waits until the stand-in has heard a message for which the JS test is true; returns it."""
    return browser.until(what, f"standIn.heard.find(m => {test})", timeout)


def count_heard(browser, test):
    return browser.js(f"standIn.heard.filter(m => {test}).length")


def clear_heard(browser):
    browser.js("standIn.heard.length = 0")


def picture(browser):
    return browser.js("(() => { const r = document.getElementById('screen').getBoundingClientRect(); "
                      "return {x: r.x, y: r.y, w: r.width, h: r.height}; })()")


def clip(browser, x, y, w, h):
    """The pixels shown over (x, y, w, h): (w, h, rows of (r, g, b))."""
    w, h, rgb = browser.pixels(x, y, w, h)
    return w, h, [[tuple(rgb[(row * w + col) * 3:(row * w + col) * 3 + 3]) for col in range(w)] for row in range(h)]


def check_fit(browser, width, height, step):
    """The picture is as large as fits the stage, by a whole factor when at
    least 1x fits, centred; its pixels are the frame's, sharp."""
    browser.size(width, height, width < 600)
    stage = browser.until("the picture to fit the new size",
                          f"(() => {{ const s = document.getElementById('stage').getBoundingClientRect(); "
                          f"return s.width === Math.min({width}, innerWidth) && s.toJSON(); }})()")
    fit = min(stage["width"] / 800, stage["height"] / 600)
    scale = math.floor(fit) if fit >= 1 else fit
    want_w, want_h = math.floor(800 * scale), math.floor(600 * scale)
    pic = browser.until(f"the picture at {width} x {height}",
                        f"(r => Math.abs(r.width - {want_w}) < 0.01 && Math.abs(r.height - {want_h}) < 0.01 && r.toJSON())"
                        f"(document.getElementById('screen').getBoundingClientRect())", 10)
    centre_x = stage["x"] + stage["width"] / 2 - (pic["x"] + pic["width"] / 2)
    centre_y = stage["y"] + stage["height"] / 2 - (pic["y"] + pic["height"] / 2)
    rendering = browser.js("getComputedStyle(document.getElementById('screen')).imageRendering")
    # Under 1x no frame pixel can stay whole: smoothed there.
    if abs(centre_x) > 1 or abs(centre_y) > 1 or rendering != ("pixelated" if scale >= 1 else "auto"):
        fail(f"{step}: the picture {pic} at scale {scale} is not centred in {stage} or drawn as it should "
             f"({rendering})")
    fits = browser.js(FITS)
    if fits["scroll"] > fits["width"] or fits["widest"] > fits["width"] + 0.5:
        fail(f"{step}: the page is wider than the window: {fits}")
    print(f"{step}: {width} x {height}: the picture {pic['width']:.1f} x {pic['height']:.1f} "
          f"(scale {scale:.4g}), centred, {rendering}")
    if scale < 1:
        return pic, scale
    # The checkerboard's pixels, as shown: each frame pixel is a k x k block
    # of its own colour, no colour a blend.
    k = scale
    side = int(32 * k)
    w, h, rows = clip(browser, pic["x"], pic["y"], side, side)
    seen = {c for row in rows for c in row}
    if not seen <= {(0, 0, 0), (255, 255, 255)}:
        fail(f"{step}: blended colours in the picture (not crisp): {sorted(seen)[:6]}")
    if k >= 1:
        for y in range(2, side - 2):
            for x in range(2, side - 2):
                fx, fy = int(x // k), int(y // k)
                want = (255, 255, 255) if (fx + fy) % 2 == 0 and not (fx == 0 or fy == 0) else None
                if want and rows[y][x] != want and fx > 0 and fy > 0:
                    fail(f"{step}: screen pixel {x},{y} shows {rows[y][x]}, not frame pixel {fx},{fy}'s white")
    return pic, scale


def press(browser, key, code, keycode, modifiers=0):
    browser.key(key, code, keycode, modifiers)


BENCH = "--bench" in sys.argv


def frame_rate(browser, seconds):
    """Frames a second over about this many seconds, from the game's reports
    of every 64 frames (a measurement, not a check: it waits its time)."""
    first = browser.js("playState.statsAt.length")
    time.sleep(seconds)
    times = browser.js(f"playState.statsAt.slice({first} - 1)")
    if len(times) < 3:
        fail(f"the game reported too few frames in {seconds} s to measure: {times}")
    return 64 * (len(times) - 1) / ((times[-1] - times[0]) / 1000)


def bench(root, stand_in):
    browser = Browser(chromium=CHROMIUM, state=STATE)
    try:
        browser.size(1280, 800, False)
        firsts = []
        for _ in range(5):
            browser.go(root + "/play")
            browser.until("the first picture", "playState.firstFrame || playState.failed", 120)
            if browser.js("playState.failed"):
                fail(f"the game did not start: {browser.js('playState.message')}")
            firsts.append(browser.js("playState.firstFrameMs"))
        if not stand_in:
            # Into play: the main menu's first choice, a new game, then 5 s of it.
            sys.path.insert(0, os.path.join(HERE, "..", "acceptance"))
            from page_game import PageGame
            from realrun import main_menu, playing
            g = PageGame(browser, BUILD, ARTIFACTS)
            g.see("bench-main-menu", main_menu, 60)
            g.wait_still("the main menu at rest")
            g.key("Return")
            g.see("bench-playing", playing, 60)
            browser.until("5 s of play", f"performance.now() > {browser.js('performance.now()')} + 5000")
        browser.js("playState.work.length = 0")
        browser.until("640 frames of work", "playState.work.length >= 640", 120)
        work = sorted(browser.js("playState.work"))
        alone = frame_rate(browser, 10)
        busy = subprocess.Popen([shutil.which("stress-ng"), "--cpu", "1", "--quiet"] if shutil.which("stress-ng")
                                else [sys.executable, "-c", "while True: pass"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            loaded = frame_rate(browser, 10)
        finally:
            busy.terminate()
            busy.wait()
        with open("/proc/loadavg") as f:
            load = f.read().split()[0]
        what = "the stand-in worker" if stand_in else "the game"
        print(f"first picture after the page opens ({what}, local server, from the navigation's start): "
              f"median {sorted(firsts)[2]:.0f} ms, worst {max(firsts):.0f} ms (5 loads)")
        print(f"work per frame in play ({len(work)} frames): median {work[len(work) // 2]:.2f} ms, "
              f"99th percentile {work[len(work) * 99 // 100]:.2f} ms, worst {work[-1]:.2f} ms")
        print(f"frames a second: {alone:.1f} alone, {loaded:.1f} with the other core busy "
              f"({'stress-ng --cpu 1' if shutil.which('stress-ng') else 'a busy Python loop'}; load average {load})")
    finally:
        browser.close()


folder = tempfile.mkdtemp(prefix="zephyrion-play-test-")
if BENCH:
    server = None
    try:
        stand_in = "--stand-in" in sys.argv
        if stand_in:
            viewers = stage_with(os.path.join(folder, "viewers"), read(os.path.join(HERE, "stand_in_worker.js")))
        elif not os.path.exists(os.path.join(STAGED, "game-worker.js")):
            print("SKIPPED: the game's worker is not staged (the game's web build is missing); "
                  "--stand-in measures the page with the stand-in")
            sys.exit(77)
        else:
            viewers = VIEWERS
        server, port = sc.start_server(SERVER, os.path.join(folder, "scores.db"), "--page-rate", "0",
                                       "--viewers", viewers, log=os.path.join(folder, "server.log"))
        bench(f"http://127.0.0.1:{port}", stand_in)
    finally:
        sc.stop(server)
        shutil.rmtree(folder, ignore_errors=True)
    sys.exit(0)
server = browser = None
try:
    stand_in = read(os.path.join(HERE, "stand_in_worker.js"))
    viewers = stage_with(os.path.join(folder, "viewers"), stand_in)
    db = os.path.join(folder, "scores.db")
    log = os.path.join(folder, "server.log")

    # No game staged: no "Play" on the world page, and /play says why.
    empty = os.path.join(folder, "none")
    os.makedirs(empty)
    server, port = sc.start_server(SERVER, db, "--page-rate", "0", "--viewers", empty, log=log)
    status, _, body = sc.get(port, "/play")
    if status != 404 or b"cannot be played in the browser on this server" not in body:
        fail(f"/play without a game staged answered {status}: {body[:300]!r}")
    if shutil.which("tidy"):
        said = subprocess.run([shutil.which("tidy"), "-q", "-e", "-utf8", "--show-warnings", "yes", "-"], input=body,
                              capture_output=True, timeout=60)
        if said.returncode != 0 or (said.stdout + said.stderr).strip():
            fail(f"tidy finds the HTML of /play without a game wanting:\n{(said.stdout + said.stderr).decode()}")
    status, _, body = sc.get(port, "/cgi/version.pl?prg=Zephyrion&show&type=0")
    if b'id="play"' in body:
        fail("the world page offers Play without a game staged")
    sc.stop(server)

    server, port = sc.start_server(SERVER, db, "--page-rate", "0", "--version-rate", "0", "--submit-rate", "0",
                                   "--viewers", viewers, log=log)
    root = f"http://127.0.0.1:{port}"
    browser = Browser(chromium=CHROMIUM, state=STATE)
    browser.call("Page.addScriptToEvaluateOnNewDocument", source=LISTEN)

    # The world page's "Play", in its look, at 1280 and 390 px.
    for width, height in ((1280, 800), (390, 844)):
        browser.size(width, height, width < 600)
        browser.go(root + "/cgi/version.pl?prg=Zephyrion&show&type=0")
        link = browser.js("""(a => a && (r => ({href: a.getAttribute('href'), text: a.textContent,
            left: r.left, right: r.right, color: getComputedStyle(a).color,
            background: getComputedStyle(a).backgroundColor}))(a.getBoundingClientRect()))(document.getElementById('play'))""")
        fits = browser.js(FITS)
        if not link or link["href"] != "/play" or "Play" not in link["text"] or link["right"] > width \
                or fits["scroll"] > fits["width"] or link["background"] != "rgb(48, 187, 48)":
            fail(f"the world page's Play at {width} px: {link}, {fits}")
        browser.screenshot(ARTIFACTS, f"world-page-play-{width}.png")
    print("world page: Play, lit in the menus' green, fits at 1280 and 390 px")

    # The page and its files, from this server, under a policy that allows
    # nothing else.
    import http.client
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    c.request("GET", "/play")
    r = c.getresponse()
    page = r.read().decode()
    policy = r.getheader("Content-Security-Policy") or ""
    c.close()
    for want in ("default-src 'none'", "script-src 'self'", "worker-src 'self'", "style-src 'self'",
                 "connect-src 'self'", "frame-ancestors 'none'"):
        if want not in policy:
            fail(f"/play's policy lacks {want}: {policy}")
    if "unsafe-inline" in policy or "unsafe-eval" in policy or " style=" in page or "<script>" in page:
        fail(f"/play allows or needs inline code: {policy}")
    # Valid HTML, when tidy is there to say so.
    tidy = shutil.which("tidy")
    for path in ("/play", "/cgi/version.pl?prg=Zephyrion&show&type=0", "/") if tidy else ():
        _, _, body = sc.get(port, path)
        said = subprocess.run([tidy, "-q", "-e", "-utf8", "--show-warnings", "yes", "-"], input=body,
                              capture_output=True, timeout=60)
        if said.returncode != 0 or (said.stdout + said.stderr).strip():
            fail(f"tidy finds the HTML of {path} wanting:\n{(said.stdout + said.stderr).decode(errors='replace')}")
    base = page[page.index('data-base="') + 11:]
    base = base[:base.index('"')]
    status, _, body = sc.get(port, base + "game.pack")
    if status != 200 or body != read(PACK, "rb"):
        fail(f"game.pack is not the whole pack unchanged ({status}, {len(body)} bytes)")
    print(f"/play: policy {policy!r}; files from {base}; game.pack is Data/Data.pp ({len(body)} bytes)")

    # The page opens: the stand-in draws its picture; nothing is sent before
    # the player's first input makes sound.
    browser.size(1280, 800, False)
    browser.go(root + "/play")
    browser.until("the first picture", "playState.firstFrame")
    first_ms = browser.js("playState.firstFrameMs")
    start = heard(browser, "the start", "m.type === 'start'")
    if start["width"] != 800 or start["height"] != 600:
        fail(f"the canvas handed over is {start}")
    if browser.js("playState.sound.started"):
        fail("sound started before any input")
    # The music asked for before any input waits for it.
    post(browser, {"type": "music", "module": 1})
    browser.until("the music asked for", "playState.music === 1")
    if browser.js("playState.sound.started || playState.sound.tune"):
        fail("music started before any input")
    print(f"first picture {first_ms:.0f} ms after the navigation began (stand-in worker)")
    browser.js("window.prevented = []; window.addEventListener('keydown', "
               "e => prevented.push([e.code, e.defaultPrevented]))")

    # The scaling: 1x at 1280 x 800, 2x where it fits, shrunk on a phone.
    check_fit(browser, 1280, 800, "a desktop window")
    browser.screenshot(ARTIFACTS, "play-1280.png")
    pic2, _ = check_fit(browser, 1700, 1300, "a large window")
    check_fit(browser, 390, 844, "a phone")
    browser.screenshot(ARTIFACTS, "play-390.png")
    check_fit(browser, 1700, 1300, "a large window again")

    # The pointer, in frame pixels at 2x.
    for fx, fy in ((0, 0), (123, 456), (799, 599), (400, 300)):
        clear_heard(browser)
        browser.call("Input.dispatchMouseEvent", type="mouseMoved", x=pic2["x"] + fx * 2 + 1,
                     y=pic2["y"] + fy * 2 + 1)
        got = heard(browser, f"the pointer at {fx},{fy}", "m.type === 'pointer'")
        if (got["x"], got["y"]) != (fx, fy):
            fail(f"the pointer over frame pixel {fx},{fy} (2x) reached the game as {got}")
    clear_heard(browser)
    browser.call("Input.dispatchMouseEvent", type="mouseMoved", x=pic2["x"] + 410 * 2 + 1, y=pic2["y"] + 290 * 2 + 1)
    got = heard(browser, "a move", "m.type === 'pointer' && m.x === 410")
    if (got["dx"], got["dy"]) != (10, -10):
        fail(f"a move of 10, -10 frame pixels reached the game as {got}")
    # Over the black bar beside the picture: the nearest frame pixel, and the
    # motion counted on across the edge.
    clear_heard(browser)
    browser.call("Input.dispatchMouseEvent", type="mouseMoved", x=pic2["x"] - 20, y=pic2["y"] + 100 * 2 + 1)
    got = heard(browser, "the pointer beside the picture", "m.type === 'pointer' && m.y === 100")
    browser.call("Input.dispatchMouseEvent", type="mouseMoved", x=pic2["x"] + 5 * 2 + 1, y=pic2["y"] + 100 * 2 + 1)
    back = heard(browser, "the pointer back over the picture", "m.type === 'pointer' && m.x === 5")
    if got["x"] != 0 or back["dx"] != 15:
        fail(f"beside the picture the pointer reached the game as {got}, back over it as {back}")
    # The buttons: the game's numbers (0 left, 1 right, 2 middle).
    for button, game in (("left", 0), ("right", 1), ("middle", 2)):
        clear_heard(browser)
        browser.click(pic2["x"] + 200 * 2 + 1, pic2["y"] + 100 * 2 + 1, button)
        down = heard(browser, f"the {button} button", "m.type === 'button' && m.down")
        heard(browser, f"the {button} button's release", "m.type === 'button' && !m.down")
        if down["button"] != game or (down["x"], down["y"]) != (200, 100):
            fail(f"the {button} button reached the game as {down}")
    print("pointer: frame pixels at 2x, motion in frame pixels, the buttons numbered as the game's")

    # Keys: the game's reach it with the browser's default kept off; sound
    # starts with the first input.
    if not browser.js("playState.sound.started"):
        pass  # the clicks above were the first input
    for key, code, keycode, modifiers in (("a", "KeyA", 65, 0), ("Escape", "Escape", 27, 0),
                                          ("ArrowUp", "ArrowUp", 38, 0), (" ", "Space", 32, 0),
                                          ("p", "KeyP", 80, 2), ("Tab", "Tab", 9, 0), ("F1", "F1", 112, 0)):
        clear_heard(browser)
        browser.js("prevented.length = 0")
        press(browser, key, code, keycode, modifiers)
        down = heard(browser, f"{code} down", f"m.type === 'key' && m.code === '{code}' && m.down")
        heard(browser, f"{code} up", f"m.type === 'key' && m.code === '{code}' && !m.down")
        if down["repeat"] or down["alt"]:
            fail(f"{code} reached the game as {down}")
        if browser.js(f"prevented.find(p => p[0] === '{code}')") != [code, True]:
            fail(f"{code} (a key the game reads) was left to the browser: {browser.js('prevented')}")
    if not browser.js("playState.sound.started && playState.sound.running"):
        fail(f"sound did not start with the first input: {browser.js('playState.sound')}")
    browser.until("the music asked for before the first input",
                  "playState.sound.tune && playState.sound.tune.name === 'music-1.ogg'")
    # A held key's repeats, and Alt with a key.
    clear_heard(browser)
    browser.call("Input.dispatchKeyEvent", type="keyDown", key="ArrowLeft", code="ArrowLeft", windowsVirtualKeyCode=37,
                 autoRepeat=True)
    browser.call("Input.dispatchKeyEvent", type="keyUp", key="ArrowLeft", code="ArrowLeft", windowsVirtualKeyCode=37)
    heard(browser, "a repeat", "m.type === 'key' && m.code === 'ArrowLeft' && m.repeat")
    press(browser, "x", "KeyX", 88, 1)
    heard(browser, "Alt+X", "m.type === 'key' && m.code === 'KeyX' && m.alt && m.down")
    # With the Windows or Command key, a key is the browser's.
    clear_heard(browser)
    browser.js("prevented.length = 0")
    press(browser, "c", "KeyC", 67, 4)
    press(browser, "v", "KeyV", 86)
    heard(browser, "V", "m.type === 'key' && m.code === 'KeyV'")
    if count_heard(browser, "m.code === 'KeyC'") or browser.js("prevented.find(p => p[0] === 'KeyC')") != ["KeyC", False]:
        fail(f"Meta+C was taken from the browser: {browser.js('prevented')}")
    # A key on one of the page's own controls is that control's.
    clear_heard(browser)
    browser.js("document.getElementById('download').focus()")
    press(browser, "q", "KeyQ", 81)
    browser.js("document.getElementById('screen').focus()")
    press(browser, "w", "KeyW", 87)
    heard(browser, "W on the picture", "m.type === 'key' && m.code === 'KeyW'")
    if count_heard(browser, "m.code === 'KeyQ'"):
        fail("a key pressed on the page's Download button reached the game")
    print("keys: the game's reach it, kept from the browser (Esc too); repeats and Alt are told; "
          "the page's buttons keep their keys")

    # A controller: the standard mapping as the game's pad bits.
    browser.js("""window.fakePad = {connected: true, mapping: 'standard', index: 0, axes: [0, 0, 0, 0],
        buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
        navigator.getGamepads = () => window.fakePad ? [window.fakePad] : [];""")
    for setup, want in (("fakePad.buttons[0].pressed = true; fakePad.axes[0] = -1", (1 << 4) | (1 << 2)),
                        ("fakePad.buttons[0].pressed = false; fakePad.axes[0] = 0.7; fakePad.axes[1] = 0.7",
                         (1 << 3) | (1 << 1)),
                        ("fakePad.axes = [0.1, 0, 0, 0]; fakePad.buttons[7].value = 0.6", 1 << 10),
                        ("fakePad.buttons[7].value = 0.4; fakePad.buttons[9].pressed = true; "
                         "fakePad.buttons[8].pressed = true; fakePad.buttons[12].pressed = true", (1 << 9) | (1 << 8) | 1),
                        ("fakePad.buttons[1].pressed = fakePad.buttons[2].pressed = fakePad.buttons[3].pressed = true",
                         (1 << 9) | (1 << 8) | 1 | (1 << 5) | (1 << 6) | (1 << 7)),
                        ("window.fakePad = null", 0)):
        browser.js(setup)
        heard(browser, f"pad bits {want}", f"m.type === 'pad' && m.buttons === {want}")
    print("controller: d-pad, stick (eight sectors), A B X Y, Back, Start, the trigger past half; 0 when it goes")

    # A touch on the picture: a left click there.
    clear_heard(browser)
    tx, ty = pic2["x"] + 300 * 2 + 1, pic2["y"] + 250 * 2 + 1
    browser.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": tx, "y": ty}])
    browser.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
    down = heard(browser, "a touch's click", "m.type === 'button' && m.down")
    heard(browser, "a touch's release", "m.type === 'button' && !m.down")
    if (down["button"], down["x"], down["y"]) != (0, 300, 250):
        fail(f"a touch at frame 300,250 reached the game as {down}")
    print("touch: a left click at its place")

    # Focus and visibility: the game pauses and comes back; hidden, it is
    # silent; a key held when the focus goes is let go (the page hears no
    # release in the background).
    clear_heard(browser)
    browser.key("ArrowRight", "ArrowRight", 39, up=False)
    heard(browser, "Right held", "m.type === 'key' && m.code === 'ArrowRight' && m.down")
    browser.js("window.dispatchEvent(new Event('blur'))")
    heard(browser, "inactive on blur", "m.type === 'active' && m.active === false")
    heard(browser, "Right let go on blur", "m.type === 'key' && m.code === 'ArrowRight' && !m.down")
    browser.js("window.dispatchEvent(new Event('focus'))")
    heard(browser, "active on focus", "m.type === 'active' && m.active === true")
    # Another tab in front hides the page; brought back, it shows again.
    clear_heard(browser)
    other = browser.call("Target.createTarget", url="about:blank")["targetId"]
    heard(browser, "inactive when hidden", "m.type === 'active' && m.active === false")
    browser.until("silence while hidden", "document.hidden && playState.sound.muted")
    browser.call("Target.closeTarget", targetId=other)
    browser.call("Page.bringToFront")
    heard(browser, "active when shown", "m.type === 'active' && m.active === true")
    browser.until("sound when shown", "!document.hidden && !playState.sound.muted")
    print("focus and visibility: active false and true (blur, another tab in front); silent while hidden")

    # Sound: an effect with its pan and volume as the desktop mixer's, the music.
    browser.until("the effects to load", "playState.sound.running")
    for effect, pan, volume in ((3, -2000, -600), (5, 1500, 0), (0, 0, -10000)):
        played = browser.js("playState.sound.played")
        post(browser, {"type": "effect", "id": effect, "pan": pan, "volume": volume})
        last = browser.until(f"effect {effect} played", f"playState.sound.played > {played} && playState.sound.last")
        want_l = 0 if volume <= -10000 else 10 ** ((volume - max(pan, 0)) / 2000)
        want_r = 0 if volume <= -10000 else 10 ** ((volume + min(pan, 0)) / 2000)
        if last["id"] != effect or abs(last["left"] - want_l) > 1e-6 or abs(last["right"] - want_r) > 1e-6:
            fail(f"effect {effect} at pan {pan}, volume {volume}: {last}, want {want_l:.4f} / {want_r:.4f}")
    for module in (1, 2):
        post(browser, {"type": "music", "module": module})
        tune = browser.until(f"music {module}", f"(t => t && t.name === 'music-{module}.ogg' && t)(playState.sound.tune)")
        if tune["offset"] != 0:
            fail(f"music {module} did not start from its start: {tune}")
    post(browser, {"type": "music", "module": 0})
    browser.until("the music to stop", "playState.sound.tune === null")
    post(browser, {"type": "music", "module": 1})
    print("sound: started by the first input; effects panned and attenuated in hundredths of a decibel; "
          "the modules loop from their start; 0 stops them")

    # The pointer hidden and shown over the picture, as the game says.
    post(browser, {"type": "cursor", "show": False})
    browser.until("the pointer hidden", "getComputedStyle(document.getElementById('screen')).cursor === 'none'")
    post(browser, {"type": "cursor", "show": True})
    browser.until("the pointer shown", "getComputedStyle(document.getElementById('screen')).cursor !== 'none'")
    # An address to open: a new tab, or, where the browser blocks it, a note with the link.
    targets = len(browser.call("Target.getTargets")["targetInfos"])
    post(browser, {"type": "open", "url": root + "/cgi/version.pl?prg=Zephyrion&show&type=0"})
    browser.until("the address opened", "playState.opened.length === 1")
    deadline = time.monotonic() + 30
    while len(browser.call("Target.getTargets")["targetInfos"]) == targets and \
            not browser.js("[...document.querySelectorAll('#notes a')].some(a => a.href.includes('show'))"):
        if time.monotonic() > deadline:
            fail("the game's address was neither opened nor shown")
        time.sleep(0.05)
    for t in browser.call("Target.getTargets")["targetInfos"]:
        if t["type"] == "page" and "version.pl" in t["url"]:
            browser.call("Target.closeTarget", targetId=t["targetId"])
    browser.call("Page.bringToFront")
    browser.js("document.querySelectorAll('#notes .note').forEach(n => n.remove())")

    # Messages: one that goes, one that stays until dismissed.
    post(browser, {"type": "message", "text": "The storage is full: the table was not saved.", "lasting": True})
    browser.until("the lasting message", "[...document.querySelectorAll('#notes .note')].some("
                  "n => n.textContent.includes('The storage is full') && n.querySelector('button'))")
    browser.screenshot(ARTIFACTS, "play-message.png")
    browser.js("document.querySelector('#notes .note button').click()")
    browser.until("the message dismissed", "!document.querySelector('#notes .note')")
    print("messages: shown in the page, a lasting one until dismissed")

    # The boss key: a plain cover, no picture, silent; a key takes it off
    # (and is not the game's), then restore.
    post(browser, {"type": "minimize"})
    browser.until("the cover", "playState.covered && !document.getElementById('cover').hidden && playState.sound.muted")
    pic = picture(browser)
    _, _, rows = clip(browser, pic["x"], pic["y"], 64, 64)
    if any(c != (0, 0, 0) for row in rows for c in row):
        fail("the game's picture shows under the boss key's cover")
    browser.screenshot(ARTIFACTS, "play-boss-key.png")
    clear_heard(browser)
    press(browser, "k", "KeyK", 75)
    heard(browser, "restore", "m.type === 'restore'")
    browser.until("the cover off", "!playState.covered && !playState.sound.muted")
    press(browser, "j", "KeyJ", 74)
    heard(browser, "the next key", "m.type === 'key' && m.code === 'KeyJ'")
    if count_heard(browser, "m.code === 'KeyK'"):
        fail("the key that took the cover off reached the game")
    print("boss key: covered without the picture, silent; a key restores (and is not the game's)")

    # Full screen on the game's word: at once during an input, else at the next one.
    post(browser, {"type": "fullscreen", "on": True})
    press(browser, "m", "KeyM", 77)
    browser.until("full screen", "playState.fullscreen && document.fullscreenElement === document.getElementById('stage')")
    check_fit(browser, 1700, 1300, "full screen")
    post(browser, {"type": "fullscreen", "on": False})
    browser.until("full screen left", "!playState.fullscreen && !document.fullscreenElement")
    # Left by the browser itself: the game is told as by Alt+Enter.
    press(browser, "Enter", "Enter", 13, 1)
    browser.until("full screen by Alt+Enter", "playState.fullscreen")
    clear_heard(browser)
    browser.js("document.exitFullscreen()")
    heard(browser, "the game told full screen was left", "m.type === 'key' && m.code === 'Enter' && m.alt && m.down")
    print("full screen: at the game's word with an input; Alt+Enter on the page's side; left by the browser, "
          "the game follows")

    # Config.cfg: downloaded from the browser's storage, and loaded into it.
    downloads = os.path.join(folder, "downloads")
    os.makedirs(downloads)
    browser.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads)
    stored = bytes((i * 37 + 11) & 255 for i in range(700))
    command(browser, {"cmd": "store", "name": "Config.cfg", "bytes": list(stored)})
    browser.until("the file stored", "standIn.stored.includes('Config.cfg')")
    browser.js("document.getElementById('download').click()")
    path = os.path.join(downloads, "Config.cfg")
    deadline = time.monotonic() + 30
    while not (os.path.exists(path) and read(path, "rb") == stored):
        if time.monotonic() > deadline:
            fail(f"Download Config.cfg did not give the stored bytes: {os.listdir(downloads)}")
        time.sleep(0.05)
    loaded = bytes((i * 11 + 5) & 255 for i in range(512))
    mine = os.path.join(folder, "Config.cfg")
    with open(mine, "wb") as f:
        f.write(loaded)
    node = browser.call("DOM.querySelector", nodeId=browser.call("DOM.getDocument")["root"]["nodeId"],
                        selector="#load-file")["nodeId"]
    browser.events.clear()
    browser.call("DOM.setFileInputFiles", files=[mine], nodeId=node)
    browser.wait_load()
    browser.until("the game again", "playState.firstFrame")
    command(browser, {"cmd": "report"})
    report = browser.until("the stand-in's files", "standIn.report")
    if bytes(report["files"].get("Config.cfg", [])) != loaded:
        fail(f"after Load Config.cfg the game read {len(report['files'].get('Config.cfg', []))} other bytes")
    print("Config.cfg: downloaded as stored; loaded, the page starts again and the game reads it")

    # The game's end: it says so, offers to play again, and takes no more keys.
    post(browser, {"type": "quit"})
    browser.until("the end", "playState.ended && !document.getElementById('message').hidden")
    clear_heard(browser)
    press(browser, "a", "KeyA", 65)
    if browser.js("document.getElementById('message').textContent").find("Play again") < 0 or \
            count_heard(browser, "m.type === 'key'"):
        fail("after the game's end the page does not offer to play again, or still sends keys")
    browser.screenshot(ARTIFACTS, "play-ended.png")
    print("quit: the page says the game ended and offers to play again")

    # Failures: an error from the game, a worker that dies, one that never
    # draws, one that is not there: each a message, never a blank page.
    browser.go(root + "/play")
    browser.until("the first picture", "playState.firstFrame")
    post(browser, {"type": "error", "text": "The game's pictures could not be downloaded."})
    browser.until("the error", "playState.message.includes(\"pictures could not be downloaded\")")
    browser.go(root + "/play")
    browser.until("the first picture", "playState.firstFrame")
    command(browser, {"cmd": "throw"})
    message = browser.until("the worker's death", "playState.failed && playState.message")
    if "The game stopped" not in message:
        fail(f"a worker that died: {message!r}")
    browser.screenshot(ARTIFACTS, "play-worker-died.png")
    browser.go(root + "/play?silent=3")
    browser.until("the game's frames", "playState.frames >= 64")
    command(browser, {"cmd": "hang"})
    message = browser.until("the hung worker", "playState.failed && playState.message")
    if "stopped answering" not in message:
        fail(f"a worker that hangs: {message!r}")
    print(f"a worker that hangs: {message!r}")
    sc.stop(server)
    for source, want, wait, what in (("onmessage = () => {};", "did not start within 2 s", "?wait=2", "never draws"),
                                     ("this is not a script (", "The game stopped", "", "cannot be read")):
        viewers = stage_with(os.path.join(folder, "viewers"), source)
        server, port = sc.start_server(SERVER, db, "--page-rate", "0", "--viewers", viewers, log=log)
        browser.go(f"http://127.0.0.1:{port}/play{wait}")
        message = browser.until(f"the message for {want}", "playState.failed && playState.message")
        if want not in message:
            fail(f"a worker that {what}: {message!r}")
        print(f"a worker that {what}: {message!r}")
        sc.stop(server)
    print("PASSED")
finally:
    if browser:
        browser.close()
    sc.stop(server)
    shutil.rmtree(folder, ignore_errors=True)
