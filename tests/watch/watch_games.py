#!/usr/bin/env python3
"""Watching games, with the real program on a virtual X display with openbox.

A real game is played (keys held, the game's own clock) and, at set frames,
the game writes out the picture it drew (ZEPHYRION_FRAME_DUMP). The game
enters the table; from the high-score screen a click on its row opens the
viewer, which writes out the pictures it shows at the same frames: they must
be the same, pixel for pixel. The viewer prints every frame it shows
(ZEPHYRION_VIEWER_PRINT), and each control must land on the frame asked:
pause, one frame forward, the speeds (each step of play advances by the
speed), 10 s back and forward, a click on the timeline, back to the start.
Esc leads back to the table, "L" opens the last game. Then records that cannot
be watched, named on the command line: a clear message on the terminal and
in the window, and an exit status that says so.

  watch_games.py BUILD_DIR
Screenshots and logs land in <build>/watch-artifacts/. Exits 77 (skipped,
with the reason) without Xvfb, openbox or xdotool."""
import os
import re
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "realrun"))
from realrun import (Display, Failure, Game, Skip, config_bytes, log, main, playing,  # noqa: E402
                     require, wait_until)

DUMP_AT = [300, 641, 700, 1100]   # frames of play compared (641: 10 s after the first)
SKIP = 640                   # 10 s of the game's 64 frames a second
BAR_LEFT, BAR_RIGHT, BAR_Y = 24, 636, 572


def frames_shown(game):
    text = open(os.path.join(game.artifacts, "game.log"), "rb").read().decode(errors="replace")
    return [int(n) for n in re.findall(r"viewer: frame (\d+)", text)]


def last_frame_of(game):
    text = open(os.path.join(game.artifacts, "game.log"), "rb").read().decode(errors="replace")
    found = re.findall(r"viewer: open, last frame (\d+)", text)
    return int(found[-1]) if found else None


def at_rest(game, step):
    """The frame the viewer shows once it has stopped printing new ones."""
    state = {"n": -1}

    def settled():
        shown = frames_shown(game)
        if shown and len(shown) == state["n"]:
            return shown[-1]
        state["n"] = len(shown)
        return None
    return wait_until(step, settled, timeout=30, interval=0.4, alive=game.alive)


def expect_next(game, step, action, expected):
    before = len(frames_shown(game))
    action()
    got = wait_until(step, lambda: len(frames_shown(game)) > before and frames_shown(game)[-1], timeout=30,
                     alive=game.alive)
    if got != expected:
        raise Failure("%s: the viewer shows frame %d, not %d" % (step, got, expected))
    log("%s: frame %d" % (step, got))


def high_scores(game, shot):
    return game.shows(shot, "SheetScoreRow", 250, 156, region=(0, 0, 40, 30))


def run(build):
    exe = os.path.join(build, "zephyrion")
    if not os.path.exists(exe):
        raise Skip("%s is not built" % exe)
    require("openbox", "xdotool", "Xvfb")
    art = os.path.join(build, "watch-artifacts")
    shutil.rmtree(art, ignore_errors=True)
    os.makedirs(art)
    dumps = tempfile.mkdtemp(prefix="zephyrion-frames-")
    try:
        with Display(1024, 768, wm=True, wm_log=os.path.join(art, "openbox.log")) as display:
            env = {"ZEPHYRION_FRAME_DUMP": dumps, "ZEPHYRION_FRAME_DUMP_AT": ",".join(map(str, DUMP_AT)),
                   "ZEPHYRION_VIEWER_PRINT": "1", "ZEPHYRION_SCORE_SERVER": "http://127.0.0.1:9"}
            game = Game(display, build, os.path.join(art, "watch"), config=config_bytes(), env=env)
            try:
                watch(game, display, dumps)
            finally:
                game.stop()
            bad_records(display, build, art)
    finally:
        shutil.rmtree(dumps, ignore_errors=True)


def watch(game, display, dumps):
    game.start()
    display.xdotool("windowactivate", "--sync", game.window)
    wait_until("the game's window focused", game.focused, timeout=30, alive=game.alive)

    def started():
        game.key("Return")
        shot = game.client_shot()
        return playing(game, shot) and shot
    game.save("playing", wait_until("a game to start", started, timeout=120, interval=1.0, alive=game.alive))
    # Play until the game has drawn every frame compared later.
    for n, keys in enumerate([["Control_L", "Left"], ["Control_L", "Right"]] * 20):
        if all(os.path.exists(os.path.join(dumps, "play-%d.ppm" % f)) for f in DUMP_AT):
            break
        for k in keys:
            game.keydown(k)
        try:
            shot = game.client_shot()
            for _ in range(40):
                shot = game.wait_changed("play with %s held" % "+".join(keys), shot)
        finally:
            for k in reversed(keys):
                game.keyup(k)
    for f in DUMP_AT:
        wait_until("the game's picture of frame %d" % f, lambda: os.path.exists(os.path.join(dumps, "play-%d.ppm" % f)),
                   timeout=120, alive=game.alive)

    def asked():
        game.key("Escape")
        shot = game.client_shot()
        return game.shows(shot, "SheetDialogPanel", 190, 200, region=(0, 0, 60, 30)) and shot
    wait_until("Esc to ask \"Exit game?\"", asked, timeout=90, interval=0.5, alive=game.alive)
    game.key("y")
    wait_until("the game's record", lambda: os.path.exists(game.path("LastGame.rec")), timeout=60, alive=game.alive)
    entry = game.wait_picture("the name entry", lambda s: game.shows(s, "SheetDialogPanel", 215, 200,
                                                                    region=(0, 0, 60, 30)), timeout=60)
    entry = game.wait_still("the name entry at rest")
    display.xdotool("type", "--delay", "150", "ace")
    game.wait_changed("the name typed", entry)
    game.key("Return")
    game.wait_picture("the question to send the result",
                      lambda s: game.shows(s, "SheetDialogPanel", 200, 200, region=(0, 0, 60, 30)), timeout=60)
    game.key("Right", "Return")   # "No": to the table (N would lead to the main menu)
    table = game.wait_picture("the high-score table", lambda s: high_scores(game, s), timeout=60)
    wait_until("the game's record among the best", lambda: os.path.isdir(game.path("BestGames")) and any(
        n.endswith(".rec") for n in os.listdir(game.path("BestGames"))), timeout=30)
    game.save("high-scores", game.wait_still("the high-score table at rest"))
    shutil.copy(game.path("LastGame.rec"), game.artifacts)

    # The new entry is the first row: a click on it watches it.
    game.click(450, 172)
    last = wait_until("the viewer to open", lambda: last_frame_of(game), timeout=60, alive=game.alive)
    log("the viewer opened on a record of %d frames of play" % last)
    game.save("viewer-help", game.client_shot())
    for f in DUMP_AT:
        path = os.path.join(dumps, "view-%d.ppm" % f)
        wait_until("the viewer's picture of frame %d" % f, lambda: os.path.exists(path), timeout=120,
                   alive=game.alive)
        played = open(os.path.join(dumps, "play-%d.ppm" % f), "rb").read()
        shown = open(path, "rb").read()
        if played != shown:
            differing = sum(1 for a, b in zip(played[15:], shown[15:]) if a != b)
            raise Failure("frame %d: the viewer's picture differs from the game's as played (%d bytes)"
                          % (f, differing))
        log("frame %d: the viewer's picture is the game's, pixel for pixel" % f)

    # Pause: the frame stays; the screen, with the help gone, is the game's picture.
    game.key("space")
    paused = at_rest(game, "the viewer paused")
    log("paused at frame %d" % paused)
    expect_next(game, "one frame forward", lambda: game.key("period"), paused + 1)
    expect_next(game, "one more with the pad's key (S)", lambda: game.key("s"), paused + 2)
    here = paused + 2
    back = max(1, here - SKIP)
    expect_next(game, "10 s back", lambda: game.key("Left"), back)
    expect_next(game, "10 s forward", lambda: game.key("Right"), min(last, back + SKIP))
    expect_next(game, "back to the start", lambda: game.key("Home"), 1)
    # The timeline: a click at a quarter of the bar (the overlay shows first).
    x = BAR_LEFT + (BAR_RIGHT - BAR_LEFT) // 4
    width = BAR_RIGHT - 1 - BAR_LEFT
    expected = 1 + ((x - BAR_LEFT) * (last - 1) + width // 2) // width
    game.move_to(x, BAR_Y)
    expect_next(game, "a click on the timeline", lambda: display.xdotool("click", 1), expected)
    game.save("viewer-timeline", game.client_shot())

    # Speeds: from 1x, Up three times is 8x, every step of play 8 frames on.
    for name, presses, step in (("8x", ["Up"] * 3, 8), ("16x", ["Up"], 16), ("2x", ["Down"] * 3, 2)):
        for k in presses:
            game.key(k)
        start = len(frames_shown(game))
        game.key("space")   # play
        wait_until("play at %s" % name, lambda: len(frames_shown(game)) >= start + 6, timeout=60, alive=game.alive)
        game.key("space")   # pause
        at_rest(game, "paused after %s" % name)
        shown = frames_shown(game)[start:]
        steps = {b - a for a, b in zip(shown, shown[1:])}
        if steps - {step} and not (shown[-1] == last):
            raise Failure("at %s the viewer went %s frames a step, not %d" % (name, sorted(steps), step))
        log("at %s every step was %d frames" % (name, step))

    # Paused on a frame the game wrote out: once the help has gone, the window
    # shows the game's own pixels, exactly as they were drawn in play.
    expect_next(game, "back to the start again", lambda: game.key("Home"), 1)
    expect_next(game, "10 s on from the start", lambda: game.key("Right"), 1 + SKIP)
    played = open(os.path.join(dumps, "play-%d.ppm" % (1 + SKIP)), "rb").read()[15:]
    game.save("viewer-paused", game.wait_picture("the help gone, the game's picture of frame %d" % (1 + SKIP),
                                                 lambda s: s.rgb == played, timeout=30))
    log("paused with the help hidden, the window shows the game's picture as played, pixel for pixel")

    # Esc: back to the table; "L" watches the last game, Esc again.
    game.key("Escape")
    game.wait_picture("back on the high-score table", lambda s: high_scores(game, s), timeout=30)
    opened = len(re.findall("viewer: open", open(os.path.join(game.artifacts, "game.log")).read()))
    game.key("l")
    wait_until("the last game in the viewer", lambda: len(re.findall(
        "viewer: open", open(os.path.join(game.artifacts, "game.log")).read())) > opened, timeout=60,
        alive=game.alive)
    game.key("Escape")
    game.wait_picture("back on the high-score table again", lambda s: high_scores(game, s), timeout=30)


def bad_records(display, build, art):
    cases = [
        ("damaged", lambda b: b[:40] + bytes([b[40] ^ 0x55]) + b[41:], "damaged"),
        ("cut", lambda b: b[:len(b) // 2], ""),
        ("foreign", lambda b: b"PK\x03\x04 not a record at all" * 10, "not"),
        ("oversized", lambda b: b"ZREC" + bytes(5 * 1024 * 1024), "too large"),
        ("empty", lambda b: b"", ""),
    ]
    record = os.path.join(art, "watch", "LastGame.rec")
    if not os.path.exists(record):
        raise Failure("no record of the game played to spoil")
    original = open(record, "rb").read()
    for name, spoil, words in cases:
        folder = tempfile.mkdtemp(prefix="zephyrion-bad-")
        path = os.path.join(folder, name + ".zrec")
        with open(path, "wb") as f:
            f.write(spoil(original))
        game = Game(display, build, os.path.join(art, "bad-" + name), config=config_bytes(), args=[path])
        try:
            game.start()
            log_path = os.path.join(game.artifacts, "game.log")
            said = wait_until("%s: the message on the terminal" % name, lambda: "cannot" in open(
                log_path, errors="replace").read() or "not a game record" in open(log_path, errors="replace").read()
                or "too large" in open(log_path, errors="replace").read(), timeout=30, alive=game.alive)
            shot = game.wait_still("%s: the message in the window" % name)
            game.save("message", shot)
            if words and words not in open(log_path, errors="replace").read():
                raise Failure("%s: the message does not say %r: %s" % (name, words, open(log_path).read()))
            before = sorted(os.listdir(game.folder))
            display.xdotool("windowactivate", "--sync", game.window)
            game.key("Escape")
            status = game.wait_end("%s: the program to end after the message" % name)
            if status != 2:
                raise Failure("%s: exit status %s, not 2" % (name, status))
            if open(path, "rb").read() != spoil(original):
                raise Failure("%s: the record was changed" % name)
            log("%s: refused with a message and status 2 (%s)" % (name, said))
        finally:
            game.stop()
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: watch_games.py BUILD_DIR", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(lambda: run(os.path.abspath(sys.argv[1]))))
