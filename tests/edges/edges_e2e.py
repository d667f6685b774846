#!/usr/bin/env python3
"""Calls at the edges in a real window: every promise settles within a second, however the call
ends (a result without JSON form, an empty error text, a refused message, nesting past the
limit), a float result arrives in its own digits, and non-ASCII stylesheet text reads back
exactly. The probe's page runs the cases by itself and reports; this driver checks the reports
and the log. Run under a display (the test wraps it in Xvfb). Every wait is bounded."""

import argparse
import json
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "load_bridge"))
from bridge_process import Process  # noqa: E402

SETTLE_MS = 1000

# name -> (how it settles, what with)
WANT = {
    "nan": ("rejected", "json: unsupported value: NaN"),
    "store-getter": ("rejected", "json: unsupported value: +Inf"),
    "empty-error": ("rejected", "the call failed with an empty error message"),
    "empty-throw": ("rejected", "bound function raised an exception without a message"),
    "no-binding-name": ("rejected", "bindingName not given in call"),
    "data-not-text": ("rejected", "json: cannot unmarshal array into payload member data of type string"),
    "tenth": ("resolved", 0.1),
    "depth-999": ("resolved", 999),
    "depth-10000": ("rejected", "Invalid data passed to method call: exceeded max depth"),
    "after": ("resolved", 0.1),
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    args = parser.parse_args()

    app = Process([args.app])
    problems = []
    done = app.wait_line(lambda l: l == "report done" or l.startswith("report page-error"), 60)
    lines = app.output().splitlines()
    if done != "report done":
        problems.append("the page did not finish: %r" % done)

    seen = {}
    for line in lines:
        if line.startswith("report case "):
            name, outcome, ms, value = line[len("report case "):].split(" ", 3)
            seen[name] = (outcome, int(ms), json.loads(value))
    for name, (outcome, value) in WANT.items():
        if name not in seen:
            problems.append("%s: no report" % name)
            continue
        got_outcome, ms, got_value = seen[name]
        print("  %-16s %s in %d ms: %r" % (name, got_outcome, ms, got_value), flush=True)
        if (got_outcome, got_value) != (outcome, value):
            problems.append("%s: %s %r, want %s %r" % (name, got_outcome, got_value, outcome, value))
        if ms >= SETTLE_MS:
            problems.append("%s: settled after %d ms" % (name, ms))

    content = "report content \"\u00e9 \u2192 \u65e5\u672c \U0001F600\""
    if content not in lines:
        problems.append("stylesheet text: %r" % [l for l in lines if l.startswith("report content")])

    # Each failed encoding is one whole line of the log; nothing is glued to another line.
    for text in ("json: unsupported value: NaN", "json: unsupported value: +Inf"):
        failed = [l for l in lines if 'msg="[IPC] Could not send the result of a call"' in l
                  and ('error="%s"' % text) in l]
        if len(failed) != 1:
            problems.append("want one log line for %s, got %r" % (text, failed))
    glued = [l for l in lines
             if "json: unsupported" in l and not l.startswith(("report ", "time="))]
    if glued:
        problems.append("encoder text outside a log line: %r" % glued)
    refused = [l for l in lines if 'Could not understand incoming message! ' in l]
    if len(refused) != 2:
        problems.append("want two refused messages in the log, got %d" % len(refused))

    # Then the page closes the window: the run ends normally.
    status = app.wait(30)
    if status != 0:
        problems.append("exit status %r" % status)
    for p in problems:
        print("FAIL: " + p, flush=True)
    if problems:
        print(app.output()[-4000:])
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
