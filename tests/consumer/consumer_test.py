#!/usr/bin/env python3
"""quorin used the way another project uses it: install the build tree into a fresh prefix, copy
the tiny application in app/ to a directory of its own, configure and build it against the
installed package only, and run it in a window (under a virtual display when there is none). The
page calls a bound function and a method; the application prints what it got and closes itself."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

EXPECTED = 'consumer: add(2, 3) = 5; Greeter.Greet("quorin") = "Hello, quorin!"'


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def run(what, command, timeout, **kwargs):
    print("$ " + " ".join(command), flush=True)
    try:
        result = subprocess.run(command, capture_output=True, text=True, timeout=timeout, **kwargs)
    except subprocess.TimeoutExpired as e:
        fail("%s did not finish within %d s; output:\n%s" % (what, timeout, e.stdout or ""))
    if result.returncode != 0:
        fail("%s failed with status %d:\n%s%s" % (what, result.returncode, result.stdout, result.stderr))
    return result


def mentions(root, needles):
    """The text files under root that contain one of needles."""
    found = []
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            if name.endswith(".a"):
                continue  # debugging information names the sources; the linker never reads it
            with open(path, "rb") as f:
                text = f.read().decode("utf-8", "replace")
            found += ["%s mentions %s" % (path, n) for n in needles if n in text]
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--app", required=True)
    parser.add_argument("--with-display", required=True)
    parser.add_argument("--generator", required=True)
    parser.add_argument("--cxx", required=True)
    parser.add_argument("--cmake", default="cmake")
    args = parser.parse_args()
    build_dir = os.path.realpath(args.build_dir)
    source_dir = os.path.realpath(args.source_dir)
    with_display = os.path.realpath(args.with_display)

    with tempfile.TemporaryDirectory(prefix="quorin-consumer-") as tmp:
        prefix = os.path.join(tmp, "prefix")
        run("install", [args.cmake, "--install", build_dir, "--prefix", prefix], 120)
        for part in ["include/quorin/quorin.h", "lib/cmake/quorin/quorinConfig.cmake",
                     "lib/cmake/quorin/quorinTargets.cmake", "lib/cmake/quorin/QuorinHelpers.cmake",
                     "lib/libquorin_app.a", "share/quorin/runtime.js", "share/quorin/bridge_client.js",
                     "share/quorin/quorin.d.ts"]:
            if not os.path.isfile(os.path.join(prefix, part)):
                fail("the install has no " + part)
        leaks = mentions(prefix, [source_dir, build_dir])
        if leaks:
            fail("the installed package refers back to the build:\n" + "\n".join(leaks))

        app = os.path.join(tmp, "app")
        shutil.copytree(args.app, app)
        app_build = os.path.join(tmp, "app-build")
        run("configure", [args.cmake, "-S", app, "-B", app_build, "-G", args.generator,
                          "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_CXX_COMPILER=" + args.cxx,
                          "-DCMAKE_PREFIX_PATH=" + prefix,
                          "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF"], 120, cwd=tmp)
        with open(os.path.join(app_build, "CMakeCache.txt")) as f:
            cache = f.read()
        if "quorin_DIR:PATH=%s/lib/cmake/quorin" % prefix not in cache:
            fail("find_package did not take quorin from the prefix")
        leaks = mentions(app_build, [source_dir, build_dir])
        if leaks:
            fail("the application's build refers to quorin's tree:\n" + "\n".join(leaks))
        run("build", [args.cmake, "--build", app_build, "-j", "4"], 600, cwd=tmp)

        with open(os.path.join(app_build, "backend.d.ts")) as f:
            declarations = f.read()
        for line in ["      add: ((arg0: number, arg1: number) => Promise<number>) & quorin.BoundFunction;\n",
                     "        Greet: ((arg0: string) => Promise<string>) & quorin.BoundFunction;\n"]:
            if line not in declarations:
                fail("quorin_typescript wrote no line %r:\n%s" % (line, declarations))

        exe = os.path.join(app_build, "consumer")
        result = run("the application", [with_display, exe], 60, cwd=tmp)
        print(result.stdout, flush=True)
        lines = [l for l in result.stdout.splitlines() if l.startswith("consumer: ")]
        if lines != [EXPECTED]:
            fail("expected the one report %r, got %r" % (EXPECTED, lines))
    print("PASS", flush=True)


if __name__ == "__main__":
    main()
