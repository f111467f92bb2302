"""The game in the page as the desktop checks look at the desktop game:
screenshots of its 800 x 600 picture (shown at 1x) read through the browser,
the asset pack's pictures at their places (tests/realrun), the texts where
the desktop game writes them. Used by play_game_chromium.py and by the
budgets of play_chromium.py --bench."""
import os
import time

from devtools import fail
from realrun import AssetPack, Image, region_matches, sheet_numbers

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", ".."))

STATE = "window.playState && {message: playState.message, firstFrame: playState.firstFrame, notes: playState.notes}"
KEYS = {"Return": ("Enter", "Enter", 13), "Escape": ("Escape", "Escape", 27), "Left": ("ArrowLeft", "ArrowLeft", 37),
        "Right": ("ArrowRight", "ArrowRight", 39), "Down": ("ArrowDown", "ArrowDown", 40),
        "ctrl": ("Control", "ControlLeft", 17)}


class PageGame:
    """The game in the page, with the desktop checks' way of looking at it:
    screenshots of the 800 x 600 picture (shown at 1x), the pack's pictures."""

    def __init__(self, browser, build, artifacts):
        self.browser = browser
        self.artifacts = artifacts
        self.pack = AssetPack(os.path.join(build, "Data", "Data.pp"))
        self.sheets = sheet_numbers(SOURCE)
        self.shots = 0
        self.ctrl = False

    def alive(self):
        if self.browser.js("playState.failed"):
            fail(f"the game failed: {self.browser.js('playState.message')}")

    def shot(self):
        r = self.browser.js("(r => ({x: r.x, y: r.y, w: r.width, h: r.height}))"
                            "(document.getElementById('screen').getBoundingClientRect())")
        if (r["w"], r["h"]) != (800, 600):
            fail(f"the picture is not shown at 1x: {r}")
        w, h, rgb = self.browser.pixels(r["x"], r["y"], 800, 600)
        return Image(w, h, rgb)

    def shows(self, shot, sheet, x, y, region=None, menu=True, **kw):
        number = self.sheets[sheet] if isinstance(sheet, str) else sheet
        picture = self.pack.menu(number) if menu else self.pack.game(number)
        rx, ry, w, h = region or (0, 0, picture.width, picture.height)
        return region_matches(shot, x + rx, y + ry, picture, rx, ry, w, h, **kw)

    def wait_picture(self, step, predicate, timeout=30, must=True):
        """The first screenshot for which predicate holds (None after the
        time when not a must)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.alive()
            s = self.shot()
            if predicate(s):
                return s
        if not must:
            return None
        self.save("FAILED", self.shot())
        fail(f"waited in vain for {step}")

    def see(self, name, screen, timeout=30):
        s = self.wait_picture(f'the screen "{name}"', lambda s: not s.is_black() and screen(self, s), timeout)
        self.save(name, s)
        return s

    def wait_still(self, step, timeout=30):
        deadline = time.monotonic() + timeout
        before = self.shot()
        while time.monotonic() < deadline:
            time.sleep(0.4)  # two pictures this far apart must agree
            now = self.shot()
            if now.rgb == before.rgb and not now.is_black():
                return now
            before = now
        fail(f"waited in vain for {step}")

    def wait_changed(self, step, before, timeout=30):
        return self.wait_picture(step, lambda s: s.differs(before), timeout)

    def key(self, *names):
        for name in names:
            if len(name) == 1:
                key, code, keycode = name, "Key" + name.upper(), ord(name.upper())
            else:
                key, code, keycode = KEYS[name]
            self.browser.key(key, code, keycode, modifiers=2 if self.ctrl else 0)

    def keydown(self, name, down=True):
        key, code, keycode = KEYS[name]
        if name == "ctrl":
            self.ctrl = down
        self.browser.call("Input.dispatchKeyEvent", type="keyDown" if down else "keyUp", key=key, code=code,
                          windowsVirtualKeyCode=keycode, modifiers=2 if self.ctrl else 0)

    def keyup(self, name):
        self.keydown(name, False)

    def save(self, name, shot):
        self.shots += 1
        os.makedirs(self.artifacts, exist_ok=True)
        shot.save_png(os.path.join(self.artifacts, "game-%02d-%s.png" % (self.shots, name)))


def lit(shot, x0, y0, x1, y1):
    """Pixels of the menus' lit green text in a box of the picture."""
    n = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            r, g, _ = shot.pixel(x, y)
            n += g > 140 and g > r + 60
    return n


# Where the desktop game writes on these screens (its own screenshots have a
# thousand lit pixels in each box; a screen without its texts has none).
TEXTS = {
    "name-entry": {"the prompt": (240, 230, 540, 280), "Ok and Cancel": (270, 340, 540, 390)},
    "high-scores": {"the title": (415, 25, 600, 58), "the first row's name": (405, 160, 600, 188)},
}


def check_texts(g, shot, screen):
    for what, box in TEXTS[screen].items():
        n = lit(shot, *box)
        if n < 200:
            g.save(f"FAILED-{screen}-texts", shot)
            fail(f"the {screen} screen lacks {what} (a box of the picture where the desktop game writes it "
                 f"shows {n} lit pixels)")
