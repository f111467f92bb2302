#!/usr/bin/env python3
"""The whole game in headless Chromium against a local score server, driven
by keys over the DevTools protocol as the desktop's typical run
(tests/acceptance/typical_run.py) drives the desktop game:
  seeded settings and table put in the browser's storage through the page's
  "Load Config.cfg" -> intro -> main menu -> new game -> fire until it scores
  -> "Exit game?" Yes -> game over -> name entry -> Ok -> "Send the result to"
  Yes -> the server stores the result and proves it by the game's record
  (played again natively, the record must end where the browser's game
  ended) -> the table in the browser's storage byte for byte as the desktop
  saves it, and downloaded as such -> a reload -> the high-score table.
Each screen is recognised by the pictures of the asset pack at the places the
desktop's checks look at (realrun's main_menu and playing, the typical run's
panel and high_scores), in the canvas at 1x, and the name entry and the
high-score table must show their texts where the desktop game writes them. Screenshots go to
BUILD/web-artifacts/game-*.png.
  play_game_chromium.py BUILD_DIR
Exits 77 (skipped, with the reason) without Chromium or without the game's
browser build staged."""
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
for folder in ("server", "realrun", "acceptance"):
    sys.path.insert(0, os.path.join(HERE, "..", folder))
import scoreclient as sc  # noqa: E402
from devtools import Browser, fail, find_chromium  # noqa: E402
from page_game import STATE, PageGame, check_texts  # noqa: E402
from realrun import config_bytes, main_menu, playing  # noqa: E402
from typical_run import SEED_OPTIONS, SEED_TABLE, high_scores, insert, panel, proved, stored_results  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
SERVER = os.path.join(BUILD, "server", "zephyrion-scores")
VIEWERS = os.path.join(BUILD, "server", "viewers")
ARTIFACTS = os.path.join(BUILD, "web-artifacts")
CHROMIUM = find_chromium("to play the game in")
staged = [f for f in (os.path.join(VIEWERS, d) for d in os.listdir(VIEWERS)) if os.path.isdir(f)] \
    if os.path.isdir(VIEWERS) else []
if not any(os.path.exists(os.path.join(f, "game-worker.js")) and os.path.exists(os.path.join(f, "zephyrion-game.wasm"))
           for f in staged):
    print("SKIPPED: the game's browser build is not staged (game-worker.js, zephyrion-game.wasm)")
    sys.exit(77)

def stored_config(browser):
    return browser.js("""new Promise((ok, no) => { const r = indexedDB.open('zephyrion');
        r.onsuccess = () => { const g = r.result.transaction('files').objectStore('files').get('Config.cfg');
            g.onsuccess = () => ok(g.result ? Array.from(new Uint8Array(g.result.buffer || g.result)) : null);
            g.onerror = () => no(g.error); };
        r.onerror = () => no(r.error); })""")


folder = tempfile.mkdtemp(prefix="zephyrion-game-test-")
server = browser = None
try:
    db = os.path.join(folder, "scores.db")
    server, port = sc.start_server(SERVER, db, "--page-rate", "0", "--viewers", VIEWERS,
                                   log=os.path.join(folder, "server.log"))
    root = f"http://127.0.0.1:{port}"
    browser = Browser(chromium=CHROMIUM, state=STATE)
    browser.size(1280, 800, False)
    g = PageGame(browser, BUILD, ARTIFACTS)

    # The seeded settings and table, loaded as a player loads a desktop's "Config.cfg".
    browser.go(root + "/play")
    browser.until("the first picture", "playState.firstFrame || playState.failed", 60)
    seeded = config_bytes(table=SEED_TABLE, **SEED_OPTIONS)
    mine = os.path.join(folder, "Config.cfg")
    with open(mine, "wb") as f:
        f.write(seeded)
    node = browser.call("DOM.querySelector", nodeId=browser.call("DOM.getDocument")["root"]["nodeId"],
                        selector="#load-file")["nodeId"]
    browser.events.clear()
    browser.call("DOM.setFileInputFiles", files=[mine], nodeId=node)
    browser.wait_load()
    browser.until("the first picture", "playState.firstFrame || playState.failed", 60)
    g.alive()
    if bytes(stored_config(browser) or []) != seeded:
        fail("Load Config.cfg did not put the file in the browser's storage")
    first_ms = browser.js("playState.firstFrameMs")
    g.save("intro", g.shot())
    print(f"the game's first picture {first_ms:.0f} ms after the navigation began")

    g.see("main-menu", main_menu)
    g.wait_still("the main menu at rest")
    g.key("Return")
    g.see("stage-title", playing)
    score0 = g.shot().crop(674, 4, 50, 14)
    g.keydown("ctrl")
    try:
        sweeps, started = 0, time.monotonic()
        for direction in ["Left", "Right", "Right", "Left"] * 10:
            g.keydown(direction)
            s = g.shot()
            for _ in range(12):
                s = g.wait_changed("play to go on during a sweep", s)
            g.keyup(direction)
            sweeps += 1
            if sweeps >= 4 and g.shot().crop(674, 4, 50, 14).differs(score0):
                break
            if time.monotonic() - started > 120:
                fail("no hit scored in two minutes of firing")
        g.save("playing", g.shot())
        print(f"fired through {sweeps} sweeps")
    finally:
        g.keyup("ctrl")
    # Esc is taken only in open play (not while a lost ship's stage restarts): ask until the dialog is up.
    for attempt in range(10):
        g.key("Escape")
        if g.wait_picture("the quit question", lambda s: panel(190)(g, s), 3, must=attempt == 9):
            break
    g.key("y")
    g.see("name-entry", panel(215), timeout=40)
    entry = g.wait_still("the name entry at rest")
    check_texts(g, entry, "name-entry")
    g.key("n", "o", "v", "a")
    g.wait_changed("the name typed", entry)
    g.key("Return")
    g.see("send-question", panel(200))
    g.key("Return")
    deadline = time.monotonic() + 60
    while not stored_results(db):
        if time.monotonic() > deadline:
            fail("the server stored no result")
        time.sleep(0.1)
    check_texts(g, g.see("high-scores-after-sending", high_scores), "high-scores")
    rows = stored_results(db)
    name, score, country = rows[0]
    if len(rows) != 1 or name != "Nova" or country != SEED_OPTIONS["country"] or score <= 0:
        fail(f"the server stored {rows}")
    deadline = time.monotonic() + 60
    while not proved(db):
        if time.monotonic() > deadline:
            fail("the server did not prove the browser game's result by its record (played natively it ends "
                 "elsewhere than the browser's game did)")
        time.sleep(0.1)
    print(f"the server stored Nova's {score} and proved it by the game's record")
    expected = config_bytes(table=insert(SEED_TABLE, "Nova", score), **SEED_OPTIONS)
    if bytes(stored_config(browser) or []) != expected:
        fail("the browser's Config.cfg after the name entry is not the desktop's bytes for the same table")

    # After a reload, the table the game kept: main menu, its third choice.
    browser.go(root + "/play")
    browser.until("the first picture", "playState.firstFrame || playState.failed", 60)
    g.see("main-menu-after-reload", main_menu)
    g.wait_still("the main menu at rest")
    g.key("Down", "Down", "Return")
    check_texts(g, g.see("high-scores-after-reload", high_scores), "high-scores")
    if bytes(stored_config(browser) or []) != expected:
        fail("the table changed over the reload")
    print("PASSED")
finally:
    if browser:
        browser.close()
    sc.stop(server)
    shutil.rmtree(folder, ignore_errors=True)
