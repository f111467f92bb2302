#!/usr/bin/python3
"""Measures the viewer of recorded games the way measure_game.py measures the
game: the real program under a private X display (1280 x 1024), frames
counted by the present-counter library (LD_PRELOAD), processor use of the
whole process from /proc. `zephyrion RECORD` opens the viewer; it is measured
playing at 1x, then at 16x, then paused.

    measure_viewer.py <build folder> <present-counter .so> <record> [seconds per scene]

Prints "key value" lines (viewer_1x_cpu_percent ...), as measure_game.py does,
and for each scene the frames of the game shown a second (the viewer prints
the frame it shows), which says the speed was taken.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure_game import fail, measure, read_counter, wait_pictures, xdotool  # noqa: E402


def main():
    if len(sys.argv) < 4:
        fail("usage: measure_viewer.py <build folder> <present-counter .so> <record> [seconds per scene]")
    build, shim, record = (os.path.abspath(a) for a in sys.argv[1:4])
    scene = float(sys.argv[4]) if len(sys.argv) > 4 else 10.0
    run = tempfile.mkdtemp(prefix="zephyrion-perf-viewer-")
    xvfb = game = None
    try:
        rfd, wfd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(wfd)
        with os.fdopen(rfd) as r:
            number = r.readline().strip()
        if not number:
            fail("Xvfb did not start")
        env = dict(os.environ, DISPLAY=":" + number)
        for _ in range(100):
            if subprocess.run(["xdpyinfo"], env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                break
            time.sleep(0.1)
        for name in ("Data", "sound"):
            os.symlink(os.path.join(build, name), os.path.join(run, name))
        counter = os.path.join(run, "presents.txt")
        genv = dict(env, LD_PRELOAD=shim, ZEPHYRION_PRESENT_COUNTER_FILE=counter, SDL_AUDIODRIVER="dummy",
                    ZEPHYRION_VIEWER_PRINT="1")
        shown = os.path.join(run, "viewer.log")
        xdotool(env, "mousemove", "0", "0")  # the pointer stays off the window
        game = subprocess.Popen([os.path.join(build, "zephyrion"), record], cwd=run, env=genv,
                                stdout=open(shown, "wb"), stderr=subprocess.DEVNULL)

        def last_shown():
            found = re.findall(rb"viewer: frame (\d+)", open(shown, "rb").read())
            return int(found[-1]) if found else 0

        def scene_of(name):
            a, ta = last_shown(), time.monotonic()
            measure(name, game.pid, counter, xvfb.pid, scene)
            print("%s_game_frames_per_second %.0f" % (name, (last_shown() - a) / (time.monotonic() - ta)))
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not (read_counter(counter) or {}).get("pictures", 0):
            if game.poll() is not None:
                fail("the viewer ended at start (status %d)" % game.returncode)
            time.sleep(0.05)
        # The help line shows for 4 s after opening and after every key: the
        # figures are of the viewer once it has gone.
        wait_pictures(counter, 320)
        window = subprocess.run(["xdotool", "search", "--name", "^Zephyrion$"], env=env, capture_output=True,
                                text=True).stdout.split()
        if window:
            xdotool(env, "windowfocus", "--sync", window[0])
        scene_of("viewer_1x")
        xdotool(env, "key", "Up", "Up", "Up", "Up")  # 2x, 4x, 8x, 16x
        wait_pictures(counter, 320)
        scene_of("viewer_16x")
        xdotool(env, "key", "space")
        wait_pictures(counter, 320)
        scene_of("viewer_paused")
    finally:
        for p in (game, xvfb):
            if p and p.poll() is None:
                p.kill()
                p.wait()
        shutil.rmtree(run, ignore_errors=True)


if __name__ == "__main__":
    main()
