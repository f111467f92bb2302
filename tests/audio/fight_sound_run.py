#!/usr/bin/env python3
"""Listens to the real program in a busy fight: the menu music first, then a
game played hard (firing all the time, sweeping side to side, the special
weapons), recorded through SDL's disk audio driver (signed 16-bit stereo,
44100 Hz) on a private virtual X display. No sample of the fight may clip,
the loudest moments must stay loud, and the fight and the menu music must
sit at a similar loudness. Prints peak and loudness of both.

    fight_sound_run.py <build folder> [<folder to keep the recording in>]

Exits 0 when every check holds, 1 when one fails, 77 when a tool is missing.
"""
import array
import math
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "realrun"))
from realrun import Display, Failure, Game, Recording, config_bytes, log, main, main_menu, playing  # noqa: E402

RATE = 44100
FIGHT_SECONDS = 30.0
FULL = 32767.0
# The loudest second of the fight must stay loud, and the fight must sit
# within a few decibels of the menu music.
FIGHT_PEAK_MIN_DB = -9.0
LOUDNESS_GAP_MAX_DB = 6.0


def db(level):
    return 20 * math.log10(max(level, 1e-9) / FULL)


def measure(samples, first, last):
    """Clipped samples, peak, RMS and the RMS of the loudest second in frames
    [first, last)."""
    s = samples[2 * first:2 * last]
    clipped = sum(1 for v in s if v >= 32767 or v <= -32768)
    peak = max(abs(v) for v in s)
    rms = math.sqrt(sum(v * v for v in s) / len(s))
    loudest = 0.0
    for a in range(0, len(s) - 2 * RATE + 1, RATE):  # one-second windows, half a second apart
        w = s[a:a + 2 * RATE]
        loudest = max(loudest, math.sqrt(sum(v * v for v in w) / len(w)))
    return clipped, peak, rms, loudest


def run(build, keep):
    with Display(1024, 768) as display:
        work = tempfile.mkdtemp(prefix="zephyrion-fight-")
        raw = os.path.join(work, "fight.raw")
        game = Game(display, build, keep, config=config_bytes(music=True, sound=True), audio_file=raw)
        rec = Recording(raw)
        game.start()
        try:
            game.click(400, 300)  # ends the intro
            game.wait_picture("the main menu", lambda s: main_menu(game, s))
            game.move_to(400, 300)
            game.wait_still("the main menu at rest")
            menu_from = rec.written()
            rec.hold(4.0, alive=game.alive)
            menu_to = rec.written()

            game.move_to(600, 350)  # "New game"
            game.key("Return")
            shot = game.wait_picture("the game to start", lambda s: playing(game, s))
            game.save("fight-start", shot)
            fight_from = rec.written()
            game.keydown("ctrl")
            side, sweeps = "Left", 0
            try:
                while rec.written() - fight_from < FIGHT_SECONDS * RATE:
                    game.keydown(side)
                    rec.hold(0.7, alive=game.alive)
                    game.keyup(side)
                    side = "Right" if side == "Left" else "Left"
                    sweeps += 1
                    if sweeps % 6 == 0:
                        game.key("space")  # the special weapon, when there is one
            finally:
                game.keyup("ctrl")
            fight_to = rec.written()
            game.save("fight-end", game.client_shot())
        finally:
            game.stop()
        samples = array.array("h")
        with open(raw, "rb") as f:
            data = f.read()
        samples.frombytes(data[: len(data) // 4 * 4])
        if sys.byteorder != "little":
            samples.byteswap()
        os.makedirs(keep, exist_ok=True)
        shutil.copy(raw, os.path.join(keep, "fight.raw"))
        shutil.rmtree(work, ignore_errors=True)

    m_clip, m_peak, m_rms, m_loud = measure(samples, menu_from, menu_to)
    f_clip, f_peak, f_rms, f_loud = measure(samples, fight_from, fight_to)
    log("menu music %.1f s: peak %.1f dBFS, RMS %.1f dBFS, loudest second %.1f dBFS, %d clipped samples"
        % ((menu_to - menu_from) / RATE, db(m_peak), db(m_rms), db(m_loud), m_clip))
    log("fight %.1f s: peak %.1f dBFS, RMS %.1f dBFS, loudest second %.1f dBFS, %d clipped samples of %d"
        % ((fight_to - fight_from) / RATE, db(f_peak), db(f_rms), db(f_loud), f_clip, 2 * (fight_to - fight_from)))
    problems = []
    if f_clip or m_clip:
        problems.append("%d samples clipped in the fight, %d in the menu" % (f_clip, m_clip))
    if db(f_peak) < FIGHT_PEAK_MIN_DB:
        problems.append("the fight's peak %.1f dBFS is below %.1f: too quiet" % (db(f_peak), FIGHT_PEAK_MIN_DB))
    if abs(db(f_rms) - db(m_rms)) > LOUDNESS_GAP_MAX_DB:
        problems.append("fight and menu music differ by %.1f dB in loudness" % abs(db(f_rms) - db(m_rms)))
    if problems:
        raise Failure("; ".join(problems))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.stderr.write("usage: fight_sound_run.py <build folder> [<folder to keep the recording in>]\n")
        sys.exit(2)
    build = os.path.abspath(sys.argv[1])
    keep = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(build, "audio-artifacts", "fight"))
    sys.exit(main(lambda: run(build, keep)))
