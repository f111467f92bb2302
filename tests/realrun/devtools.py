"""Headless Chromium driven over its DevTools pipe, for the tests of the
pages (the world page, the browser viewer, the browser game).

Commands go in on Chromium's fd 3, answers and events come out on its fd 4,
each a JSON text ended by a zero byte. One page, attached as a flat session.
Every wait has a time limit and fails naming what it waited for; nothing
sleeps for a fixed time.

    from devtools import Browser, fail, find_chromium

A script that finds no Chromium exits 77 (skipped) with the reason.
"""
import base64
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time


def fail(why):
    print(f"FAILED: {why}")
    sys.exit(1)


def find_chromium(why):
    """The Chromium program, or the script ends skipped (77) saying why it needed one."""
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print(f"SKIPPED: no Chromium (Debian package chromium) {why}")
        sys.exit(77)
    return chromium


# Does the page fit the window's width (nothing wider, no sideways scrolling)?
FITS = """({width: innerWidth, scroll: document.documentElement.scrollWidth,
    widest: Math.max(...[...document.querySelectorAll('body *')].map(e => e.getBoundingClientRect().right))})"""


class Browser:
    """One headless Chromium with a page of its own. extra: more switches
    (e.g. "--autoplay-policy=no-user-gesture-required"); state: a page
    expression whose value is printed when a wait runs out."""

    def __init__(self, extra=(), state="null", chromium=None):
        self.state = state
        self.profile = tempfile.mkdtemp(prefix="zephyrion-chromium-")
        to_r, to_w = os.pipe()
        from_r, from_w = os.pipe()

        def fds():
            a, b = os.dup(to_r), os.dup(from_w)  # out of the way of 3 and 4 first
            os.dup2(a, 3)
            os.dup2(b, 4)
        self.log_path = os.path.join(self.profile, "chromium.log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(
            [chromium or find_chromium("to load the pages in"), "--headless", "--no-sandbox", "--disable-gpu",
             "--disable-quic", "--no-first-run", "--remote-debugging-pipe", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--disable-extensions", "--no-proxy-server",
             "--hide-scrollbars", *extra, f"--user-data-dir={self.profile}", "about:blank"],
            preexec_fn=fds, close_fds=False, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        os.close(to_r)
        os.close(from_w)
        self.out, self.inp = to_w, from_r
        self.buffer, self.events, self.next_id = b"", [], 0
        self.handlers = {}
        self.session = None
        page = next(t for t in self.call("Target.getTargets")["targetInfos"] if t["type"] == "page")
        self.session = self.call("Target.attachToTarget", targetId=page["targetId"], flatten=True)["sessionId"]
        self.call("Page.enable")

    def _send(self, method, params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if self.session and not method.startswith(("Target.", "Browser.")):
            message["sessionId"] = self.session
        os.write(self.out, json.dumps(message).encode() + b"\0")
        return self.next_id

    def _read(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.inp], [], [], left)[0]:
                fail("Chromium did not answer within the time limit" + self.said())
            chunk = os.read(self.inp, 1 << 20)
            if not chunk:
                fail("Chromium ended" + self.said())
            self.buffer += chunk
        text, self.buffer = self.buffer.split(b"\0", 1)
        m = json.loads(text)
        if "method" in m:
            self.events.append(m["method"])
            if m["method"] in self.handlers:
                self.handlers[m["method"]](m.get("params", {}))
        return m

    def said(self):
        with open(self.log_path, errors="replace") as f:
            return ":\n" + f.read()[-1500:]

    def call(self, method, **params):
        wanted = self._send(method, params)
        deadline = time.monotonic() + 120
        while True:
            m = self._read(deadline)
            if m.get("id") == wanted:
                if "error" in m:
                    fail(f"{method}: {m['error']}")
                return m.get("result", {})

    def on(self, event, handler):
        """Calls handler(params) for each such event read from now on."""
        self.handlers[event] = handler

    def wait_load(self):
        deadline = time.monotonic() + 120
        while "Page.loadEventFired" not in self.events:
            self._read(deadline)

    def js(self, expression):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in r:
            fail(f"in the page: {expression[:80]}...: {r['exceptionDetails']}")
        return r["result"].get("value")

    def go(self, url):
        self.events.clear()
        self.call("Page.navigate", url=url)
        self.wait_load()

    def act(self, expression):
        """Runs an action that leaves the page (a click, a form sent) and waits for the next page."""
        self.events.clear()
        self.js(expression)
        self.wait_load()
        return self.js("location.href")

    def until(self, what, expression, timeout=60):
        """Polls the page until the expression is truthy; returns its value."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.js(expression)
            if value:
                return value
            time.sleep(0.05)
        fail(f"waited in vain for {what}: {expression} (state: {self.js('JSON.stringify(' + self.state + ')')})")

    def key(self, key, code, keycode, modifiers=0, up=True):
        """A key pressed (and let go unless up is False), as the keyboard sends it."""
        for kind in ("keyDown", "keyUp") if up else ("keyDown",):
            self.call("Input.dispatchKeyEvent", type=kind, key=key, code=code, windowsVirtualKeyCode=keycode,
                      modifiers=modifiers, text=key if kind == "keyDown" and len(key) == 1 and not modifiers else "")

    def click(self, x, y, button="left"):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button=button, clickCount=1)

    def size(self, width, height, mobile):
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                  mobile=mobile)

    def screenshot(self, folder, name):
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"]))
        print(f"screenshot: {path}")
        return path

    def pixels(self, x, y, w, h):
        """The page as shown over (x, y, w, h) of the window: (w, h, RGB bytes).
        The screenshot is decoded by the browser itself."""
        shot = self.call("Page.captureScreenshot", format="png",
                         clip={"x": x, "y": y, "width": w, "height": h, "scale": 1})["data"]
        rgb = self.js(f"""(async () => {{
            const bytes = Uint8Array.from(atob({json.dumps(shot)}), c => c.charCodeAt(0));
            const picture = await createImageBitmap(new Blob([bytes], {{type: 'image/png'}}));
            const c = new OffscreenCanvas({w}, {h}).getContext('2d');
            c.drawImage(picture, 0, 0);
            const d = c.getImageData(0, 0, {w}, {h}).data;
            let out = '';
            for (let i = 0; i < d.length; i += 4) out += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
            return btoa(out);
        }})()""")
        return w, h, base64.b64decode(rgb)

    def close(self):
        try:
            self._send("Browser.close", {})
            self.process.wait(30)
        except Exception:
            self.process.kill()
            self.process.wait()
        os.close(self.out)
        os.close(self.inp)
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

