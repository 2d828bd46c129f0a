"""What the map's browser checks ask of a browser, whichever engine it is.

Each engine's driver (cdp_pipe.py for Chromium, bidi.py for Firefox,
webdriver.py for WebKitGTK) offers the methods below. Every wait is for
something the page or the browser does (a load, a value the page sets);
the guard time only stops a hang, it never decides a result.
"""


import os
import shutil
import signal
import subprocess
import time


class BrowserError(Exception):
    pass


def find_program(variable, names):
    """The program the environment variable names (None if that one is
    not there), else the first of `names` on PATH."""
    explicit = os.environ.get(variable)
    if explicit:
        return explicit if os.access(explicit, os.X_OK) else None
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    return None


def end_process_group(process, grace_seconds=30):
    """Waits for `process` (started with start_new_session=True) to end,
    kills it if it does not, then whatever of its group is left (a
    browser's helpers, or a browser that restarted itself)."""
    try:
        process.wait(timeout=grace_seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        return
    # Until the last of them is gone, so that none writes into a profile
    # that is being removed.
    deadline = time.monotonic() + grace_seconds
    while time.monotonic() < deadline:
        try:
            os.killpg(process.pid, 0)
        except (ProcessLookupError, PermissionError):
            return
        time.sleep(0.01)


class Unavailable(Exception):
    """The engine is not installed here (the reason says what is missing)."""


# Keys by their DOM names, as W3C WebDriver codes them.
WEBDRIVER_KEYS = {
    "Backspace": "\ue003", "Tab": "\ue004", "Enter": "\ue007", "Escape": "\ue00c", "PageUp": "\ue00e",
    "PageDown": "\ue00f", "End": "\ue010", "Home": "\ue011", "ArrowLeft": "\ue012", "ArrowUp": "\ue013",
    "ArrowRight": "\ue014", "ArrowDown": "\ue015",
}

# Polls the page's own state on its event loop until `expression` is truthy
# (null when the guard runs out first).
_WAIT = """new Promise((resolve) => {
  const guard = setTimeout(() => resolve(null), %d);
  const check = () => { const v = (%s); if (v) { clearTimeout(guard); resolve(v); } else setTimeout(check, 10); };
  check();
})"""


class Engine:
    name = "engine"
    guard = 120
    # What is missing when find() finds nothing.
    missing = ""

    @classmethod
    def start(cls, width, height, guard_seconds=120):
        """The engine running, with a page area of width x height;
        Unavailable when it is not installed."""
        program = cls.find()
        if not program:
            raise Unavailable(cls.missing)
        engine = cls(program, width, height, guard_seconds)
        engine.open_page()
        return engine

    @staticmethod
    def find():
        """The program that starts the engine, or None."""
        raise NotImplementedError

    # Each driver has these.
    def navigate(self, url):
        """Opens `url` and returns once it has loaded."""
        raise NotImplementedError

    def evaluate(self, expression, await_promise=False):
        """The value of a JavaScript expression, as JSON gives it back."""
        raise NotImplementedError

    def screenshot(self, path):
        raise NotImplementedError

    def move(self, x, y):
        raise NotImplementedError

    def click(self, x, y):
        raise NotImplementedError

    def press(self, key):
        """One key by its DOM name (WEBDRIVER_KEYS) or a printable
        character ("/"), down and up."""
        raise NotImplementedError

    def type_text(self, text):
        """Text typed into the element that has the focus."""
        raise NotImplementedError

    def set_viewport(self, width, height):
        raise NotImplementedError

    def add_start_script(self, source):
        """Runs `source` in every page before the page's own scripts; False
        where the engine cannot."""
        return False

    def problems(self):
        """Console errors, exceptions and refused loads seen so far (where
        the engine reports them)."""
        return []

    def close(self):
        raise NotImplementedError

    # Shared.
    def open_page(self):
        pass

    def wait_for(self, expression, guard_seconds=60):
        """Waits in the page until `expression` is truthy and returns its
        value; BrowserError when it is not within the guard time."""
        value = self.evaluate(_WAIT % (guard_seconds * 1000, expression), await_promise=True)
        if value is None:
            raise BrowserError("%s: waited %d s in vain for %s" % (self.name, guard_seconds, expression))
        return value


class WebDriverInput:
    """Mouse and keys as W3C WebDriver actions, which BiDi and the classic
    protocol share; the engine sends them with `_actions`."""

    def _actions(self, source):
        raise NotImplementedError

    def _pointer(self, steps):
        self._actions({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": steps})

    def _keys(self, values):
        steps = []
        for value in values:
            steps += [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]
        self._actions({"type": "key", "id": "keyboard", "actions": steps})

    def move(self, x, y):
        self._pointer([{"type": "pointerMove", "x": int(x), "y": int(y), "origin": "viewport"}])

    def click(self, x, y):
        self._pointer([{"type": "pointerMove", "x": int(x), "y": int(y), "origin": "viewport"},
                       {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}])

    def press(self, key):
        self._keys([WEBDRIVER_KEYS.get(key, key)])
