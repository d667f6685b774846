#!/usr/bin/env python3
"""The dev loop's window mode: the Vite dev server's page in the application's debug window, whose
page calls the backend as soon as its module runs; after a rebuild of the executable the window
starts again, once, and its page calls again."""

import argparse
import os
import queue
import shutil
import signal
import subprocess
import sys
import tempfile
import threading

TIMEOUT = 40


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--node", required=True)
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--debug", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--vite-from", required=True)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        exe = os.path.join(tmp, "app-debug")
        shutil.copy2(args.debug, exe)
        # Vite keeps its cache in the page's folder: a copy, so that the sources stay as they are.
        root = os.path.join(tmp, "page")
        shutil.copytree(args.root, root)
        dev = subprocess.Popen(
            [args.node, args.launcher, "--window", exe, "--root", root,
             "--vite-from", args.vite_from, "--port", "0"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1,
            env=dict(os.environ, NO_COLOR="1"), start_new_session=True)
        lines = queue.Queue()
        seen = []
        threading.Thread(target=lambda: [lines.put(l.rstrip("\n")) for l in dev.stdout],
                         daemon=True).start()

        def rebuild():
            # A new file in place of the old one, as a linker leaves it.
            shutil.copy2(args.debug, exe + ".new")
            os.replace(exe + ".new", exe)
            return True

        def expect(text):
            while True:
                try:
                    line = lines.get(timeout=TIMEOUT)
                except queue.Empty:
                    print("FAIL: no line with %r within %d s; last lines:\n  %s" % (
                        text, TIMEOUT, "\n  ".join(seen[-40:])), flush=True)
                    return False
                seen.append(line)
                if text in line:
                    return True

        ok = False
        try:
            ok = (expect("report window mode page function done") and
                  expect("the window stopped") and
                  rebuild() and
                  expect("window restarted (pid ") and
                  expect("report window mode page function done"))
        finally:
            os.killpg(dev.pid, signal.SIGINT)
            try:
                dev.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(dev.pid, signal.SIGKILL)
        while not lines.empty():
            seen.append(lines.get())
        output = "\n".join(seen)
        for bad in ("pid undefined", "could not start", "Refused"):
            if bad in output:
                print("FAIL: the output says %r" % bad)
                ok = False
        if output.count("window restarted (pid ") != 1:
            print("FAIL: %d restarts for one rebuild" % output.count("window restarted (pid "))
            ok = False
        print("ok" if ok else "output:\n  " + "\n  ".join(seen[-60:]), flush=True)
        sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
