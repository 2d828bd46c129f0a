"""WebKitGTK for the map's checks, through W3C WebDriver: WebKitWebDriver
on a loopback port, driving its MiniBrowser. WebKitGTK draws into a real
display, so the checks start a virtual one (Xvfb) of their own; Xvfb names
its display on a pipe when it is ready, and that is what the start waits
for.
"""

import base64
import http.client
import json
import os
import shutil
import subprocess
import tempfile
import time

from engine import BrowserError, Engine, Unavailable, WebDriverInput, end_process_group, find_program
from loopback import free_port


def find_driver():
    return find_program("DIRGAUGE_MAP_WEBKIT_DRIVER", ("WebKitWebDriver",))


class VirtualDisplay:
    """An Xvfb of our own; `name` is its DISPLAY."""

    def __init__(self, guard):
        reading, writing = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(writing), "-screen", "0", "1920x1200x24", "-nolisten", "tcp"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(writing,),
            start_new_session=True)
        os.close(writing)
        number = b""
        deadline = time.monotonic() + guard
        with os.fdopen(reading, "rb") as told:
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                chunk = told.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip().isdigit():
            self.close()
            raise BrowserError("Xvfb did not start")
        self.name = ":" + number.strip().decode()

    def close(self):
        self.process.terminate()
        end_process_group(self.process)


# MiniBrowser's toolbar would keep its window at least 447 px wide; without
# the widgets' own minimum sizes and spacing (the GTK theme of the browser's
# frame, not of the page) a page area of 390 px fits.
FRAME_STYLE = "* { min-width: 0; min-height: 0; padding: 0; margin: 0; }\n"


class WebKit(WebDriverInput, Engine):
    name = "webkit"

    missing = "no WebKitWebDriver (Debian package webkit2gtk-driver) is installed"
    find = staticmethod(find_driver)

    @classmethod
    def start(cls, width, height, guard_seconds=120):
        if not shutil.which("Xvfb") and not os.environ.get("DISPLAY"):
            raise Unavailable("WebKitGTK needs a display: no Xvfb (Debian package xvfb) is installed")
        return super().start(width, height, guard_seconds)

    def __init__(self, driver, width, height, guard_seconds):
        self.guard = guard_seconds
        self.display = VirtualDisplay(guard_seconds) if shutil.which("Xvfb") else None
        environment = dict(os.environ)
        if self.display:
            environment["DISPLAY"] = self.display.name
        self.settings = tempfile.mkdtemp(prefix="dgmap-webkit-")
        os.makedirs(os.path.join(self.settings, "gtk-3.0"))
        with open(os.path.join(self.settings, "gtk-3.0", "gtk.css"), "w") as style:
            style.write(FRAME_STYLE)
        environment["XDG_CONFIG_HOME"] = self.settings
        self.port = free_port()
        self.driver = subprocess.Popen([driver, "--port=%d" % self.port, "--host=127.0.0.1"], env=environment,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       start_new_session=True)
        self.session = None
        try:
            self._wait_ready()
            answer = self._request("POST", "/session", {"capabilities": {"alwaysMatch": {
                "webkitgtk:browserOptions": {"args": ["--automation"]}}}})
            self.session = "/session/" + answer["sessionId"]
            self._request("POST", self.session + "/timeouts", {"script": guard_seconds * 1000})
            self.set_viewport(width, height)
        except BaseException:
            self.close()
            raise

    def _wait_ready(self):
        """Until the driver answers on its port (it says nothing when ready)."""
        deadline = time.monotonic() + self.guard
        while True:
            if self.driver.poll() is not None:
                raise BrowserError("WebKitWebDriver ended with %d before it answered" % self.driver.returncode)
            try:
                if self._request("GET", "/status").get("ready"):
                    return
            except OSError:
                pass
            if time.monotonic() > deadline:
                raise BrowserError("WebKitWebDriver did not answer within %d s" % self.guard)
            time.sleep(0.05)  # between two tries to connect; the answer decides, not the time

    def _request(self, method, path, body=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=self.guard)
        try:
            data = json.dumps(body).encode() if body is not None else None
            connection.request(method, path, body=data, headers={"Content-Type": "application/json"})
            response = connection.getresponse()
            answer = json.loads(response.read() or b"{}")
        finally:
            connection.close()
        value = answer.get("value") if isinstance(answer, dict) else None
        if response.status != 200:
            message = value.get("message") if isinstance(value, dict) else value
            raise BrowserError("%s %s: %d %s" % (method, path, response.status, message))
        return value

    def _command(self, method, what, body=None):
        return self._request(method, self.session + what, body)

    def navigate(self, url):
        self._command("POST", "/url", {"url": url})

    def evaluate(self, expression, await_promise=False):
        # As JSON text, as the other engines give values back; an exception
        # comes back as {"error": ...}.
        script = """const done = arguments[arguments.length - 1];
          Promise.resolve().then(() => (%s)).then((v) => done({value: JSON.stringify(v)}), (e) => done({error: String(e)}));""" % expression
        answer = self._command("POST", "/execute/async", {"script": script, "args": []})
        if "error" in answer:
            raise BrowserError("evaluation failed: %s" % answer["error"])
        return json.loads(answer["value"]) if answer.get("value") is not None else None

    def screenshot(self, path):
        with open(path, "wb") as out:
            out.write(base64.b64decode(self._command("GET", "/screenshot")))

    def _actions(self, source):
        self._command("POST", "/actions", {"actions": [source]})

    def type_text(self, text):
        active = self._command("GET", "/element/active")
        element = next(iter(active.values()))
        self._command("POST", "/element/%s/value" % element, {"text": text})

    def set_viewport(self, width, height):
        """The window sized so that its page area is width x height. The
        frame around the page is measured, not assumed, each time once the
        page has seen the window's new size (a window just opened may not
        have laid out its frame yet), until the page area is right."""
        outer = [width, height]
        for _ in range(5):
            self._command("POST", "/window/rect", {"width": outer[0], "height": outer[1]})
            inner = self.wait_for("outerWidth === %d && outerHeight === %d && [innerWidth, innerHeight]" % tuple(outer))
            if inner == [width, height]:
                return
            outer = [outer[0] + width - inner[0], outer[1] + height - inner[1]]
        raise BrowserError("WebKit's page area cannot be made %d x %d: it is %d x %d" % (width, height, *inner))

    def close(self):
        if self.session:
            try:
                self._command("DELETE", "")
            except (BrowserError, OSError):
                pass
            self.session = None
        self.driver.terminate()
        end_process_group(self.driver)
        if self.display:
            self.display.close()
        shutil.rmtree(self.settings, ignore_errors=True)
