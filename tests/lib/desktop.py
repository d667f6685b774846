"""What the real-window drivers share: a program whose "probe <json>" lines are states to wait
for, and finding windows with xdotool. Standard library only."""

import json
import queue
import signal
import subprocess
import sys
import threading
import time

TIMEOUT = 30


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


class Program:
    """A running executable whose stdout lines are collected; probe lines become states."""

    def __init__(self, exe, env=None, echo=False):
        self.proc = subprocess.Popen([exe], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     text=True, bufsize=1, env=env)
        self.states = queue.Queue()
        self.lines = []  # everything but probe lines
        self.last_state = None
        self._echo = echo
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            line = line.rstrip("\n")
            if line.startswith("probe "):
                self.states.put(json.loads(line[len("probe "):]))
            else:
                self.lines.append(line)
                if self._echo:
                    print("  | " + line, flush=True)

    def reaches(self, predicate, timeout):
        """Whether a state that satisfies `predicate` comes within `timeout`; never fails."""
        if self.last_state is not None and predicate(self.last_state):
            return True
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                self.last_state = self.states.get(timeout=0.2)
            except queue.Empty:
                continue
            if predicate(self.last_state):
                return True
        return False

    def wait_for(self, what, predicate, timeout=TIMEOUT):
        if self.last_state is not None and predicate(self.last_state):
            return self.last_state
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                state = self.states.get(timeout=0.2)
            except queue.Empty:
                continue
            self.last_state = state
            if predicate(state):
                return state
        # A program that died (a sanitizer report, a crash) says why in its last lines.
        ended = self.proc.poll()
        why = "" if ended is None else "; it ended with status %d, its output ends with:\n%s" % (
            ended, "\n".join(self.lines[-60:]))
        fail("timed out waiting for %s; last state %s%s" % (what, self.last_state, why))

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            return self.proc.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            fail("did not end after SIGTERM")


def xdotool(*args):
    return subprocess.run(["xdotool"] + [str(a) for a in args], capture_output=True, text=True,
                          timeout=TIMEOUT).stdout.split()


def window_titled(title, timeout=TIMEOUT):
    """The visible window whose title is exactly `title`, waited for."""
    pattern = "^%s$" % "".join("\\" + c if c in "()[].*+?^$|\\" else c for c in title)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = xdotool("search", "--onlyvisible", "--name", pattern)
        if found:
            return found[0]
        time.sleep(0.2)
    fail("no window titled %r" % title)
