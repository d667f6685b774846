#!/usr/bin/env python3
"""The window survives its page, in a real window. The probe application's web process is
killed: the page comes back with the whole start (its script runs again, the store's value comes
back), the backend gets "quorin:page-restarted", and three deaths within a minute end the
application with a non-zero status. A page stuck in an endless loop while the backend floods it
with events: the title still changes, the process's memory stays bounded, SIGTERM ends it at
once; with a restart time set, the stuck page is ended and started again. Every wait is
bounded."""

import argparse
import os
import signal
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from desktop import fail, window_titled  # noqa: E402

TIMEOUT = 30
JUDGE_MEMORY = not os.environ.get("QUORIN_LOAD_SANITIZED")
# What the stuck page may make the process hold while the flood goes on: the window's queue for
# the page (32 MiB), the event hub's queue (100 events of 64 KiB), and room for the allocator.
STUCK_GROWTH_LIMIT_KIB = 160 * 1024
STUCK_LATE_GROWTH_LIMIT_KIB = 16 * 1024


class App:
    """The probe: commands to its standard input; its output lines collected."""

    def __init__(self, exe, env=None):
        self.proc = subprocess.Popen([exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True, bufsize=1, env=env)
        self.lines = []
        self.changed = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            line = line.rstrip("\n")
            if "level=debug" not in line and "test:flood" not in line:
                print("  | " + line[:200], flush=True)
            with self.changed:
                self.lines.append(line)
                self.changed.notify_all()

    def send(self, command):
        print("  > " + command, flush=True)
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()

    def count(self, text):
        with self.changed:
            return sum(text in l for l in self.lines)

    def expect(self, text, count=1, timeout=TIMEOUT):
        with self.changed:
            if not self.changed.wait_for(lambda: sum(text in l for l in self.lines) >= count,
                                         timeout):
                fail("timed out waiting for %d line(s) with %r; last lines:\n  %s" % (
                    count, text, "\n  ".join(l[:200] for l in self.lines[-30:])))

    def ping(self, n):
        self.send("event test:ping %d" % n)
        self.expect("report ping %d pong" % n)

    def wait(self, timeout=TIMEOUT):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            fail("the application did not end")


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                children.setdefault(int(fields[1]), []).append(int(entry))
            except OSError:
                continue
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def web_processes(pid):
    result = []
    for child in descendants(pid):
        try:
            with open("/proc/%d/comm" % child) as f:
                # The name as the kernel keeps it: 15 characters.
                if f.read().strip() == "WebKitWebProcess"[:15]:
                    result.append(child)
        except OSError:
            continue
    return result


def kill_web_process(app):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        found = web_processes(app.proc.pid)
        if found:
            for pid in found:
                os.kill(pid, signal.SIGKILL)
            print("  killed the web process %s" % found, flush=True)
            return
        time.sleep(0.1)
    fail("the application has no web process")


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def check(condition, message):
    if not condition:
        fail(message)


def check_killed_page(exe):
    print("the web process is killed: the page comes back whole", flush=True)
    app = App(exe)
    app.expect("report page-ready")
    # The page's first value reaches the backend's store on a task of its own: set after it.
    app.expect("report backend-store 0")
    app.send("counter 41")
    app.expect("report counter 41")
    app.ping(1)
    kill_web_process(app)
    app.expect("The page's web process ended (crashed): loading the page again")
    app.expect("report event quorin:page-restarted crashed")
    app.expect("report page-ready", 2)
    app.ping(2)
    # The new page made its store with 0; the backend's value follows once the page is ready.
    app.expect("report counter 41", 2)

    print("it dies twice more within the minute: the application gives up", flush=True)
    kill_web_process(app)
    app.expect("report page-ready", 3)
    kill_web_process(app)
    status = app.wait()
    app.expect("The page's web process ended 3 times within a minute (last: crashed): giving up")
    check(status != 0, "the application ended with status 0 after giving up")
    print("  ended with status %d" % status, flush=True)


def check_stuck_page(exe):
    print("the page loops for ever while the backend floods it", flush=True)
    app = App(exe)
    app.expect("report page-ready")
    window_titled("Lifecycle Probe")
    app.send("event test:loop")
    app.expect("report looping")
    app.send("flood 65536")
    samples = []
    for _ in range(40):
        samples.append(rss_kib(app.proc.pid))
        time.sleep(0.1)
    app.send("title Title While Stuck")
    window_titled("Title While Stuck", timeout=5)
    for _ in range(40):
        samples.append(rss_kib(app.proc.pid))
        time.sleep(0.1)
    app.send("flooded")
    app.expect("report flooded")
    growth = max(samples) - samples[0]
    late = max(samples[40:]) - max(samples[:40])
    print("  VmRSS from %d KiB to at most %d KiB (growth %d KiB; %d KiB in the last 4 s)"
          % (samples[0], max(samples), growth, late), flush=True)
    check(not JUDGE_MEMORY or growth < STUCK_GROWTH_LIMIT_KIB,
          "the process grew by %d KiB for a stuck page" % growth)
    # Once what waits has reached its bound, the flood goes on without growing the process.
    check(not JUDGE_MEMORY or late < STUCK_LATE_GROWTH_LIMIT_KIB,
          "the process kept growing for a stuck page: %d KiB in the last 4 s" % late)
    app.expect("report event quorin:page-unresponsive")
    stuck = web_processes(app.proc.pid)
    began = time.monotonic()
    app.proc.send_signal(signal.SIGTERM)
    status = app.wait(timeout=10)
    took = time.monotonic() - began
    print("  SIGTERM ended it in %.2f s with status %d" % (took, status), flush=True)
    # Under a sanitizer the events queued before the signal take ten times as long to go.
    check(took < (3 if JUDGE_MEMORY else 15), "SIGTERM took %.1f s to end the application" % took)
    check(status == 0, "the application ended with status %d" % status)
    # The stuck page's process does not outlive the application.
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and any(os.path.exists("/proc/%d" % p) for p in stuck):
        time.sleep(0.1)
    check(not any(os.path.exists("/proc/%d" % p) for p in stuck),
          "the stuck page's web process %s outlived the application" % stuck)


def check_restarted_stuck_page(exe):
    print("with a restart time set, a stuck page is ended and started again", flush=True)
    app = App(exe, dict(os.environ, LIFECYCLE_RESTART_MS="1000"))
    app.expect("report page-ready")
    app.send("event test:loop")
    app.expect("report looping")
    # Events keep coming, so that one is handed to the page once it no longer answers, whenever
    # its loop begins.
    app.send("flood 64")
    app.expect("report event quorin:page-unresponsive")
    app.expect("report event quorin:page-restarted unresponsive")
    app.send("stop")
    app.expect("report page-ready", 2)
    app.ping(3)
    app.proc.send_signal(signal.SIGTERM)
    check(app.wait() == 0, "the application did not end cleanly")


def check_memory_limit(exe):
    print("with a memory limit set, a page that takes ever more memory is ended and comes back",
          flush=True)
    app = App(exe, dict(os.environ, LIFECYCLE_MEMORY_LIMIT_MIB="400"))
    app.expect("report page-ready")
    app.send("event test:hog")
    app.expect("report hogging")
    app.expect("The page's web process ended (memory-limit): loading the page again")
    app.expect("report event quorin:page-restarted memory-limit")
    app.expect("report page-ready", 2)
    app.ping(1)
    app.proc.send_signal(signal.SIGTERM)
    check(app.wait() == 0, "the application did not end cleanly")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--only")
    args = parser.parse_args()
    for name, case in (("killed", check_killed_page), ("stuck", check_stuck_page),
                       ("restarted", check_restarted_stuck_page), ("memory", check_memory_limit)):
        if not args.only or args.only == name:
            case(args.app)
    print("PASS", flush=True)


if __name__ == "__main__":
    main()
