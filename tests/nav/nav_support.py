"""What the navigation drivers share: a local HTTP server standing for remote sites, the probe
application driven through its standard input, a fake xdg-open, real clicks. Every wait is
bounded."""

import functools
import http.server
import os
import subprocess
import sys
import threading
import time
import urllib.parse

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from desktop import fail, window_titled, xdotool  # noqa: E402,F401

TIMEOUT = 20


class Waitable:
    """Lines that arrive from elsewhere, and bounded waits for them."""

    def __init__(self):
        self.lines = []
        self.changed = threading.Condition()

    def add(self, line):
        with self.changed:
            self.lines.append(line)
            self.changed.notify_all()

    def clear(self):
        with self.changed:
            self.lines.clear()

    def snapshot(self):
        with self.changed:
            return list(self.lines)

    def expect(self, what, predicate, timeout=TIMEOUT):
        with self.changed:
            if not self.changed.wait_for(lambda: predicate(self.lines), timeout):
                fail("timed out waiting for %s; last lines:\n  %s" % (
                    what, "\n  ".join(self.lines[-30:])))

    def expect_line(self, line, timeout=TIMEOUT):
        self.expect(repr(line), lambda lines: line in lines, timeout)

    def expect_containing(self, text, count=1, timeout=TIMEOUT):
        self.expect("%d line(s) with %r" % (count, text),
                    lambda lines: sum(text in l for l in lines) >= count, timeout)

    def count_containing(self, text):
        return sum(text in l for l in self.snapshot())


class Server:
    """The remote pages, and what they report: the texts posted to /report. Besides the files:
    /redirect?to=ADDRESS answers 302 to ADDRESS, and /auth asks for a password (401, Basic,
    realm "Staff only") with a page that reports "auth page shown" should it be shown."""

    def __init__(self, pages):
        self.reports = Waitable()
        reports = self.reports

        class Handler(http.server.SimpleHTTPRequestHandler):
            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                if url.path == "/redirect":
                    self.send_response(302)
                    self.send_header("Location", urllib.parse.parse_qs(url.query)["to"][0])
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                elif url.path == "/auth":
                    body = (b"<!DOCTYPE html><body style='background:#123'><script>"
                            b"navigator.sendBeacon('/report', 'auth page shown')</script>")
                    self.send_response(401)
                    self.send_header("WWW-Authenticate", 'Basic realm="Staff only"')
                    self.send_header("Content-Type", "text/html")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                else:
                    super().do_GET()

            def do_POST(self):
                if self.path == "/report":
                    length = int(self.headers.get("Content-Length", 0))
                    text = self.rfile.read(length).decode("utf-8", "replace")
                    print("  R " + text, flush=True)
                    reports.add(text)
                self.send_response(204)
                self.end_headers()

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Handler, directory=pages))
        self.port = self.httpd.server_address[1]
        self.url = "http://127.0.0.1:%d" % self.port
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def on(self, host):
        """The server under another host name that reaches it (localhost, a.localhost, ...)."""
        return "http://%s:%d" % (host, self.port)


class App:
    """The probe: commands to its standard input; its output lines collected."""

    def __init__(self, exe, env):
        self.proc = subprocess.Popen([exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True, bufsize=1, env=env)
        self.out = Waitable()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            line = line.rstrip("\n")
            if "level=debug" not in line:
                print("  | " + line, flush=True)
            self.out.add(line)

    def send(self, command):
        print("  > " + command, flush=True)
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()

    def event(self, name, arg=""):
        self.send("event %s %s" % (name, arg))

    def ping(self, n):
        """The application's own page still calls the backend and gets the answer."""
        self.event("test:ping", str(n))
        self.out.expect_line("report ping %s pong" % n)

    def close(self):
        self.send("close")
        try:
            status = self.proc.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            fail("the application did not end")
        self.reader.join(TIMEOUT)
        return status


class Opener:
    """A fake xdg-open, first on the path, that records each argument it is given."""

    def __init__(self, directory):
        self.log = os.path.join(directory, "opened")
        script = os.path.join(directory, "xdg-open")
        with open(script, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % self.log)
        os.chmod(script, 0o755)

    def clear(self):
        if os.path.exists(self.log):
            os.remove(self.log)

    def opened(self):
        try:
            with open(self.log) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def expect(self, address):
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            if address in self.opened():
                return
            time.sleep(0.05)
        fail("the opener never got %r; it got %s" % (address, self.opened()))


def click(window, x, y):
    """A real click of the user at (x, y) of the window's page."""
    xdotool("mousemove", "--window", window, x, y, "click", "1")


def check(condition, message):
    if not condition:
        fail(message)
