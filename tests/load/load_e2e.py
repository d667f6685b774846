#!/usr/bin/env python3
"""Load and faults in a real window. The probe's page runs three cases by itself and reports
them as "probe <json>" lines; this driver times every line as it arrives, samples the
process's memory while the calls run, and checks:

1. calls pipelined from the page (100,000 unless QUORIN_LOAD_CALLS says otherwise) to a bound
   function returning its argument are all answered once, with the right value, and the
   process's memory stays bounded;
2. a throwing bound function rejects its call with the exception's text, and while one call
   blocks for 3 s other calls, page events (to a backend listener and back to the page) and
   page log lines all get through long before it returns;
3. malformed, oversized and non-text page messages are each rejected with one log line, an
   8 MiB text argument comes back intact, texts with NUL and every code point below 256 come
   back unchanged, and afterwards calls are still answered and the process ends cleanly.

Run under a display (the test wraps it in Xvfb). Every wait is bounded."""

import argparse
import json
import os
import re
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import desktop  # noqa: E402
from desktop import fail  # noqa: E402

MiB = 1024 * 1024
# Memory of the UI process, in KiB; measured figures over 100,000 calls in brackets. With 5,000
# calls in flight the process grows by what those hold plus the allocator's arenas for the call
# tasks' threads [about 35 MiB]. With all calls in flight at once, each holds its message until
# the dispatcher takes it and its answer until the page's script thread is free again, about
# 1.5 KiB a call [130-160 MiB]: the limit leaves room for that and catches a copy too many of
# every message or answer. What stays after a second run of 100,000 calls shows a leak [under
# 10 MiB]: one of 500 bytes a call reaches its limit.
# Under a sanitizer the allocator keeps freed memory in quarantine and adds shadow memory, which
# outweighs all of this; the figures are printed but not judged (the sanitizer looks for leaks
# itself at exit).
JUDGE_MEMORY = not os.environ.get("QUORIN_LOAD_SANITIZED")
WINDOW_GROWTH_LIMIT_KIB = 100 * 1024
BURST_GROWTH_LIMIT_KIB = 400 * 1024
RETAINED_LIMIT_KIB = 48 * 1024


class Probe(desktop.Program):
    """The probe program, with the arrival time of every output line."""

    def __init__(self, exe, env):
        self.arrivals = []  # (monotonic seconds, line)
        self.arrived = threading.Condition()
        super().__init__(exe, env=env)

    def _read(self):
        for line in self.proc.stdout:
            line = line.rstrip("\n")
            with self.arrived:
                self.arrivals.append((time.monotonic(), line))
                self.arrived.notify_all()
            if line.startswith("probe "):
                self.states.put(json.loads(line[len("probe "):]))
            else:
                self.lines.append(line)
                print("  | " + (line if len(line) < 300 else line[:300] + "... (%d characters)"
                                % len(line)), flush=True)

    def phase(self, phase, state=None, timeout=desktop.TIMEOUT):
        what = phase if state is None else "%s %s" % (phase, state)
        found = self.wait_for(what, lambda s: s.get("phase") in (phase, "error")
                              and (state is None or s.get("state") == state
                                   or s.get("phase") == "error"), timeout)
        if found.get("phase") == "error":
            fail("the page gave up: %s" % found.get("error"))
        return found

    def arrival(self, predicate):
        """When the first line matching `predicate` arrived, or None."""
        with self.arrived:
            for at, line in self.arrivals:
                if predicate(line):
                    return at
        return None


def status_kib(pid, key):
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


class Sampler:
    """VmRSS of a process every 50 ms, in a thread of its own, until stopped."""

    def __init__(self, pid):
        self.pid = pid
        self.peak = 0
        self.samples = 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.wait(0.05):
            rss = status_kib(self.pid, "VmRSS")
            if rss is not None:
                self.peak = max(self.peak, rss)
                self.samples += 1

    def stop(self):
        self._stop.set()
        self._thread.join(5)


def check(condition, message):
    if not condition:
        fail(message)


def run_pipelined(probe, run, calls, limit_kib):
    """One run of case 1; returns the page's final report."""
    start = probe.phase("case1", "start")
    check(start["run"] == run and start["calls"] == calls,
          "the page starts %s with %s calls, not %s with %d" % (start["run"], start["calls"], run,
                                                                calls))
    sampler = Sampler(probe.proc.pid)
    began = time.monotonic()
    # The page gives up after 120 s and reports what it has.
    done = probe.phase("case1", "done", timeout=150)
    sampler.stop()
    print("  %s (%s in flight): %d calls answered in %.1f s, all sent after %d ms"
          % (run, start["outstanding"] or "all", done["answered"], time.monotonic() - began,
             done["fired_ms"]), flush=True)
    check(done["outcome"] == "answered" and done["answered"] == calls and done["missing"] == 0,
          "%s: calls went unanswered: %s" % (run, done))
    check(done["wrong"] == 0 and done["failed"] == 0,
          "%s: answers were wrong or failed: %s" % (run, done))
    # An answer delivered twice, or for a call the page never made, is refused by the page runtime.
    check(done["refused"] == 0, "%s: the page refused %d answers" % (run, done["refused"]))
    check(done["delivered"] >= calls, "%s: only %d answers delivered" % (run, done["delivered"]))

    baseline = start["rss_kib"]
    peak = max(sampler.peak, done["hwm_kib"])
    print("  VmRSS %d KiB before, %d KiB after, peak %d KiB (VmHWM %d KiB, %d samples): "
          "growth %d KiB" % (baseline, done["rss_kib"], peak, done["hwm_kib"], sampler.samples,
                             peak - baseline), flush=True)
    check(not JUDGE_MEMORY or peak - baseline < limit_kib,
          "%s: memory grew by %d KiB over %d calls (limit %d KiB)"
          % (run, peak - baseline, calls, limit_kib))
    return done


def check_pipelined(probe, calls):
    print("case 1: %d calls pipelined from the page, twice" % calls, flush=True)
    first = run_pipelined(probe, "window", calls, WINDOW_GROWTH_LIMIT_KIB)
    second = run_pipelined(probe, "burst", calls, BURST_GROWTH_LIMIT_KIB)
    retained = second["rss_kib"] - first["rss_kib"]
    print("  retained by the second run: %d KiB" % retained, flush=True)
    check(not JUDGE_MEMORY or retained < RETAINED_LIMIT_KIB,
          "the second run kept %d KiB (limit %d KiB)" % (retained, RETAINED_LIMIT_KIB))


def check_blocking(probe):
    print("case 2: a throwing call, and traffic while a call blocks", flush=True)
    failures = probe.phase("case2", "failures")
    check(failures["results"] == {
        "text": {"rejected": "deliberate failure: boom", "type": "string"},
        "noText": {"rejected": "bound function raised an exception without a message",
                   "type": "string"},
    }, "failing calls: %s" % failures["results"])

    quick = probe.phase("case2", "quick")
    check(quick["echoes"] == ["while blocked %d" % i for i in range(10)],
          "echoes while blocked: %s" % quick["echoes"])
    check(quick["pings_back"] == 20, "the page heard %d of 20 pings" % quick["pings_back"])
    unblocked = probe.phase("case2", "unblocked")
    check(unblocked["value"] == "unblocked after 3000 ms", "blocking call: %s" % unblocked)
    check(unblocked["ms"] >= 2900, "the blocking call returned after %d ms" % unblocked["ms"])

    started = probe.arrival(lambda l: l == 'probe {"phase":"block","state":"started"}')
    returning = probe.arrival(lambda l: l == 'probe {"phase":"block","state":"returning"}')
    check(started is not None and returning is not None, "the blocking call did not report")
    print("  the call blocked for %.2f s; the page's other traffic took %d ms"
          % (returning - started, quick["ms"]), flush=True)
    expected = [("the page's report",
                 lambda l: l.startswith('probe {"phase":"case2","state":"quick"'))]
    for n in range(20):
        expected.append(("ping %d at the backend listener" % n,
                         lambda l, n=n: l == 'probe {"phase":"ping","n":%d}' % n))
        expected.append(("page log line %d" % n, lambda l, n=n: l.endswith(
            ' level=error msg="load: page log line %d"' % n)))
    latest = started
    for what, predicate in expected:
        at = probe.arrival(predicate)
        check(at is not None, "%s never arrived" % what)
        latest = max(latest, at)
        # Well before: a second of margin on a 3 s wait.
        check(at < returning - 1.0, "%s arrived %.2f s after the blocking call started and "
              "%.2f s before it returned" % (what, at - started, returning - at))
    print("  all of it arrived within %.2f s of the block's start, %.2f s before its end"
          % (latest - started, returning - latest), flush=True)


# What each posted message is answered with in the log, in posting order: (what, error, message).
# A raw lone surrogate ends the text the window hands over (the engine converts a lone surrogate
# no further), so the dispatcher sees a cut-off text; a raw NUL arrives as it was posted.
REJECTIONS = [
    ("not json", "invalid character 'h' in literal true (expecting 'r')", "this is not JSON"),
    ("empty", "unexpected end of JSON input", ""),
    ("cut off", "unexpected end of JSON input",
     '{"type":"call","callbackID":"cut-1","payload":{"bindingName":"main.Probe.Echo"'),
    ("trailing text", "invalid character 'a' after top-level value",
     '{"type":"log","payload":{"level":"error","message":"x"}} and more'),
    ("array", "json: cannot unmarshal array into value of type ipcMessage", "[1,2,3]"),
    ("unknown type", "unknown message type: nope", '{"type":"nope","payload":{}}'),
    ("capital type", "unknown message type: Call",
     '{"type":"Call","callbackID":"cap-1","payload":{"bindingName":"main.Probe.Echo","data":"[]"}}'),
    ("missing type", "unknown message type: ", '{"payload":{"level":"error","message":"x"}}'),
    ("numeric type", "json: cannot unmarshal number into field ipcMessage.type of type string",
     '{"type":7,"payload":{}}'),
    ("numeric callback id",
     "json: cannot unmarshal number into field ipcMessage.callbackID of type string",
     '{"type":"call","callbackID":7,"payload":{"bindingName":"main.Probe.Echo","data":"[]"}}'),
    ("no binding name", "bindingName not given in call",
     '{"type":"call","callbackID":"nb-1","payload":{"data":"[]"}}'),
    ("null binding name", "bindingName not given in call",
     '{"type":"call","callbackID":"nb-2","payload":{"bindingName":null}}'),
    ("numeric binding name",
     "json: cannot unmarshal number into payload member bindingName of type string",
     '{"type":"call","callbackID":"nb-3","payload":{"bindingName":5}}'),
    ("payload not an object", "json: cannot unmarshal string into payload of type object",
     '{"type":"log","payload":"text"}'),
    ("no payload", "payload not given in log message", '{"type":"log"}'),
    ("event data not JSON", "invalid character 'o' in literal null (expecting 'u')",
     '{"type":"event","payload":{"name":"load:bad","data":"not json"}}'),
    ("event data an object", "json: cannot unmarshal object into value of type []interface {}",
     '{"type":"event","payload":{"name":"load:bad","data":"{}"}}'),
    ("log level not text",
     "json: cannot unmarshal number into payload member level of type string",
     '{"type":"log","payload":{"level":3,"message":"x"}}'),
    ("raw NUL in a string", "invalid character '\\x00' in string literal",
     '{"type":"log","payload":{"level":"error","message":"nul\x00inside"}}'),
    ("raw lone surrogate in a string", "unexpected end of JSON input",
     '{"type":"log","payload":{"level":"error","message":"lone '),
    # Values that are not texts arrive as the engine's text form of the value.
    ("number", "json: cannot unmarshal number into value of type ipcMessage", "42"),
    ("boolean", "json: cannot unmarshal bool into value of type ipcMessage", "true"),
    ("null", "unknown message type: ", "null"),
    ("object", "invalid character 'o' looking for beginning of value", "[object Object]"),
    ("array", "invalid character ',' after top-level value", "1,2"),
    ("ArrayBuffer", "invalid character 'o' looking for beginning of value", "[object Object]"),
    ("Uint8Array", "invalid character 'o' looking for beginning of value", "[object Object]"),
    ("undefined", "invalid character 'u' looking for beginning of value", "undefined"),
    # (A function is dropped by the engine: no line.)
    ("huge malformed", "unexpected end of JSON input",
     '{"type":"call","callbackID":"huge-1","payload":{"bindingName":"main.Probe.Echo","data":"[\\"'
     + "y" * (8 * MiB)),
]

FIELD = re.compile(r'(\w+)=("(?:[^"\\]|\\.)*"|\S*)')


def unquote(quoted):
    """A quoted log value as text: JSON's escapes, and \\xNN for a control byte."""
    return json.loads(re.sub(r'\\(\\|x([0-9a-fA-F]{2}))',
                             lambda m: m.group(0) if m.group(1) == "\\" else "\\u00" + m.group(2),
                             quoted))


def fields_of(line):
    """The key=value fields of a log line, quoted values unquoted."""
    fields = {}
    for key, value in FIELD.findall(line):
        if value.startswith('"'):
            value = unquote(value)
        fields[key] = value
    return fields


def check_malformed(probe):
    print("case 3: malformed, oversized and non-text messages", flush=True)
    posted = probe.phase("case3", "posted", timeout=150)
    check(posted["thrown"] == {}, "posting threw in the page: %s" % posted["thrown"])
    check(posted["after"] == {"resolved": "after the malformed ones"},
          "the call after the malformed messages: %s" % posted["after"])

    rejected = [fields_of(l) for l in list(probe.lines)
                if 'msg="[IPC] Could not understand incoming message! "' in l]
    check(len(rejected) == len(REJECTIONS), "%d rejection lines for %d rejected messages"
          % (len(rejected), len(REJECTIONS)))
    for (what, error, message), got in zip(REJECTIONS, rejected):
        check(got.get("level") == "error" and got.get("error") == error and
              got.get("message") == message,
              "%s: logged error=%r message=%.200r" % (what, got.get("error"), got.get("message")))

    # An escaped lone surrogate reads as U+FFFD: the page's log line is written, not refused.
    check(any('msg="lone \ufffd escaped"' in l for l in list(probe.lines)),
          "the log message with an escaped lone surrogate was not written")

    done = probe.phase("case3", "done", timeout=270)
    echoed = done["echoed"]
    for what in ("NUL", "code points 0-255", "surrogate pair"):
        check(echoed[what] == {"echoed": True}, "%s: %s" % (what, echoed[what]))
    # A text with a lone surrogate has no UTF-8 form: it is read with U+FFFD in its place.
    for what, replaced in [("lone high surrogate", "lone \ufffd high"),
                           ("lone low surrogate", "lone \ufffd low")]:
        answered = {"echoed": False, "code_points": [ord(c) for c in replaced]}
        check(echoed[what] == answered, "%s: %s" % (what, echoed[what]))
    check(done["huge"] == {"length": done["huge_length"], "equal": True} and
          done["huge_length"] >= 8 * MiB, "the 8 MiB text: %s" % done["huge"])
    print("  %d characters echoed in %d ms" % (done["huge_length"], done["huge_ms"]), flush=True)
    check(done["last"] == {"resolved": "still answering"}, "the last call: %s" % done["last"])
    check(done["refused"] == 0, "the page refused %d answers" % done["refused"])
    # Refused calls whose identifier could be read are answered with the reason.
    want = {"nb-1": "bindingName not given in call", "nb-2": "bindingName not given in call",
            "nb-3": "json: cannot unmarshal number into payload member bindingName of type string"}
    check(done["hand_made"] == want, "answers to the refused calls: %s" % done["hand_made"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    args = parser.parse_args()
    calls = int(os.environ.get("QUORIN_LOAD_CALLS", "100000"))

    probe = Probe(args.app, dict(os.environ))
    try:
        check_pipelined(probe, calls)
        check_blocking(probe)
        if not os.environ.get("QUORIN_LOAD_SKIP_MESSAGES"):
            check_malformed(probe)
        probe.phase("done")
        check(probe.proc.poll() is None, "the probe has ended")
    except BaseException:
        if probe.proc.poll() is None:
            probe.proc.kill()
        raise
    status = probe.stop()
    check(status == 0, "the probe ended with status %d" % status)
    print("PASS", flush=True)


if __name__ == "__main__":
    main()
