#!/usr/bin/env python3
"""SIGINT and SIGTERM at many moments of a run: the bridge build (no display needed) and the
debug build in a window are started over and over, a few at a time, and each is signalled once
at a different moment between the installing of the signal handler and a page that is ready
(or, for the bridge, a page that is busy calling); every fifth run gets a second signal right
after the first. Every run must exit with status 0 and write its shutdown lines once each, in
order (the lines of the signal handler once per signal handled).

  rapid_signals_test.py --bridge PATH --debug PATH   (under a display, for the debug build)

RAPID_SIGNAL_RUNS (default 200, half for each build) and RAPID_SIGNAL_PARALLEL (default 8) change
the number of runs and how many run at once. Every wait is bounded."""

import argparse
import concurrent.futures
import os
import random
import re
import signal
import sys
import threading
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bridge_client  # noqa: E402
from bridge_process import Process  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from shutdown import SHUTDOWN_SEQUENCE  # noqa: E402

BRIDGE = DEBUG = None
RUNS = int(os.environ.get("RAPID_SIGNAL_RUNS", "200"))
PARALLEL = int(os.environ.get("RAPID_SIGNAL_PARALLEL", "8"))
START_TIMEOUT = 60  # a window under a busy display can take a while
EXIT_TIMEOUT = 30

# The dispatcher's worker logs "[IPC] Stopping" as it takes the stop hand-over, concurrently with
# Shutdown's own line, so that one is only placed between the dispatcher's first line and the
# hub's last (see order_problem).
SHUTDOWN = SHUTDOWN_SEQUENCE
# The bridge logs its Close between the signal and the end of its Run.
BRIDGE_SHUTDOWN = SHUTDOWN[:1] + ['[Bridge] Shutting down'] + SHUTDOWN[1:]


def has(text):
    return lambda line: 'msg="' + text + '"' in line


def ready_event(line):
    return 'msg="[Events] Got Event"' in line and 'name="quorin:ready"' in line


# When to signal: after the first line matching the marker, plus up to `jitter` seconds. The
# first line after the handler is installed is the hub's start; a signal before it ends the
# process by the default action, as it should, and is not tried here.
DEBUG_MOMENTS = [
    ("handler installed", has("[Events] Starting"), 0),
    ("dispatcher started", has("[IPC] Starting"), 0.005),
    ("bindings announced", has("[Bind] Bound Function: main.basic()"), 0.01),
    ("main loop starting", has("[WebView] Running..."), 0.02),
    ("page runtime loaded", lambda l: 'msg="[Events] Got Event"' in l and 'quorin:loaded' in l, 0.02),
    ("page script injecting", has("[WebView] Inject User JS"), 0.01),
    ("page ready", ready_event, 0),
    ("page ready, a moment later", ready_event, 0.3),
]

BRIDGE_MOMENTS = [
    ("handler installed", has("[Events] Starting"), 0),
    ("dispatcher started", has("[IPC] Starting"), 0.002),
    ("bindings announced", has("[Bind] Bound Function: main.basic()"), 0.005),
    ("listening, not serving yet", lambda l: 'msg="[Bridge] Listening on port' in l, 0),
    ("serving", has("[Bridge] Bridge mode started."), 0.01),
    ("page connected and ready", "ready", 0.01),
    ("page calling", "calling", 0.02),
]

PORT = re.compile(r'msg="\[Bridge\] Listening on port (\d+)"')


# A second signal runs the handler again, which closes the renderer again.
REPEATED_BY_SECOND_SIGNAL = {'[App] SIGNAL CAUGHT! Starting Shutdown', '[Bridge] Shutting down'}


def order_problem(output, expected, signals=1):
    """Why the output does not hold `expected` once each and in order (the lines a second signal
    repeats: up to `signals` times, placed by their first); None when it does."""
    positions = []
    for text in expected:
        needle = 'msg="' + text + '"'
        count = output.count(needle)
        most = signals if text in REPEATED_BY_SECOND_SIGNAL else 1
        if not 1 <= count <= most:
            return "%r appears %d times" % (text, count)
        positions.append(output.find(needle))
    if positions != sorted(positions):
        order = [t for _, t in sorted(zip(positions, expected))]
        return "shutdown lines out of order: %r" % order
    stopping = output.find('msg="[IPC] Stopping"')
    first = positions[expected.index('[IPC] Shutdown called')]
    last = positions[expected.index('[Events] Waiting for main loop to exit')]
    if not first < stopping < last:
        return "'[IPC] Stopping' not between the dispatcher's and the hub's shutdown lines"
    return None


class Page:
    """A bridge client: waits for "quorin:ready", then optionally keeps calling main.basic until
    the bridge closes the connection."""

    def __init__(self, port, calling):
        self.client = bridge_client.Client(port)
        self.client.read_until(lambda m: m.startswith("n") and "'quorin:ready'" in m, timeout=10)
        self.answers = 0
        self.answered = threading.Event()
        self.ended = None
        self.thread = None
        if calling:
            self.thread = threading.Thread(target=self._call, daemon=True)
            self.thread.start()
            self.answered.wait(10)

    def _call(self):
        sender = threading.Thread(target=self._send, daemon=True)
        sender.start()
        try:
            self.client.settimeout(10)
            for message in self.client.messages():
                if message.startswith("c"):
                    self.answers += 1
                    if self.answers >= 50:
                        self.answered.set()
        except (bridge_client.Closed, OSError) as e:
            self.ended = e

    def _send(self):
        # A few hundred calls in flight: busy, not a flood (load_bridge_test.py floods).
        try:
            for i in range(1000000):
                while i - self.answers >= 500 and self.ended is None:
                    time.sleep(0.001)
                if self.ended is not None:
                    return
                self.client.send_text(bridge_client.call_message(
                    "main.basic-%d" % i, "main.basic", []))
        except OSError:
            pass

    def finish(self):
        if self.thread:
            self.thread.join(timeout=10)
        self.client.close()


def run_once(exe, bridge, sig, moment, seed, second):
    """One run; returns None or the reason it failed, with the end of the output."""
    began = time.monotonic()
    try:
        return run_once_timed(exe, bridge, sig, moment, seed, second)
    finally:
        SECONDS.append(time.monotonic() - began)


SECONDS = []  # of every run, start to exit


def run_once_timed(exe, bridge, sig, moment, seed, second):
    env = dict(os.environ, QUORIN_BRIDGE_ADDRESS="127.0.0.1:0")
    proc = Process([exe], env=env)
    pages = []
    try:
        problem = signal_run(proc, bridge, sig, moment, seed, second, pages)
    finally:
        for page in pages:
            page.finish()
        if proc.proc.poll() is None:
            proc.proc.kill()
        proc.wait(EXIT_TIMEOUT)  # reaps it and closes its output
    if problem is None:
        return None
    lines = [l for l in proc.output().splitlines() if "Got message" not in l]
    return problem + "; the output ends with:\n" + "\n".join(lines[-25:])


def signal_run(proc, bridge, sig, moment, seed, second, pages):
    """Signals the run at its moment; None or the reason it failed."""
    _, marker, jitter = moment
    if isinstance(marker, str):  # a page connects to the bridge first
        line = proc.wait_line(lambda l: PORT.search(l) is not None, START_TIMEOUT)
        if line is None:
            return "no port line"
        if not proc.wait_line(has("[Bridge] Bridge mode started."), START_TIMEOUT):
            return "the bridge did not start serving"
        try:
            page = Page(int(PORT.search(line).group(1)), calling=marker == "calling")
        except (bridge_client.Closed, OSError) as e:
            return "the page could not connect: %r" % e
        pages.append(page)
        if marker == "calling" and page.answers < 50:
            return "the page's calls were not answered"
    elif proc.wait_line(marker, START_TIMEOUT) is None:
        return "the marker line never came"
    time.sleep(random.Random(seed).uniform(0, jitter))  # the moment, not an ordering wait
    proc.send_signal(sig)
    if second:
        proc.send_signal(second)  # at once: during the first one's handler or the shutdown
    status = proc.wait(EXIT_TIMEOUT)
    if status is None:
        return "did not end within %d s of the signal" % EXIT_TIMEOUT
    if status != 0:
        return "exit status %d" % status
    return order_problem(proc.output(), BRIDGE_SHUTDOWN if bridge else SHUTDOWN,
                         2 if second else 1)


class RapidSignals(unittest.TestCase):
    def run_all(self, exe, bridge, moments, runs):
        plan = []
        for i in range(runs):
            sig = signal.SIGINT if i % 2 == 0 else signal.SIGTERM
            moment = moments[(i // 2) % len(moments)]
            # Every fifth run gets the other signal right after the first.
            second = None
            if i % 5 == 4:
                second = signal.SIGTERM if sig == signal.SIGINT else signal.SIGINT
            plan.append((sig, second, moment, 1000 * (2 if bridge else 3) + i))
        failures = []
        started = time.monotonic()
        with concurrent.futures.ThreadPoolExecutor(max_workers=PARALLEL) as pool:
            futures = {}
            for run in plan:
                sig, second, moment, seed = run
                futures[pool.submit(run_once, exe, bridge, sig, moment, seed, second)] = run
            for future in concurrent.futures.as_completed(futures):
                sig, second, moment, seed = futures[future]
                problem = future.result()
                if problem:
                    sent = signal.Signals(sig).name
                    if second:
                        sent += " then " + signal.Signals(second).name
                    failures.append("%s at '%s' (seed %d): %s" % (sent, moment[0], seed, problem))
        print("\n  %d runs of %s in %.1f s, %d at once; the slowest took %.1f s"
              % (runs, os.path.basename(exe), time.monotonic() - started, PARALLEL,
                 max(SECONDS[-runs:])), flush=True)
        self.assertEqual(failures, [])

    def test_bridge_build(self):
        self.run_all(BRIDGE, True, BRIDGE_MOMENTS, RUNS // 2)

    def test_debug_build_in_a_window(self):
        self.run_all(DEBUG, False, DEBUG_MOMENTS, RUNS - RUNS // 2)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--bridge", required=True)
    parser.add_argument("--debug", required=True)
    options, rest = parser.parse_known_args()
    BRIDGE, DEBUG = options.bridge, options.debug
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
