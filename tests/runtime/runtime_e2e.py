#!/usr/bin/env python3
"""The runtime services in a real window: stores of one name kept in step between backend and
page, events both ways, the window's title and its closing. Steers the runtime probe through its
standard input and follows its "report ..." and log lines. Run under a display (the test wraps it
in Xvfb). Every wait is bounded."""

import argparse
import json
import subprocess
import sys
import threading
import time

TIMEOUT = 20


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


class Program:
    """The running probe: commands go to its standard input, its output lines are collected."""

    def __init__(self, exe):
        self.proc = subprocess.Popen([exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True, bufsize=1)
        self.lines = []
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            line = line.rstrip("\n")
            if "level=debug" not in line and "level=info" not in line:
                print("  | " + line, flush=True)
            with self.changed:
                self.lines.append(line)
                self.changed.notify_all()

    def send(self, command):
        print("  > " + command, flush=True)
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()

    def count(self, line):
        with self.changed:
            return self.lines.count(line)

    def reports(self):
        with self.changed:
            return [l for l in self.lines if l.startswith("report ")]

    def expect(self, *wanted, timeout=TIMEOUT):
        """Waits until every wanted line has been printed (in any order)."""
        wanted = ["report " + w for w in wanted]
        with self.changed:
            if not self.changed.wait_for(lambda: all(w in self.lines for w in wanted), timeout):
                missing = [w for w in wanted if w not in self.lines]
                fail("timed out waiting for %s" % missing)

    def expect_json(self, prefix, value, timeout=TIMEOUT):
        """Waits for a report line of `prefix` followed by the JSON text of `value`."""
        def seen():
            for line in self.lines:
                if line.startswith("report " + prefix):
                    try:
                        if json.loads(line[len("report " + prefix):]) == value:
                            return True
                    except ValueError:
                        pass
            return False
        with self.changed:
            if not self.changed.wait_for(seen, timeout):
                fail("timed out waiting for %s%s; reports: %s" % (
                    prefix, json.dumps(value), [l for l in self.lines if prefix in l]))

    def wait(self, timeout=TIMEOUT):
        """The exit status, once the process has ended and all its output has been read."""
        self.proc.stdin.close()
        try:
            status = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            fail("the application did not end within %d s" % timeout)
        self.reader.join(timeout)
        return status


def xdotool(*args):
    result = subprocess.run(["xdotool"] + list(args), capture_output=True, text=True,
                            timeout=TIMEOUT)
    return result.stdout.strip() if result.returncode == 0 else None


def window_titled(title, timeout=TIMEOUT):
    """The id of the window whose title is exactly `title`, once it has one."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = xdotool("search", "--name", "^%s$" % title)
        if found:
            return found.split()[0]
        time.sleep(0.1)
    fail("no window titled %r within %d s" % (title, timeout))


def in_order(lines, wanted):
    """True when every wanted line appears in `lines`, in the wanted order."""
    at = 0
    for line in lines:
        if at < len(wanted) and line == wanted[at]:
            at += 1
    return at == len(wanted)


def check_start(app):
    print("start: events both ways, the page's initial values", flush=True)
    with app.changed:
        if not app.changed.wait_for(lambda: app.lines, TIMEOUT) or \
                app.lines[0] != "Runtime Probe - Debug Build":
            fail("not a debug build: %r" % app.lines[:1])
    # An initial value goes to the backend, a falsy one too (0 replaces the backend's 5); the
    # greeting exchange is started by the backend listener for quorin:ready that QuorinInit
    # registered, and answered by the page.
    app.expect("page-loaded",
               'backend-greeting "hello from the page"',
               "backend-zero 0",
               'page-got backend:hello ["from the backend",42,true,["a","b"]]',
               'backend-got page:hello ["from the page",7,{"k":"v"},null]')


def check_early(app):
    print("stores: a backend set before the page existed", flush=True)
    # QuorinInit set "early" to 3 before the page was loaded: the page store made later starts
    # without that value (undefined) and its update reaches the backend.
    app.expect("backend-early 3")
    app.send("page-early")
    app.expect("page-early undefined", "backend-early 4")


# The error lines check_throwing_callables makes happen; every other line above info is a fault.
EXPECTED_THROWS = (
    'level=error msg="store fragile: subscriber threw: fragile subscriber broke"',
    'level=error msg="[Events] listener of event \'page:fragile\' threw: fragile listener broke"')


def check_throwing_callables(app):
    print("a throwing store subscriber and event listener end nothing", flush=True)
    app.send("page-fragile")
    app.expect("backend-fragile-sub 1", "backend-fragile-listener")
    for line in EXPECTED_THROWS:
        with app.changed:
            if not app.changed.wait_for(lambda: any(l.endswith(line) for l in app.lines), TIMEOUT):
                fail("not logged: " + line)
    # The page's bound calls are still answered.
    app.send("ping 0")
    app.expect("pong 0")


def check_stores(app):
    print("stores: kept in step both ways", flush=True)
    steps = [
        # command, the value the backend's subscribers get, the one the page's subscribers get
        ("set 5", "5", "5 number"),
        ("page-set 7", "7", "7 number"),
        ("update", "8", "8 number"),          # the backend's Update starts from the page's 7
        ("page-update", "16", "16 number"),   # the page's update starts from the backend's 8
        ("page-null", "0", "null object"),    # null is the backend's zero value
    ]
    for command, backend, page in steps:
        app.send(command)
        app.expect("backend-sub1 " + backend, "backend-sub2 " + backend,
                   "page-sub1 " + page, "page-sub2 " + page)
        app.send("get")
        app.expect("backend-get " + backend)
    app.expect("backend-set 5")

    # Page subscribers run in subscription order, and the page reports in the order it saw things.
    page_lines = [r for r in app.reports() if r.startswith("report page-sub")]
    wanted = ["report page-sub%d %s" % (n, page) for _, _, page in steps for n in (1, 2)]
    if page_lines[:len(wanted)] != wanted:
        fail("page subscribers saw %s" % page_lines)

    # A round trip through the page after the last change: anything echoed back by either side
    # would have arrived by now as a second line for the same value.
    app.send("ping 1")
    app.expect("pong 1")
    for _, backend, page in steps:
        for line in ("backend-sub1 " + backend, "backend-sub2 " + backend,
                     "page-sub1 " + page, "page-sub2 " + page):
            if app.count("report " + line) != 1:
                fail("%r was reported %d times" % (line, app.count("report " + line)))
    if len(page_lines) != len(wanted):
        fail("page subscribers saw %s" % page_lines)
    if len([r for r in app.reports() if r.startswith("report backend-sub1 ")]) != len(steps):
        fail("backend subscriber calls: %s" % app.reports())
    errors = [r for r in app.reports() if r.startswith("report backend-error")]
    if errors or app.count("report backend-set 5") != 1:
        fail("store errors: %s" % errors)


# Quotes, backslashes, a line break, markup, the JavaScript line separator and characters outside
# the basic plane: texts that would break a script or a message built carelessly.
AWKWARD = 'it\'s "quoted" \\ back\\slash\nnext line </script><b>&amp;</b> \u2028 ✓ 😀'


def check_texts(app):
    print("stores: awkward texts both ways", flush=True)
    app.send("greet " + json.dumps(AWKWARD))
    app.expect_json("page-greeting ", AWKWARD)
    app.send("page-greet")
    app.expect_json("backend-greeting ", AWKWARD + " back")


def check_title(app):
    print("window: SetTitle", flush=True)
    window = window_titled("Runtime Probe")
    if xdotool("getwindowname", window) != "Runtime Probe":
        fail("the window is named %r" % xdotool("getwindowname", window))
    for title in ["Renamed by the backend", "Zähler – 16 ✓"]:
        app.send("title " + title)
        app.expect("title-set " + title)
        renamed = window_titled(title, timeout=5)
        if renamed != window:
            fail("the title %r is on window %s, not on %s" % (title, renamed, window))
        if xdotool("getwindowname", window) != title:
            fail("the window is named %r, not %r" % (xdotool("getwindowname", window), title))
    if xdotool("search", "--name", "^Runtime Probe$"):
        fail("a window is still titled Runtime Probe")


def check_close(app):
    print("window: Close ends the application in order", flush=True)
    app.send("close")
    status = app.wait()
    if status != 0:
        fail("exit status %d after Window.Close" % status)
    with app.changed:
        # Log lines without their time stamps; report lines as they are.
        lines = [l.split(" ", 1)[1] if l.startswith("time=") else l for l in app.lines]
    wanted = ['level=debug msg="[App] Shutting down"',
              'level=debug msg="[Bind] Shutdown called"',
              'level=debug msg="[Bind] Calling Shutdown for method: main.Tester.QuorinShutdown"',
              "report backend-shutdown",
              'level=debug msg="[Bind] Shutdown complete"',
              'level=debug msg="[IPC] Shutdown called"',
              'level=debug msg="[Events] Shutting Down"',
              'level=debug msg="[App] Cleanly Shutdown"']
    if not in_order(lines, wanted):
        fail("shutdown lines out of order:\n%s" % "\n".join(
            l for l in lines if "Shut" in l or "shutdown" in l))
    logged = [l for l in lines if l.startswith("level=")]
    if logged[-1] != wanted[-1]:
        fail("the last log line is %r" % logged[-1])
    bad = [l for l in logged if l.split(" ", 1)[0] not in ("level=debug", "level=info")
           and not l.endswith(EXPECTED_THROWS)]
    if bad:
        fail("lines above level info: %s" % bad)
    if xdotool("search", "--name", "^Zähler"):
        fail("the window is still there after Close")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    args = parser.parse_args()
    app = Program(args.app)
    try:
        check_start(app)
        check_early(app)
        check_throwing_callables(app)
        check_stores(app)
        check_texts(app)
        check_title(app)
        check_close(app)
    finally:
        if app.proc.poll() is None:
            app.proc.kill()
    print("PASS", flush=True)


if __name__ == "__main__":
    main()
