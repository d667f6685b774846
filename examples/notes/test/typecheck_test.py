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
    # Events and the store, as main.cpp declares them; other names stay untyped.
    ("declared event and store",
     'window.quorin.Events.On("notes:added", (text, count) => { const n: number = count; });'
     ' window.quorin.Events.Emit("notes:added", "milk", 1); window.quorin.Events.Emit("notes:sort");'
     ' const s: quorin.Store<string[]> = window.quorin.Store.New("notes");', None),
    ("undeclared names take any data",
     'window.quorin.Events.On("other", (a: number, b: string) => {});'
     ' window.quorin.Events.Emit("other", 1, {}); window.quorin.Store.New("other").set(5);', None),
    ("listener of a wrong payload",
     'window.quorin.Events.On("notes:added", (text: number) => {});',
     "Type 'string' is not assignable to type 'number'."),
    ("wrong payload emitted", 'window.quorin.Events.Emit("notes:added", 1, 2);',
     "Argument of type 'number' is not assignable to parameter of type 'string'."),
    ("data for an event that has none", 'window.quorin.Events.Emit("notes:sort", 3);',
     "error TS2345: Argument of type '\"notes:sort\"' is not assignable to parameter of type 'never'."),
    ("wrong store value", 'window.quorin.Store.New("notes").set([1]);',
     "error TS2322: Type 'number' is not assignable to type 'string'."),
    ("wrong store initial value", 'window.quorin.Store.New("notes", 5);',
     "Argument of type 'number' is not assignable to parameter of type 'string[]'."),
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
    # tsc names the file as given or relative to the working directory: "…/case4.ts(2,27): error";
    # the indented lines after it (why no overload matched) belong to the same error.
    errors = {number: [] for number in range(len(CASES))}
    current = None
    for line in output.splitlines():
        match = re.match(r"(.*/)?case(\d+)\.ts\(", line)
        if match:
            current = int(match.group(2))
        elif not line.startswith(" "):
            current = None
        if current is not None:
            errors[current].append(line)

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
