#!/usr/bin/env python3
"""The notes page's type check against the declarations the notes program wrote of its own
bindings: calls that match the C++ signatures compile, wrong ones are caught by tsc."""

import argparse
import os
import re
import subprocess
import sys
import tempfile

# (name, page text, the tsc error expected or None)
CASES = [
    ("matching call", 'const n: Promise<number> = window.backend.Notes.Add("milk");', None),
    ("result used as declared", 'window.backend.Notes.Remove(0).then((v: void) => v);', None),
    ("timeout members", "window.backend.Notes.Add.setTimeout(500);", None),
    ("runtime api",
     'window.quorin.Events.Emit("notes:sort"); new window.quorin.Store.New<string[]>("notes");',
     None),
    ("number for a text parameter", "window.backend.Notes.Add(42);",
     "error TS2345: Argument of type 'number' is not assignable to parameter of type 'string'."),
    ("text for a number parameter", 'window.backend.Notes.Remove("first");',
     "error TS2345: Argument of type 'string' is not assignable to parameter of type 'number'."),
    ("missing argument", "window.backend.Notes.Add();",
     "error TS2554: Expected 1 arguments, but got 0."),
    ("result of the wrong type", 'const s: Promise<string> = window.backend.Notes.Add("milk");',
     "error TS2322: Type 'Promise<number>' is not assignable to type 'Promise<string>'."),
    ("init method is not callable", "window.backend.Notes.QuorinInit();",
     "error TS2339: Property 'QuorinInit' does not exist"),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--node", required=True)
    parser.add_argument("--tsc", required=True)
    parser.add_argument("--runtime-types", required=True)
    parser.add_argument("--declarations", required=True)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        # One program of one file per case; each in a block of its own, since page scripts
        # share one global scope.
        pages = []
        for number, (_, text, _) in enumerate(CASES):
            page = os.path.join(tmp, "case%d.ts" % number)
            with open(page, "w") as f:
                f.write("{\n%s\n}\n" % text)
            pages.append(page)
        result = subprocess.run(
            [args.node, args.tsc, "--noEmit", "--strict", "--target", "ES2020", "--lib",
             "ES2020,DOM", *pages, args.runtime_types, args.declarations],
            capture_output=True, text=True, timeout=240)
    output = result.stdout + result.stderr
    # tsc names the file as given or relative to the working directory: "…/case4.ts(2,27): error".
    errors = {number: [line for line in output.splitlines()
                       if re.match(r"(.*/)?case%d\.ts\(" % number, line)]
              for number in range(len(CASES))}

    failures = 0
    for number, (name, _, expected) in enumerate(CASES):
        said = errors[number]
        if expected is None:
            ok = not said
        else:
            ok = any(expected in line for line in said)
        print("%s: %s" % ("ok" if ok else "FAIL", name))
        if not ok:
            failures += 1
            print("  expected %s, tsc said:\n  %s" % (expected or "no error", "\n  ".join(said)))
    if result.returncode == 0:
        failures += 1
        print("FAIL: tsc passed a program with type errors")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
