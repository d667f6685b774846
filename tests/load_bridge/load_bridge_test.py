#!/usr/bin/env python3
"""The development bridge under load, seen from outside: a bridge build with one bound function,
main.echo, and WebSocket clients that pipeline calls to it.

1. One client pipelines 100,000 calls with thousands unanswered at any time; then several
   clients do the same at once. Every call is answered exactly once, with its own argument.
2. A client that sends as fast as it can, without waiting for answers, is held back by TCP
   back-pressure: the bridge stops reading when its queues are full instead of taking more calls
   than it can answer, so the server's memory stays bounded.
3. A client that sends faster than it reads, stopping to read for a while again and again, does
   not make the server's memory grow either, and its calls go on being answered when it reads.
4. A page paused for 3 s (in its debugger, say), reading nothing while its calls are answered,
   loses nothing: every answer arrives once it reads again.
5. Clients that read steadily but send 15 MiB calls faster than they read: each session stops
   reading at its byte budget, so the server's peak memory stays within the budgets of the
   sessions and a constant.

The server's VmRSS and VmHWM are sampled from /proc throughout. Every wait is bounded.

  load_bridge_test.py --app PATH [--sanitized]

QUORIN_LOAD_BRIDGE_CALLS, when set, replaces the 100,000 calls of each case;
QUORIN_LOAD_BRIDGE_BIG_SESSIONS the 2 sessions of case 5."""

import argparse
import os
import signal
import sys
import threading
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bridge_client  # noqa: E402
from bridge_process import MemorySampler, Process  # noqa: E402

APP = None
SANITIZED = False
CALLS = int(os.environ.get("QUORIN_LOAD_BRIDGE_CALLS", "100000"))
# Sessions of the big sender (case 5), to measure how its peak grows with them.
BIG_SESSIONS = int(os.environ.get("QUORIN_LOAD_BRIDGE_BIG_SESSIONS", "2"))

MiB = 1024
# Growth of the server's memory over its state with the client connected, in KiB, with measured
# figures over 100,000 calls in brackets. What a call holds while it waits is small (its message,
# a task, its answer in the session's queue of 100); what grows with load is the number of call
# tasks, one thread each while it waits for room in that queue. With the reader of a session
# holding back while its calls wait, a few hundred are the most there can be, whatever the client
# does [6-10 MiB for each case below, at most 300 threads]. A reader that keeps taking calls
# regardless starts a thread for each one waiting: 5,000 with 5,000 calls unanswered [90 MiB],
# tens of thousands for a client that never waits, until no thread can be started [470 MiB, then
# the process aborted].
# Under a sanitizer the allocator's quarantine and shadow memory outweigh all of this: the
# figures are printed but not judged there.
GROWTH_LIMIT_KIB = 40 * MiB
# Threads are what grows; a server past this many is stopped at once rather than left to take
# every thread of the machine (judged under the sanitizers too).
THREAD_LIMIT = 2000

# Short stalls, again and again; the socket fills within milliseconds of a stall's start.
STALL_SECONDS = 0.3
STALLS = 8
# A page paused in its debugger: far below the bridge's stall deadline (30 s), far above the
# one second after which it used to be dropped.
PAUSE_SECONDS = 3.0

# The big sender: calls of this size, against the default budget of 64 MiB per session.
BIG_CALL_BYTES = 15 * 1024 * 1024
BUDGET_KIB = 64 * MiB
# A session charges a call three times its size, what its copies hold at their peak (the text,
# its decoded argument, the result, the hex answer), from its reading to its answer's writing,
# and takes in a message only when the charge fits its budget: each session holds at most its
# budget, and the small messages of one socket read (64 KiB, charged 192 KiB) more. The
# constant is what is not the sessions': the stacks of the call tasks' threads, the allocator's
# slack in its heaps, the sampler's lag.
# Measured growth with 1, 2 and 4 sessions: 60, 120 and 194 MiB (0.9, 0.9 and 0.8 x budget x
# sessions). Before the charge covered a call's whole way and its copies were taken out: 361,
# 613 and 1,172 MiB (5.6, 4.8 and 4.6 x); without a budget the bridge passed 5 GiB in 20 s.
BIG_SESSION_LIMIT_KIB = BUDGET_KIB
BIG_CONSTANT_KIB = 32 * MiB

SPECIAL = ['quote " and backslash \\', "<script>&amp;</script>", "Grüße, 日本語, 🙂", "",
           "line\nbreak\ttab", "\u2028\u2029 separators"]


def value(tag, i):
    """The argument of call `i` of client `tag`: mostly short, some with characters that need
    escaping, some long."""
    if i % 997 == 0:
        return "%s-%d:" % (tag, i) + "x" * 4000
    if i % 7 == 0:
        return "%s-%d:%s" % (tag, i, SPECIAL[(i // 7) % len(SPECIAL)])
    return "%s-%d" % (tag, i)


class CallRun:
    """One client's `count` calls of main.echo, sent by a sender thread while the caller reads
    the answers. At most `window` calls are unanswered at a time (None: no limit). With `stalls`,
    the reader stops reading for STALL_SECONDS that many times, spread evenly over the answers."""

    def __init__(self, port, tag, count, window=None, stalls=0, stall_seconds=STALL_SECONDS):
        self.port, self.tag, self.count, self.window = port, tag, count, window
        self.planned_stalls = stalls
        self.stall_seconds = stall_seconds
        self.values = [value(tag, i) for i in range(count)]
        self.prefix = "main.echo-%s-" % tag
        self.answered = bytearray(count)
        self.answered_count = 0
        self.duplicates = 0
        self.wrong = []  # (index, answer record), the first few
        self.unexpected = 0
        self.send_error = None
        self.read_error = None
        self.seconds = 0.0
        self.stalls = 0
        self.flow = threading.Condition()

    def _send(self, client):
        try:
            batch = min(100, self.window or 100)
            for start in range(0, self.count, batch):
                end = min(start + batch, self.count)
                if self.window is not None:
                    with self.flow:
                        if not self.flow.wait_for(
                                lambda: end - self.answered_count <= self.window, timeout=60):
                            raise TimeoutError("no answers for 60 s")
                client.send_texts(bridge_client.call_message(
                    self.prefix + str(i), "main.echo", [self.values[i]])
                    for i in range(start, end))
        except Exception as e:  # reported by the test
            self.send_error = e

    def _answer(self, message):
        record = bridge_client.decode_callback(message)
        callback_id = record.get("callbackid", "")
        if not callback_id.startswith(self.prefix):
            self.unexpected += 1
            return
        i = int(callback_id[len(self.prefix):])
        if self.answered[i]:
            self.duplicates += 1
            return
        self.answered[i] = 1
        self.answered_count += 1
        if "error" in record or record.get("data") != self.values[i]:
            if len(self.wrong) < 5:
                self.wrong.append((i, record))
        if self.answered_count % 50 == 0 or self.answered_count == self.count:
            with self.flow:
                self.flow.notify_all()

    def run(self, timeout=120):
        client = bridge_client.Client(self.port)
        # The session's first messages: the runtime script, the binding, events.
        client.read_until(lambda m: m == "bmain.echo")
        started = time.monotonic()
        sender = threading.Thread(target=self._send, args=(client,), daemon=True)
        sender.start()
        deadline = started + timeout
        try:
            client.settimeout(30)  # the longest the server may go without answering
            for message in client.messages():
                if message.startswith("c"):
                    self._answer(message)
                    if self.answered_count == self.count:
                        break
                now = time.monotonic()
                if now > deadline:
                    raise TimeoutError("%d of %d answered after %d s"
                                       % (self.answered_count, self.count, timeout))
                if (self.stalls < self.planned_stalls and self.answered_count >=
                        (self.stalls + 1) * self.count // (self.planned_stalls + 1)):
                    time.sleep(self.stall_seconds)  # the load's shape: the client is not reading
                    self.stalls += 1
        except (bridge_client.Closed, OSError, TimeoutError) as e:
            self.read_error = e
        self.seconds = time.monotonic() - started
        sender.join(timeout=10)
        client.close()

    def problems(self):
        found = []
        if self.send_error:
            found.append("sending failed: %r" % self.send_error)
        if self.read_error:
            found.append("reading failed: %r" % self.read_error)
        missing = self.count - self.answered_count
        if missing:
            first = self.answered.find(0)
            found.append("%d calls unanswered (the first is %d)" % (missing, first))
        if self.duplicates:
            found.append("%d answers came twice" % self.duplicates)
        if self.unexpected:
            found.append("%d answers to calls never made" % self.unexpected)
        if self.wrong:
            found.append("wrong answers, for example %r" % (self.wrong[:2],))
        return ["client %s: %s" % (self.tag, p) for p in found]


class BigRun:
    """One client that sends `count` calls of main.echo with BIG_CALL_BYTES arguments as fast as
    the socket takes them, while it reads (and checks) the answers at its own pace."""

    def __init__(self, port, tag, count):
        self.port, self.tag, self.count = port, tag, count
        self.answered = 0
        self.wrong = 0
        self.error = None
        self.seconds = 0.0

    def _send(self, client, messages):
        try:
            for m in messages:
                client.send_text(m)
        except Exception as e:  # reported by the test
            self.error = self.error or e

    def run(self, timeout=240):
        # A small receive buffer, so that the bridge rather than the kernel holds what waits.
        client = bridge_client.Client(self.port, rcvbuf=256 * 1024)
        client.read_until(lambda m: m == "bmain.echo")
        argument = ("%s:" % self.tag) + "y" * (BIG_CALL_BYTES - len(self.tag) - 1)
        messages = (bridge_client.call_message("main.echo-%s-%d" % (self.tag, i), "main.echo",
                                               [argument]) for i in range(self.count))
        started = time.monotonic()
        sender = threading.Thread(target=self._send, args=(client, messages), daemon=True)
        sender.start()
        try:
            client.settimeout(60)
            for message in client.messages():
                if not message.startswith("c"):
                    continue
                record = bridge_client.decode_callback(message)
                if record.get("data") != argument:
                    self.wrong += 1
                self.answered += 1
                if self.answered == self.count:
                    break
                if time.monotonic() - started > timeout:
                    raise TimeoutError("%d of %d answered" % (self.answered, self.count))
        except (bridge_client.Closed, OSError, TimeoutError) as e:
            self.error = self.error or e
        self.seconds = time.monotonic() - started
        sender.join(timeout=30)
        client.close()

    def problems(self):
        found = []
        if self.error:
            found.append("failed: %r" % self.error)
        if self.answered != self.count:
            found.append("%d of %d answered" % (self.answered, self.count))
        if self.wrong:
            found.append("%d wrong answers" % self.wrong)
        return ["client %s: %s" % (self.tag, p) for p in found]


class BridgeLoad(unittest.TestCase):
    def setUp(self):
        self.runaway = False
        # The bridge takes the port it is given; another program may take a free one first.
        for _ in range(3):
            self.port = bridge_client.free_port()
            env = dict(os.environ, QUORIN_BRIDGE_ADDRESS="127.0.0.1:%d" % self.port)
            # Info level: the per-message debug lines of 100,000 calls would be most of the work.
            self.server = Process([APP, "-loglevel", "info"], env=env)
            if self.server.wait_line(lambda l: 'msg="[Bridge] Bridge mode started."' in l, 30):
                break
            self.server.stop(signal.SIGKILL)
        else:
            self.fail("the bridge did not start:\n" + self.server.output())
        # Also when the rest of setUp fails.
        self.addCleanup(self.stop_server)
        # The baseline: a session exists and a few calls have gone through.
        warm = CallRun(self.port, "warm-up", 200, window=50)
        warm.run(timeout=30)
        self.assertEqual(warm.problems(), [])
        self.baseline = self.server.status()
        self.assertTrue(self.baseline, "the bridge has ended:\n" + self.server.output())

    def stop_server(self):
        status = self.server.stop(signal.SIGTERM, timeout=30)
        if self.runaway:
            return  # killed, and already reported
        self.assertEqual(status, 0, "exit status after SIGTERM:\n" + self.server.output()[-3000:])

    def run_clients(self, runs):
        with MemorySampler(self.server, max_threads=THREAD_LIMIT) as memory:
            threads = [threading.Thread(target=r.run, daemon=True) for r in runs]
            for t in threads:
                t.start()
            for t in threads:
                t.join(timeout=180)
        ended = self.server.proc.poll()
        self.runaway = memory.runaway
        problems = [p for r in runs for p in r.problems()]
        if memory.runaway:
            problems.insert(0, "the server passed %d threads and was killed: calls are not held "
                            "back" % THREAD_LIMIT)
            ended = None
        growth = memory.peak_hwm - self.baseline["VmRSS"]
        calls = sum(r.count for r in runs)
        answered = sum(r.answered_count for r in runs)
        seconds = max(r.seconds for r in runs)
        print("\n  %s: %d of %d calls answered in %.1f s (%.0f/s); baseline VmRSS %d KiB; "
              "peak VmRSS %d KiB, VmHWM %d KiB (growth %d KiB); peak threads %d; %d samples"
              % (self.id().split(".")[-1], answered, calls, seconds,
                 answered / max(seconds, 1e-9),
                 self.baseline["VmRSS"], memory.peak_rss, memory.peak_hwm, growth,
                 memory.peak_threads, memory.samples), flush=True)
        if ended is not None:
            problems.append("the bridge ended with status %d:\n%s"
                            % (ended, self.server.output()[-3000:]))
        self.assertEqual(problems, [])
        if not SANITIZED:
            self.assertLess(growth, GROWTH_LIMIT_KIB,
                            "memory grew by %d KiB (peak %d threads)"
                            % (growth, memory.peak_threads))
        # Still serving: a new page's calls are answered.
        after = CallRun(self.port, "after", 100, window=100)
        after.run(timeout=30)
        self.assertEqual(after.problems(), [])

    def test_pipelined_calls_from_one_client(self):
        self.run_clients([CallRun(self.port, "one", CALLS, window=5000)])

    def test_pipelined_calls_from_several_clients_at_once(self):
        clients = 5
        self.run_clients([CallRun(self.port, "many%d" % c, CALLS // clients, window=2000)
                          for c in range(clients)])

    def test_a_client_that_never_waits_is_held_back(self):
        self.run_clients([CallRun(self.port, "flood", CALLS)])

    def test_a_client_that_stops_reading_resumes(self):
        run = CallRun(self.port, "stall", CALLS // 2, stalls=STALLS)
        self.run_clients([run])
        self.assertEqual(run.stalls, STALLS)

    def test_a_page_paused_for_three_seconds_loses_nothing(self):
        run = CallRun(self.port, "pause", CALLS // 5, window=5000, stalls=1,
                      stall_seconds=PAUSE_SECONDS)
        self.run_clients([run])
        self.assertEqual(run.stalls, 1)

    def test_big_calls_sent_faster_than_read_stay_within_the_budget(self):
        sessions = BIG_SESSIONS
        # A sanitized server takes tens of seconds per call of this size: fewer calls there.
        calls = 3 if SANITIZED else 12
        runs = [BigRun(self.port, "big%d" % c, calls) for c in range(sessions)]
        with MemorySampler(self.server, max_threads=THREAD_LIMIT) as memory:
            threads = [threading.Thread(target=r.run, daemon=True) for r in runs]
            for t in threads:
                t.start()
            for t in threads:
                t.join(timeout=300)
        growth = memory.peak_hwm - self.baseline["VmRSS"]
        limit = sessions * BIG_SESSION_LIMIT_KIB + BIG_CONSTANT_KIB
        print("\n  %s: %d sessions, %d calls of %d MiB answered in %.1f s; budget %d MiB per "
              "session; baseline VmRSS %d KiB; peak VmRSS %d KiB, VmHWM %d KiB (growth %d KiB, "
              "%.1f x budget x sessions); peak threads %d; %d samples"
              % (self.id().split(".")[-1], sessions, sum(r.answered for r in runs),
                 BIG_CALL_BYTES >> 20, max(r.seconds for r in runs), BUDGET_KIB // MiB,
                 self.baseline["VmRSS"], memory.peak_rss, memory.peak_hwm, growth,
                 growth / (sessions * BUDGET_KIB), memory.peak_threads, memory.samples),
              flush=True)
        self.runaway = memory.runaway
        self.assertEqual([p for r in runs for p in r.problems()], [])
        self.assertIsNone(self.server.proc.poll(), self.server.output()[-3000:])
        if not SANITIZED:
            self.assertLess(growth, limit, "memory grew by %d KiB" % growth)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--sanitized", action="store_true",
                        help="built with a sanitizer: memory figures are printed, not judged")
    options, rest = parser.parse_known_args()
    APP, SANITIZED = options.app, options.sanitized
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
