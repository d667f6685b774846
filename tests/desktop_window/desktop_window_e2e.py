"""The window's desktop services in a real window, on the private session bus that
with-display.sh starts: the menu bar (seen on a screenshot, activated by its accelerators with
xdotool, replaced and removed by the page), a second start handing its arguments to the first,
and a file dragged from another program onto the window."""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "lib"))
from desktop import TIMEOUT, fail, window_titled, xdotool  # noqa: E402

PAGE = (0x20, 0x40, 0xA0)  # the probe's page background


class Probe:
    """The probe; its "report ..." lines are collected, in any order, to be waited for."""

    def __init__(self, exe):
        self.proc = subprocess.Popen([exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True, bufsize=1)
        self.reports = []
        self.lines = []
        self.cv = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            line = line.rstrip("\n")
            with self.cv:
                if line.startswith("report "):
                    self.reports.append(line[len("report "):])
                else:
                    self.lines.append(line)
                self.cv.notify_all()

    def has(self, report, timeout):
        with self.cv:
            return self.cv.wait_for(lambda: report in self.reports, timeout=timeout)

    def count(self, report):
        with self.cv:
            return self.reports.count(report)

    def has_count(self, report, n, timeout):
        with self.cv:
            return self.cv.wait_for(lambda: self.reports.count(report) >= n, timeout=timeout)

    def wait(self, report, timeout=TIMEOUT):
        if not self.has(report, timeout):
            fail("no report %r; reports: %s; other output:\n%s" % (
                report, self.reports[-20:], "\n".join(self.lines[-40:])))

    def send(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()


def geometry(window):
    values = dict(line.split("=") for line in subprocess.run(
        ["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True,
        timeout=TIMEOUT).stdout.split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def pixels(shot, points):
    """The colours at the points of a screenshot of the whole screen."""
    subprocess.run(["import", "-window", "root", shot], check=True, timeout=TIMEOUT)
    found = []
    for x, y in points:
        text = subprocess.run(["convert", shot, "-crop", "1x1+%d+%d" % (x, y), "+repage",
                               "-depth", "8", "txt:-"],
                              capture_output=True, text=True, check=True, timeout=TIMEOUT).stdout
        colour = re.search(r"#([0-9A-Fa-f]{6})", text.splitlines()[-1]).group(1)
        found.append(tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4)))
    return found


def near(a, b):
    return all(abs(x - y) <= 8 for x, y in zip(a, b))


def bar_and_page(shot, window):
    """The colours near the top of the window (where the menu bar is) and in its middle."""
    x, y, width, height = geometry(window)
    return pixels(shot, [(x + width // 2, y + 8), (x + width // 2, y + height // 2)])


def eventually(what, check, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        result = check()
        if result is True:
            return
        if time.monotonic() > deadline:
            fail("%s: %s" % (what, result))
        time.sleep(0.2)


def press(probe, window, keys, report):
    """The keys, to the window as a window manager would give it the keyboard; pressed again if a
    loaded machine dropped them."""
    for _ in range(3):
        xdotool("windowfocus", "--sync", window)
        xdotool("key", keys)
        if probe.has(report, 5):
            return
    probe.wait(report, 1)


def check_menu(probe, window, shots):
    shot = os.path.join(shots, "menu.png")

    def shown():
        bar, page = bar_and_page(shot, window)
        if not near(page, PAGE):
            return "the page is %s, not its background yet" % (page,)
        return True if not near(bar, PAGE) else "no menu bar above the page (%s)" % (bar,)
    eventually("the menu bar set at start", shown)

    # The backend's menu: a plain item and a check item (set checked), each by its accelerator,
    # to both the backend and the page.
    for keys, data in [("ctrl+s", '["save"]'), ("ctrl+d", '["dark",false]')]:
        press(probe, window, keys, "backend menu " + data)
        probe.wait("page menu " + data)

    # The window refuses an accelerator without a key and one used twice, from a backend task; and
    # a text that is no accelerator, from the page.
    probe.send("menu-bad")
    probe.wait("backend menu-bad accelerator 'Ctrl+😀': the toolkit has no key for it")
    probe.wait("backend menu-bad accelerator 'ctrl+shift+a': another item has the same keys")
    probe.send("page-menu-bad")
    probe.wait("page page-menu-bad error accelerator 'Hyper+X': 'Hyper' is not a modifier "
               "(Ctrl, Shift, Alt, Super)")
    # The refused menus changed nothing: the start menu still answers.
    press(probe, window, "ctrl+q", "backend menu [\"quit\"]")

    # The page replaces the menu, with a submenu inside a submenu.
    probe.send("page-menu")
    probe.wait("page page-menu ok")
    for keys, data in [("F5", '["run"]'), ("ctrl+shift+d", '["deep"]')]:
        press(probe, window, keys, "backend menu " + data)
        probe.wait("page menu " + data)

    # Opened by a click on its title, the menu shows its items over the page (the screenshot
    # shows their accelerators); a click then picks the first.
    x, y, _, _ = geometry(window)
    opened = os.path.join(shots, "menu-open.png")
    runs = probe.count('backend menu ["run"]')
    for _ in range(3):
        xdotool("windowfocus", "--sync", window)
        xdotool("mousemove", "--sync", x + 20, y + 10, "click", "1")
        deadline = time.monotonic() + 5
        while near(pixels(opened, [(x + 40, y + 40)])[0], PAGE) and time.monotonic() < deadline:
            pass
        xdotool("mousemove", "--sync", x + 40, y + 40, "click", "1")
        if probe.has_count('backend menu ["run"]', runs + 1, 5):
            break
        xdotool("key", "Escape")
    if not probe.has_count('backend menu ["run"]', runs + 1, 1):
        fail("the menu opened by a click did not activate its first item")
    probe.wait('page menu ["run"]')

    # And removes it: the page reaches the top of the window.
    probe.send("page-menu-clear")
    probe.wait("page page-menu-clear ok")
    shot = os.path.join(shots, "no-menu.png")

    def gone():
        bar, _ = bar_and_page(shot, window)
        return True if near(bar, PAGE) else "the menu bar is still there (%s)" % (bar,)
    eventually("the menu bar removed", gone)


def check_drop(probe, window, drag_source, folder):
    # Two files, one of them with a blank and a non-ASCII letter in its name, in the drag's order.
    dropped = [os.path.join(folder, "dropped file é.txt"), os.path.join(folder, "second.md")]
    for path in dropped:
        with open(path, "w") as f:
            f.write("dropped\n")
    source = subprocess.Popen([drag_source, "1300", "950"] + dropped, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
    try:
        source_window = window_titled("Drag Source")
        sx, sy, sw, sh = geometry(source_window)
        x, y, width, height = geometry(window)
        paths = json.dumps(dropped, ensure_ascii=False, separators=(",", ":"))
        report = "backend files-dropped " + paths
        for _ in range(3):
            # A real drag: pressed on the source, moved past the drag threshold and over the
            # window, held there while the two programs agree, and let go. The pauses are the
            # hand's, which the drag protocol's replies need.
            xdotool("mousemove", "--sync", sx + sw // 2, sy + sh // 2)
            xdotool("mousedown", "1")
            for step in range(1, 6):
                xdotool("mousemove", sx + sw // 2 - 10 * step, sy + sh // 2 - 10 * step,
                        "sleep", "0.05")
            for step in range(1, 11):
                fx = sx + sw // 2 + (x + width // 2 - sx - sw // 2) * step // 10
                fy = sy + sh // 2 + (y + height // 2 - sy - sh // 2) * step // 10
                xdotool("mousemove", fx, fy, "sleep", "0.05")
            xdotool("mousemove", x + width // 2 + 5, y + height // 2 + 5, "sleep", "0.3")
            xdotool("mouseup", "1")
            if probe.has(report, 5):
                break
            print("  dragging again", flush=True)
        probe.wait(report, 1)
        probe.wait("page files-dropped " + paths)
        # The web view did not open the file in place of the page.
        probe.send("ping")
        probe.wait("page pong data:")
    finally:
        source.terminate()
        source.wait(timeout=TIMEOUT)


def check_in_page_drag(probe, window):
    # A link dragged from one half of the page to the other: the page's own drop, not the window's.
    def drops():
        with probe.cv:
            return sum(1 for r in probe.reports if r.startswith("backend files-dropped"))
    dropped_before = drops()
    probe.send("page-drag")
    probe.wait("page drag-ready")
    x, y, width, height = geometry(window)
    report = "page in-page-drop https://example.invalid/dragged"
    for _ in range(3):
        xdotool("mousemove", "--sync", x + width // 4, y + height // 2)
        xdotool("mousedown", "1")
        for step in range(1, 11):
            xdotool("mousemove", x + width // 4 + width * step // 20, y + height // 2 + step,
                    "sleep", "0.05")
        xdotool("mousemove", x + 3 * width // 4, y + height // 2 + 12, "sleep", "0.3")
        xdotool("mouseup", "1")
        if probe.has(report, 5):
            break
        print("  dragging again", flush=True)
    probe.wait(report, 1)
    # A round trip through the page and the backend: a drop the window had taken is reported
    # by then.
    pongs = probe.count("page pong data:")
    probe.send("ping")
    if not probe.has_count("page pong data:", pongs + 1, TIMEOUT):
        fail("the page did not answer after the drag")
    if drops() != dropped_before:
        fail("a link dragged inside the page reached the backend as dropped files")
    probe.send("page-drag-end")
    probe.wait("page drag-ended")


def check_second_start(probe, app, window, drag_source, shots):
    # Another program's window lies over the middle of the page when the second start comes.
    x, y, width, height = geometry(window)
    middle = (x + width // 2, y + height // 2)
    other = subprocess.Popen([drag_source, str(middle[0] - 100), str(middle[1] - 100), app],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shot = os.path.join(shots, "raised.png")
    try:
        window_titled("Drag Source")
        eventually("the other window over the page",
                   lambda: True if not near(pixels(shot, [middle])[0], PAGE)
                   else "the page is still seen there")
        hand_over(probe, app, window)
        # The first instance came to the front, over the other window.
        eventually("the window raised", lambda: True if near(pixels(shot, [middle])[0], PAGE)
                   else "the other window is still over the page")
    finally:
        other.terminate()
        other.wait(timeout=TIMEOUT)


def hand_over(probe, app, window):
    started = time.monotonic()
    # An argument that is not UTF-8 (a Latin-1 file name) arrives too, as a text.
    second = subprocess.run([app, "--open", "two words", "é", b"caf\xe9.txt"],
                            capture_output=True, text=True, errors="replace", timeout=TIMEOUT)
    took = time.monotonic() - started
    print("  the second start ended after %.2f s" % took, flush=True)
    if second.returncode != 0:
        fail("the second start ended with %d:\n%s%s" % (second.returncode, second.stdout,
                                                         second.stderr))
    if took > 5:
        fail("the second start took %.1f s to hand over its arguments" % took)
    probe.wait('backend second-instance ["--open","two words","é","caf\ufffd.txt"]')
    probe.wait('page second-instance ["--open","two words","é","caf\ufffd.txt"]')
    windows = xdotool("search", "--onlyvisible", "--name", "^Desktop Probe$")
    if len(windows) != 1:
        fail("the second start opened a window: %s" % windows)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--drag-source", required=True)
    parser.add_argument("--shots", required=True)
    args = parser.parse_args()
    os.makedirs(args.shots, exist_ok=True)

    probe = Probe(args.app)
    try:
        probe.wait("ready")
        probe.wait("page page-up")
        window = window_titled("Desktop Probe")
        check_menu(probe, window, args.shots)
        with tempfile.TemporaryDirectory() as folder:
            check_drop(probe, window, args.drag_source, folder)
        check_in_page_drag(probe, window)
        check_second_start(probe, args.app, window, args.drag_source, args.shots)
        probe.send("close")
        status = probe.proc.wait(timeout=TIMEOUT)
        if status != 0:
            fail("the probe ended with %d" % status)
    finally:
        if probe.proc.poll() is None:
            probe.proc.kill()
    print("PASS", flush=True)


if __name__ == "__main__":
    main()
