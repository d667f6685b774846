#!/usr/bin/env python3
"""Texts through the whole path in a real window: the payload probe's page echoes texts of every
size class and a string cut inside a surrogate pair, feeds Callback texts that are not plain
lower-case hex, and reports; this checks the report against the expected outcomes. Run under a
display (the test wraps it in Xvfb)."""

import argparse
import json
import subprocess
import sys

TIMEOUT = 240  # a sanitizer build on a loaded machine takes minutes over the 4 MiB texts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    args = parser.parse_args()
    try:
        done = subprocess.run([args.app], capture_output=True, text=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        print("FAIL: no report within %d s" % TIMEOUT)
        return 1
    lines = [l for l in done.stdout.splitlines() if l.startswith("result ")]
    if not lines:
        print(done.stdout + done.stderr)
        print("FAIL: no result line (exit status %d)" % done.returncode)
        return 1
    report = json.loads(lines[0][len("result "):])
    print(json.dumps(report, indent=1, ensure_ascii=True))

    failures = []

    def check(what, got, want):
        if got != want:
            failures.append("%s: got %r, want %r" % (what, got, want))

    check("error", report.get("error"), None)
    check("sizes", report.get("sizes"), [
        {"size": 0, "intact": True},
        {"size": 1, "intact": True},
        {"size": 65536, "intact": True},
        {"size": 4194304, "intact": True},
    ])
    check("cut argument", report.get("cutArgument"), "ab\ufffd")
    check("cut event data", report.get("cutEvent"), "ab\ufffd")
    decoding = report.get("decoding", {})
    check("lower-case hex", decoding.get("lowerHex"), "Error: Callback 'probe-1' not registed!!!")
    check("white space", decoding.get("spaced"), "Error: Callback 'probe-1' not registed!!!")
    for name, tail in [("upperCase", ". Message: 5B15D"), ("oddDigit", ". Message: [1]7"),
                       ("notJSON", ". Message: not json")]:
        got = decoding.get(name, "")
        if not (got.startswith("Error: Invalid JSON passed to callback: ") and got.endswith(tail)):
            failures.append("%s: got %r" % (name, got))
    check("ill-formed UTF-8", decoding.get("badUTF8"), "URIError: URI error")
    check("exit status", done.returncode, 0)

    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
