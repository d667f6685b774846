#!/usr/bin/env python3
"""Runs one of the guide's sample applications in a window (on the display this runs under).

    run_sample.py --exe E --expect F    E's page reports and closes the window by itself: E must
                                        end with status 0 within a minute, having printed the
                                        lines of F (its other lines, log lines, are ignored)
    run_sample.py --exe E --window T    E's window, titled T, must come up and show some text;
                                        SIGTERM must then end E with status 0
"""

import argparse
import signal
import subprocess
import sys
import time



def fail(message, output=""):
    print("FAIL: " + message + ("\noutput:\n" + output if output else ""), flush=True)
    sys.exit(1)


def expect_reports(exe, expected_file):
    with open(expected_file) as f:
        expected = f.read().splitlines()
    try:
        result = subprocess.run([exe], capture_output=True, text=True, timeout=60)
    except subprocess.TimeoutExpired as e:
        fail("%s did not end within 60 s" % exe, e.stdout or "")
    output = result.stdout + result.stderr
    if result.returncode != 0:
        fail("%s ended with status %d" % (exe, result.returncode), output)
    # Reports are the lines that are not log lines ("time=... level=..." or a coloured line).
    reports = [l for l in result.stdout.splitlines() if not l.startswith(("time=", "\x1b"))]
    if reports != expected:
        fail("the reports differ from %s:\nexpected %r\ngot      %r" % (expected_file, expected, reports),
             output)


def colours(window):
    shot = subprocess.run(["import", "-window", window, "png:-"], capture_output=True)
    if shot.returncode != 0:
        return 0
    counted = subprocess.run(["convert", "png:-", "-format", "%k", "info:"], input=shot.stdout,
                             capture_output=True)
    text = counted.stdout.decode().strip()
    return int(text) if counted.returncode == 0 and text.isdigit() else 0


def expect_window(exe, title):
    proc = subprocess.Popen([exe], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        deadline = time.monotonic() + 30
        while True:
            if proc.poll() is not None:
                fail("%s ended with status %d before its window came up" % (exe, proc.returncode),
                     proc.stdout.read())
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid),
                                    "--name", "^%s$" % title], capture_output=True, text=True)
            if found.stdout.split():
                break
            if time.monotonic() > deadline:
                fail("no window %r of %s within 30 s" % (title, exe))
            time.sleep(0.1)
        # The page is blank until the script shows the backend's result: text brings colours.
        window = found.stdout.split()[0]
        while colours(window) < 3:
            if time.monotonic() > deadline:
                fail("the window of %s still shows no text after 30 s" % exe)
            time.sleep(0.1)
        proc.send_signal(signal.SIGTERM)
        status = proc.wait(timeout=30)
        if status != 0:
            fail("%s ended with status %d after SIGTERM" % (exe, status), proc.stdout.read())
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--expect")
    parser.add_argument("--window")
    args = parser.parse_args()
    if args.expect:
        expect_reports(args.exe, args.expect)
    if args.window:
        expect_window(args.exe, args.window)
    print("PASS", flush=True)


if __name__ == "__main__":
    main()
