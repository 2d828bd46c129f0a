"""Chromium for the map's checks: a small client of the DevTools protocol
over --remote-debugging-pipe.

The browser reads JSON messages, each ended by a NUL byte, on its file
descriptor 3 and writes its own on descriptor 4. Everything here waits on
those messages (page loaded, a value the page sets), never on the clock;
timeouts are only a guard against a hang.
"""

import base64
import json
import os
import select
import shutil
import subprocess
import tempfile
import time

from engine import WEBDRIVER_KEYS, BrowserError, Engine, end_process_group, find_program

BROWSER_NAMES = ("chromium-headless-shell", "chromium", "chromium-browser")


def find_browser():
    """The system's headless Chromium, or None."""
    return find_program("DIRGAUGE_MAP_BROWSER", BROWSER_NAMES)


# DOM key name: Windows virtual key code, which Chromium wants as well.
_KEY_CODES = {"Backspace": 8, "Tab": 9, "Enter": 13, "Escape": 27, "PageUp": 33, "PageDown": 34, "End": 35,
              "Home": 36, "ArrowLeft": 37, "ArrowUp": 38, "ArrowRight": 39, "ArrowDown": 40}
assert set(_KEY_CODES) == set(WEBDRIVER_KEYS)


class Browser(Engine):
    name = "chromium"

    missing = "no headless Chromium (Debian package chromium-headless-shell) is installed"
    find = staticmethod(find_browser)

    def __init__(self, executable, width=1200, height=800, guard_seconds=120):
        self.guard = guard_seconds
        self.size = (width, height)
        self.profile = tempfile.mkdtemp(prefix="dgmap-browser-")
        to_browser_read, self._to_browser = os.pipe()
        self._from_browser, from_browser_write = os.pipe()
        # The child gets the pipe ends as descriptors 3 and 4.
        os.set_inheritable(to_browser_read, True)
        os.set_inheritable(from_browser_write, True)
        flags = [
            "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--remote-debugging-pipe",
            "--user-data-dir=" + self.profile, "--window-size=%d,%d" % (width, height),
            "--hide-scrollbars", "--mute-audio", "--disable-extensions",
        ]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")

        # After the fork: put the pipe ends on 3 and 4 (kept open by
        # pass_fds, which closes the rest after this runs).
        def place_fds():
            reading, writing = os.dup(to_browser_read), os.dup(from_browser_write)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        self.process = subprocess.Popen(
            [executable] + flags, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, preexec_fn=place_fds, close_fds=True, pass_fds=(3, 4),
            start_new_session=True)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self._buffer = b""
        self._next_id = 0
        self.events = []
        self.session = None

    # ---- messages ----------------------------------------------------------
    def _send(self, message):
        data = json.dumps(message).encode() + b"\0"
        while data:
            written = os.write(self._to_browser, data)
            data = data[written:]

    def _receive(self, deadline):
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise BrowserError("the browser did not answer within %d s" % self.guard)
            ready, _, _ = select.select([self._from_browser], [], [], left)
            if not ready:
                continue
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                raise BrowserError("the browser closed its pipe")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=True):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        self._send(message)
        deadline = time.monotonic() + self.guard
        while True:
            answer = self._receive(deadline)
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise BrowserError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            self.events.append(answer)

    def wait_event(self, method, deadline=None):
        """The first event `method` not yet taken."""
        deadline = deadline or time.monotonic() + self.guard
        for k, event in enumerate(self.events):
            if event.get("method") == method:
                return self.events.pop(k)
        while True:
            event = self._receive(deadline)
            if event.get("method") == method:
                return event
            self.events.append(event)

    # ---- a page ------------------------------------------------------------
    def open_page(self):
        target = self.call("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True}, session=False)["sessionId"]
        self.call("Page.enable")
        self.call("Runtime.enable")
        self.call("Log.enable")

    def navigate(self, url):
        self.call("Page.navigate", {"url": url})
        self.wait_event("Page.loadEventFired")

    def evaluate(self, expression, await_promise=False):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": await_promise})
        if "exceptionDetails" in result:
            raise BrowserError("evaluation failed: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))

    def mouse(self, kind, x, y, clicks=1):
        params = {"type": kind, "x": x, "y": y, "button": "left", "clickCount": clicks}
        if kind == "mouseMoved":
            params = {"type": kind, "x": x, "y": y}
        self.call("Input.dispatchMouseEvent", params)

    def click(self, x, y):
        self.mouse("mousePressed", x, y)
        self.mouse("mouseReleased", x, y)

    def key(self, key, code=None, key_code=0):
        for kind in ("rawKeyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code or key,
                                                 "windowsVirtualKeyCode": key_code})

    def type_text(self, text):
        self.call("Input.insertText", {"text": text})

    # ---- what every engine offers (engine.py) --------------------------------
    def move(self, x, y):
        self.mouse("mouseMoved", x, y)

    def press(self, key):
        if key in _KEY_CODES:
            self.key(key, key, _KEY_CODES[key])
            return
        # A printable character: its key down carries the text it types.
        self.call("Input.dispatchKeyEvent", {"type": "keyDown", "key": key, "text": key})
        self.call("Input.dispatchKeyEvent", {"type": "keyUp", "key": key})

    def set_viewport(self, width, height):
        if (width, height) == self.size:
            self.call("Emulation.clearDeviceMetricsOverride")
        else:
            self.call("Emulation.setDeviceMetricsOverride",
                      {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def add_start_script(self, source):
        self.call("Page.addScriptToEvaluateOnNewDocument", {"source": source})
        return True

    def problems(self):
        """Console errors, exceptions and refused loads seen so far."""
        found = []
        for event in self.events:
            method = event.get("method")
            params = event.get("params", {})
            if method == "Runtime.exceptionThrown":
                found.append("exception: %s" % params.get("exceptionDetails", {}).get("text"))
            elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert", "warning"):
                found.append("console %s: %s" % (params.get("type"), params.get("args")))
            elif method == "Log.entryAdded" and params.get("entry", {}).get("level") in ("error", "warning"):
                found.append("log: %s" % params["entry"].get("text"))
        return found

    def close(self):
        try:
            self.call("Browser.close", session=False)
        except (BrowserError, OSError):
            pass
        end_process_group(self.process)
        os.close(self._to_browser)
        os.close(self._from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)
