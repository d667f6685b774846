#!/usr/bin/env python3
"""The notes example end to end in a real window: mouse clicks and typing (xdotool), the window's
title and size limits (xdotool, xprop), a file dialog cancelled with Escape, and an address opened
through a fake xdg-open. The probe build reports what the page shows. Run under a display."""

import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'tests', 'lib'))
from desktop import TIMEOUT, Program, fail, window_titled, xdotool  # noqa: E402

def click(window, at):
    """Clicks at a place the page reported: controls move as the list grows, so use a fresh state."""
    xdotool("mousemove", "--window", window, int(at["x"]), int(at["y"]), "click", "1")


def shows(notes=None, status=None):
    def check(state):
        return ((notes is None or state["notes"] == notes)
                and (status is None or state["status"] == status))
    return check


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    parser.add_argument("--prod")
    parser.add_argument("--shots", required=True)
    args = parser.parse_args()
    os.makedirs(args.shots, exist_ok=True)

    with tempfile.TemporaryDirectory(prefix="notes-e2e-") as tmp:
        # Browser.OpenURL runs xdg-open from the search path: this one only writes down its address.
        opened = os.path.join(tmp, "opened.txt")
        fake = os.path.join(tmp, "xdg-open")
        with open(fake, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\n' % opened)
        os.chmod(fake, 0o755)
        env = dict(os.environ, PATH=tmp + os.pathsep + os.environ["PATH"])

        app = Program(args.probe, env)
        app.wait_for("the empty page", shows([], "No notes yet"))
        window = window_titled("Notes (0)")  # QuorinInit's SetTitle
        hints = subprocess.run(["xprop", "-id", window, "WM_NORMAL_HINTS"], capture_output=True,
                               text=True, timeout=TIMEOUT).stdout
        if "program specified minimum size: 480 by 360" not in hints:
            fail("QuorinInit's SetMinSize is not on the window: %s" % hints)

        # A method call whose result the page awaits, and the backend's event "notes:added".
        for text, notes, status, title in [
                ("pears", ["pears"], "Added “pears”: 1 note", "Notes (1)"),
                ("apples", ["pears", "apples"], "Added “apples”: 2 notes", "Notes (2)")]:
            # Without a window manager nothing gives the window the keyboard on a click, and on a
            # loaded machine GTK 4 now and then drops the first keys: the focus is taken as a
            # window manager would, and the text typed again over what arrived.
            for attempt in range(3):
                xdotool("windowfocus", "--sync", window)
                click(window, app.last_state["input"])
                xdotool("key", "ctrl+a")
                xdotool("type", "--delay", "20", text)
                if app.reaches(lambda s: s["value"] == text, timeout=5):
                    break
                print("  typing %r again (the field shows %r)" % (text, app.last_state["value"]),
                      flush=True)
            app.wait_for("%r typed" % text, lambda s: s["value"] == text)
            xdotool("key", "Return")
            app.wait_for("the note %r" % text, shows(notes, status))
            window_titled(title)  # the store's subscriber on the backend side
        subprocess.run(["import", "-window", window, os.path.join(args.shots, "notes.png")],
                       timeout=TIMEOUT)

        # A failing call: the promise is rejected with the backend's error text.
        click(window, app.last_state["buttons"]["add"])
        app.wait_for("the refusal", shows(["pears", "apples"], "a note needs some text"))

        # The page's event "notes:sort" makes the backend sort the store.
        click(window, app.last_state["buttons"]["sort"])
        app.wait_for("the sorted list", shows(["apples", "pears"]))
        click(window, app.last_state["removes"][0])
        app.wait_for("apples removed", shows(["pears"]))
        window_titled("Notes (1)")

        # Browser.OpenURL through the fake opener.
        click(window, app.last_state["buttons"]["help"])
        app.wait_for("the help page", shows(status="Opened the help page"))
        with open(opened) as f:
            if f.read() != "https://example.com/notes/help\n":
                fail("xdg-open was not given the help address")

        # Dialog.SelectFile: the chooser opens; Escape cancels it and the call returns "".
        click(window, app.last_state["buttons"]["attach"])
        dialog = window_titled("Attach a file")
        deadline = time.monotonic() + TIMEOUT
        while xdotool("search", "--onlyvisible", "--name", "^Attach a file$"):
            if time.monotonic() > deadline:
                fail("the file chooser did not close on Escape")
            xdotool("windowfocus", "--sync", dialog)
            xdotool("key", "--window", dialog, "Escape")
            time.sleep(0.5)
        app.wait_for("the cancelled dialog", shows(["pears"], "No file chosen"))

        # The page sets its store: the backend takes the empty list (its title follows) and adds
        # the next note to it.
        click(window, app.last_state["buttons"]["clear"])
        app.wait_for("the cleared list", shows([], "Cleared"))
        window_titled("Notes (0)")
        click(window, app.last_state["input"])
        xdotool("type", "--delay", "20", "plums")
        app.wait_for("'plums' typed", lambda s: s["value"] == "plums")
        xdotool("key", "Return")
        app.wait_for("plums alone", shows(["plums"], "Added “plums”: 1 note"))

        status = app.stop()
        if status != 0:
            fail("exit status %d after SIGTERM; what it wrote besides debug lines:\n%s" % (
                status, "\n".join(l for l in app.lines if "level=debug" not in l)))
        shutdown = [l for l in app.lines if "[Notes] Closing; notes kept: 1" in l]
        if not shutdown:
            fail("QuorinShutdown did not log; the log ends with:\n" + "\n".join(app.lines[-20:]))
        faults = [l for l in app.lines if "level=fatal" in l or "level=panic" in l]
        if faults:
            fail("fatal log lines: %s" % faults)

        if args.prod:
            # The real program: same start (title from QuorinInit), silent at level "error".
            prod = Program(args.prod, env)
            window_titled("Notes (0)")
            status = prod.stop()
            if status != 0:
                fail("prod exit status %d after SIGTERM" % status)
            if prod.lines:
                fail("prod wrote %s" % prod.lines)
    print("PASS", flush=True)


if __name__ == "__main__":
    main()
