"""Headless chromium driven over --remote-debugging-pipe, and a static file
server on 127.0.0.1: what the page tests and the page benchmark use. Only
Python's standard library."""

import base64
import json
import os
import shutil
import subprocess
import tempfile
import threading
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web"))
import serve  # noqa: E402

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"


class BrowserError(Exception):
    pass


class Server:
    """Serves folder on http://127.0.0.1:PORT/ (a free port) in a thread."""

    def __init__(self, folder):
        self.httpd = serve.server(folder, 0, quiet=True)
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Browser:
    """One headless chromium with a new empty profile, and one page in it."""

    def __init__(self, extra_flags=()):
        if not os.path.exists(CHROMIUM):
            raise BrowserError("chromium is not installed (scripts/install-deps.sh web installs it)")
        self.profile = tempfile.mkdtemp(prefix="skorva-chromium-")
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--remote-debugging-pipe", "--user-data-dir=" + self.profile, *extra_flags]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # chromium refuses to run as root with its sandbox
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()

        def pipes_at_3_and_4():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)

        self.process = subprocess.Popen([CHROMIUM, *flags, "about:blank"], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        close_fds=False, preexec_fn=pipes_at_3_and_4)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.next_id = 0
        self.buffer = b""
        self.events = []
        self.session = None
        targets = self.call("Target.getTargets")["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.call("Target.attachToTarget", targetId=page["targetId"], flatten=True,
                                 session=False)["sessionId"]
        self.call("Page.enable")
        self.call("Runtime.enable")
        # A headless page has no window focus of its own; without this it
        # would see a blur and its keys would be released.
        self.call("Emulation.setFocusEmulationEnabled", enabled=True)

    def close(self):
        try:
            self.call("Browser.close", session=False)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *args):
        self.close()

    # ---- the protocol: JSON messages ended by a NUL byte ----

    def _read_message(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise BrowserError("chromium closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=True, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session and self.session:
            message["sessionId"] = self.session
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self.to_browser, data):]
        while True:
            reply = self._read_message()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise BrowserError("%s: %s" % (method, reply["error"].get("message")))
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)

    # ---- the page ----

    def evaluate(self, expression, await_promise=False):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=await_promise)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise BrowserError("in the page: %s" % text)
        return result["result"].get("value")

    def navigate(self, url):
        self.events = []
        self.call("Page.navigate", url=url)
        self.wait_for_event("Page.loadEventFired")

    def reload(self):
        self.events = []
        self.call("Page.reload", ignoreCache=True)
        self.wait_for_event("Page.loadEventFired")

    def wait_for_event(self, method, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for event in self.events:
                if event["method"] == method:
                    return event
            self.evaluate("1")  # takes the events that came meanwhile
            time.sleep(0.05)
        raise BrowserError("no %s within %d s" % (method, timeout))

    def wait_until(self, expression, timeout=120, what=None):
        """Polls expression in the page until it is truthy; returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise BrowserError("waited %d s for %s" % (timeout, what or expression))
            time.sleep(0.05)

    def key(self, code, down, repeat=False):
        """A key event at the focused element, as KeyboardEvent.code names it."""
        params = {"type": "keyDown" if down else "keyUp", "code": code, "key": KEY_VALUES.get(code, code),
                  "windowsVirtualKeyCode": VIRTUAL_KEYS.get(code, 0), "autoRepeat": repeat}
        self.call("Input.dispatchKeyEvent", **params)

    def set_files(self, selector, paths):
        document = self.call("DOM.getDocument")["root"]["nodeId"]
        node = self.call("DOM.querySelector", nodeId=document, selector=selector)["nodeId"]
        self.call("DOM.setFileInputFiles", nodeId=node, files=[os.path.abspath(p) for p in paths])

    def fetch_bytes(self, url):
        """The bytes at url as the page fetches it (a blob: URL of a download link, say)."""
        text = self.evaluate(
            "fetch(%s).then(r => r.arrayBuffer()).then(b => { let s = ''; const a = new Uint8Array(b);"
            " for (let i = 0; i < a.length; i += 0x8000) s += String.fromCharCode.apply(null, a.subarray(i, i + 0x8000));"
            " return btoa(s); })" % json.dumps(url), await_promise=True)
        return base64.b64decode(text)

    def canvas_rgb(self, selector="#canvas"):
        """The canvas's pixels as bytes red, green, blue, row by row."""
        text = self.evaluate(
            "(() => { const c = document.querySelector(%s); const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
            " let s = ''; for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);"
            " return btoa(s); })()" % json.dumps(selector))
        return base64.b64decode(text)


KEY_VALUES = {"Space": " ", "ArrowUp": "ArrowUp", "Escape": "Escape", "Backspace": "Backspace", "KeyQ": "q",
              "KeyE": "e", "KeyF": "f", "Enter": "Enter"}
VIRTUAL_KEYS = {"Space": 32, "ArrowUp": 38, "ArrowDown": 40, "ArrowLeft": 37, "ArrowRight": 39, "Escape": 27,
                "Backspace": 8, "Enter": 13, "KeyQ": 81, "KeyE": 69, "KeyF": 70}
