"""Firefox for the map's checks, through WebDriver BiDi: Firefox's own
remote agent on a loopback port, spoken to over a WebSocket (a small
client here; the standard library has none).

Firefox is started with a fresh profile and --remote-debugging-port=0; it
names the port it took on standard error, and that line is what the start
waits for.
"""

import base64
import json
import os
import queue
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time

from engine import BrowserError, Engine, WebDriverInput, end_process_group, find_program

FIREFOX_NAMES = ("firefox-esr", "firefox")

# Nothing of Firefox's own may go to the network during a check.
PREFERENCES = {
    "app.normandy.enabled": False,
    "app.update.disabledForTesting": True,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.page": 0,
    "browser.safebrowsing.update.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "extensions.update.enabled": False,
    "messaging-system.rsexperimentloader.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "services.settings.server": "data:,#remote-settings-dummy/v1",
    "toolkit.telemetry.reportingpolicy.firstRun": False,
}


def find_firefox():
    return find_program("DIRGAUGE_MAP_FIREFOX", FIREFOX_NAMES)


class WebSocket:
    """A client's end of RFC 6455, text messages only."""

    def __init__(self, host, port, path, guard):
        self.guard = guard
        self.sock = socket.create_connection((host, port), timeout=guard)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET %s HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % (path, host, port, key)).encode())
        self._buffer = b""
        while b"\r\n\r\n" not in self._buffer:
            self._buffer += self._recv(time.monotonic() + guard)
        head, self._buffer = self._buffer.split(b"\r\n\r\n", 1)
        if not head.startswith(b"HTTP/1.1 101"):
            raise BrowserError("the WebSocket was refused: %s" % head.split(b"\r\n")[0].decode(errors="replace"))

    def _recv(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0:
            raise BrowserError("the browser did not answer within %d s" % self.guard)
        self.sock.settimeout(left)
        try:
            chunk = self.sock.recv(1 << 20)
        except socket.timeout:
            raise BrowserError("the browser did not answer within %d s" % self.guard) from None
        if not chunk:
            raise BrowserError("the browser closed its WebSocket")
        return chunk

    def _take(self, count, deadline):
        while len(self._buffer) < count:
            self._buffer += self._recv(deadline)
        data, self._buffer = self._buffer[:count], self._buffer[count:]
        return data

    def _frame(self, opcode, payload):
        mask = os.urandom(4)
        length = len(payload)
        if length < 126:
            head = struct.pack("!BB", 0x80 | opcode, 0x80 | length)
        elif length < 1 << 16:
            head = struct.pack("!BBH", 0x80 | opcode, 0x80 | 126, length)
        else:
            head = struct.pack("!BBQ", 0x80 | opcode, 0x80 | 127, length)
        masked = bytes(b ^ mask[k & 3] for k, b in enumerate(payload))
        self.sock.sendall(head + mask + masked)

    def send(self, text):
        self._frame(0x1, text.encode())

    def receive(self, deadline):
        """The next text message."""
        message = b""
        while True:
            first, second = self._take(2, deadline)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack("!H", self._take(2, deadline))[0]
            elif length == 127:
                length = struct.unpack("!Q", self._take(8, deadline))[0]
            payload = self._take(length, deadline)  # a server's frames are not masked
            opcode = first & 0x0F
            if opcode == 0x9:
                self._frame(0xA, payload)
            elif opcode == 0x8:
                raise BrowserError("the browser closed its WebSocket")
            elif opcode in (0x0, 0x1):
                message += payload
                if first & 0x80:
                    return message.decode()

    def close(self):
        self.sock.close()


class Firefox(WebDriverInput, Engine):
    name = "firefox"

    missing = "no Firefox (Debian package firefox-esr) is installed"
    find = staticmethod(find_firefox)

    def __init__(self, executable, width, height, guard_seconds):
        self.guard = guard_seconds
        self.size = (width, height)
        self.profile = tempfile.mkdtemp(prefix="dgmap-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as prefs:
            for key, value in PREFERENCES.items():
                prefs.write("user_pref(%s, %s);\n" % (json.dumps(key), json.dumps(value)))
        self.process = subprocess.Popen(
            [executable, "--headless", "--no-remote", "--profile", self.profile, "--remote-debugging-port=0",
             "--remote-allow-hosts=127.0.0.1", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
        self._socket = None
        self._next_id = 0
        self.events = []
        try:
            self._connect(self._listening())
        except BaseException:
            self.close()
            raise

    def _listening(self):
        """The agent's address, from the line Firefox writes when it listens;
        the rest of its standard error is read on and left."""
        found = queue.Queue()

        def drain(stream):
            for line in stream:
                text = line.decode(errors="replace")
                if "WebDriver BiDi listening on " in text:
                    found.put(text.split("WebDriver BiDi listening on ", 1)[1].strip())
            found.put(None)

        threading.Thread(target=drain, args=(self.process.stderr,), daemon=True).start()
        try:
            address = found.get(timeout=self.guard)
        except queue.Empty:
            raise BrowserError("Firefox did not open its remote agent within %d s" % self.guard) from None
        if address is None:
            raise BrowserError("Firefox ended before it opened its remote agent")
        return address

    def _connect(self, address):
        host_port = address.split("//", 1)[1].split("/", 1)[0]
        host, port = host_port.rsplit(":", 1)
        self._socket = WebSocket(host, int(port), "/session", self.guard)
        self.call("session.new", {"capabilities": {"alwaysMatch": {"acceptInsecureCerts": False}}})
        # The tab Firefox opened with never has the focus when headless, and
        # its page then gets no focus events: the checks run in a new tab.
        first = self.call("browsingContext.getTree", {})["contexts"][0]["context"]
        self.context = self.call("browsingContext.create", {"type": "tab", "background": False})["context"]
        self.call("browsingContext.close", {"context": first})
        self.call("session.subscribe", {"events": ["log.entryAdded"]})
        self.set_viewport(*self.size)

    def call(self, method, params):
        self._next_id += 1
        self._socket.send(json.dumps({"id": self._next_id, "method": method, "params": params}))
        deadline = time.monotonic() + self.guard
        while True:
            answer = json.loads(self._socket.receive(deadline))
            if answer.get("id") == self._next_id:
                if answer.get("type") == "error":
                    raise BrowserError("%s: %s: %s" % (method, answer.get("error"), answer.get("message")))
                return answer.get("result", {})
            if answer.get("type") == "event":
                self.events.append(answer)

    def navigate(self, url):
        self.call("browsingContext.navigate", {"context": self.context, "url": url, "wait": "complete"})

    def evaluate(self, expression, await_promise=False):
        # As JSON text, so that values come back as the other engines give them.
        wrapped = "(async () => JSON.stringify(await (%s)))()" % expression
        result = self.call("script.evaluate", {"expression": wrapped, "target": {"context": self.context},
                                               "awaitPromise": True, "resultOwnership": "none"})
        if result.get("type") == "exception":
            raise BrowserError("evaluation failed: %s" % result["exceptionDetails"].get("text"))
        value = result["result"]
        return json.loads(value["value"]) if value.get("type") == "string" else None

    def screenshot(self, path):
        data = self.call("browsingContext.captureScreenshot", {"context": self.context})["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))

    def _actions(self, source):
        self.call("input.performActions", {"context": self.context, "actions": [source]})

    def type_text(self, text):
        self._keys(list(text))

    def set_viewport(self, width, height):
        self.call("browsingContext.setViewport", {"context": self.context, "viewport": {"width": width, "height": height}})

    def add_start_script(self, source):
        self.call("script.addPreloadScript", {"functionDeclaration": "() => { %s }" % source})
        return True

    def problems(self):
        found = []
        for event in self.events:
            params = event.get("params", {})
            if event.get("method") == "log.entryAdded" and params.get("level") in ("error", "warn"):
                found.append("%s %s: %s" % (params.get("type"), params.get("level"), params.get("text")))
        return found

    def close(self):
        if self._socket is not None:
            try:
                self.call("browser.close", {})
            except (BrowserError, OSError):
                pass
            self._socket.close()
            self._socket = None
        end_process_group(self.process)
        shutil.rmtree(self.profile, ignore_errors=True)
