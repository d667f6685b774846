#!/usr/bin/env python3
"""The application writes its typed declarations when run with --quorin-typescript=<path> as its
only argument: without a display, in every build mode, with exit status 1 when it cannot."""

import os
import subprocess
import sys
import tempfile

build = os.environ["MARBLEWAY_BUILD"]
env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
failures = []


def run(exe, path):
    return subprocess.run([os.path.join(build, exe), "--quorin-typescript=" + path], env=env,
                          capture_output=True, text=True, timeout=60)


with tempfile.TemporaryDirectory() as tmp:
    for exe in ("marbleway", "marbleway-debug", "marbleway-bridge"):
        path = os.path.join(tmp, exe, "types", "backend.d.ts")
        result = run(exe, path)
        text = open(path).read() if os.path.exists(path) else ""
        if result.returncode != 0 or \
                "      basic: (() => Promise<string>) & quorin.BoundFunction;\n" not in text:
            failures.append("%s: status %d, file:\n%s\noutput:\n%s%s" % (
                exe, result.returncode, text, result.stdout, result.stderr))
        # Nothing but the file: no banner, no log line, no window.
        if result.stdout:
            failures.append("%s printed: %r" % (exe, result.stdout))

    blocker = os.path.join(tmp, "file")
    open(blocker, "w").close()
    result = run("marbleway", os.path.join(blocker, "backend.d.ts"))
    wanted = "Cannot write TypeScript declarations to %s/backend.d.ts: open %s/backend.d.ts: " \
             "Not a directory\n" % (blocker, blocker)
    if result.returncode != 1 or result.stderr != wanted:
        failures.append("unwritable path: status %d, stderr %r" % (result.returncode, result.stderr))

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
