#!/usr/bin/env python3
"""Marbleway end to end, as a person would use it: real window, real mouse clicks (xdotool),
screenshots (ImageMagick). The probe build reports what the page shows; the prod build is then
checked against the same pictures. Run under a display (the test wraps it in Xvfb)."""

import argparse
import os
import queue
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), 'lib'))
from desktop import TIMEOUT, Program, fail, window_titled, xdotool  # noqa: E402

def click(window, x, y):
    subprocess.run(["xdotool", "mousemove", "--window", window, str(int(x)), str(int(y)),
                    "click", "1"], check=True, timeout=TIMEOUT)


def screenshot(window, path):
    subprocess.run(["import", "-window", window, path], check=True, timeout=TIMEOUT)


def distance(a, b, crop):
    """How many pixels of the two screenshots differ noticeably inside crop (WxH+X+Y)."""
    result = subprocess.run(["compare", "-metric", "AE", "-fuzz", "8%", "-extract", crop, a, b,
                             "null:"], capture_output=True, text=True, timeout=TIMEOUT)
    return float(result.stderr.strip().split(" ")[0])


def looks_like(shot, wanted, other, crop):
    """True when `shot` is much nearer to the `wanted` picture than to the `other` one. Rendering
    may differ by a few anti-aliased pixels between runs; the two headings differ by thousands."""
    return distance(shot, wanted, crop) * 4 < distance(shot, other, crop)


def heading_is(text):
    return lambda s: s["heading"] == text


def exercise_probe(args):
    print("probe build: start", flush=True)
    app = Program(args.probe, echo=True)
    start = app.wait_for("the home view", lambda s: s["heading"] == "Click the Icon"
                         and s["active"] == "Home" and s["logo"] and s["logo"]["h"] == 400)
    if start["activeColour"] != "rgb(66, 185, 131)":
        fail("the Home link is coloured %s" % start["activeColour"])
    about_link = [l for l in start["links"] if l["text"] == "About"][0]
    if about_link["colour"] != "rgb(44, 62, 80)":
        fail("the About link is coloured %s" % about_link["colour"])
    window = window_titled("Marbleway")
    time.sleep(1)  # the heading is in the DOM; give the compositor a frame before the picture
    screenshot(window, os.path.join(args.shots, "marbleway-before.png"))

    logo = start["logo"]
    click(window, logo["x"], logo["y"])
    if args.expect_failure:
        # The call fails: the heading must keep its text. Nothing to wait for but time.
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            try:
                state = app.states.get(timeout=0.2)
                if state["heading"] != "Click the Icon":
                    fail("the heading changed to %r after a failed call" % state["heading"])
            except queue.Empty:
                pass
    else:
        app.wait_for("Hello World!", heading_is("Hello World!"))
        time.sleep(1)
        screenshot(window, os.path.join(args.shots, "marbleway-after.png"))

        click(window, about_link["at"]["x"], about_link["at"]["y"])
        about = app.wait_for("the about view", heading_is("This is an about page"))
        if about["active"] != "About":
            fail("the About link is not the exact-active one")
        home_link = [l for l in about["links"] if l["text"] == "Home"][0]
        click(window, home_link["at"]["x"], home_link["at"]["y"])
        app.wait_for("the home view again", heading_is("Click the Icon"))

    status = app.stop()
    if status != 0:
        fail("exit status %d after SIGTERM" % status)
    logged = [l for l in app.lines if "level=" in l]
    if logged:
        fail("log lines at level error: %s" % logged)
    return start


def exercise_prod(args, layout):
    """The real executable: no probe, so compare what it shows with the probe's pictures."""
    print("prod build: start", flush=True)
    app = Program(args.prod, echo=True)
    window = window_titled("Marbleway")
    before = os.path.join(args.shots, "prod-before.png")
    after = os.path.join(args.shots, "prod-after.png")
    logo = layout["logo"]
    # The heading sits below the logo; compare a band across the page there.
    crop = "1024x80+0+%d" % int(logo["y"] + logo["h"] / 2 + 5)
    ref_before = os.path.join(args.shots, "marbleway-before.png")
    ref_after = os.path.join(args.shots, "marbleway-after.png")
    deadline = time.monotonic() + TIMEOUT
    while True:
        screenshot(window, before)
        if looks_like(before, ref_before, ref_after, crop):
            break
        if time.monotonic() > deadline:
            fail("the prod window never showed the home view")
        time.sleep(0.5)
    click(window, logo["x"], logo["y"])
    deadline = time.monotonic() + TIMEOUT
    while True:
        time.sleep(0.5)
        screenshot(window, after)
        if looks_like(after, ref_after, ref_before, crop):
            break
        if time.monotonic() > deadline:
            fail("the prod window never showed Hello World!")
    status = app.stop()
    if status != 0:
        fail("prod exit status %d after SIGTERM" % status)
    if app.lines:
        fail("prod wrote %s" % app.lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    parser.add_argument("--prod")
    parser.add_argument("--shots", required=True)
    parser.add_argument("--expect-failure", action="store_true")
    args = parser.parse_args()
    os.makedirs(args.shots, exist_ok=True)
    layout = exercise_probe(args)
    if args.prod:
        exercise_prod(args, layout)
    print("PASS", flush=True)


if __name__ == "__main__":
    main()
