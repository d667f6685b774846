#!/usr/bin/env python3
"""Only the application's own page reaches the backend, in a real window. A local HTTP server on
the loopback address serves remote pages; the probe application's page is sent there, follows
links, opens windows and shows remote frames that try every way to the backend. In every case no
bound function runs (no "touched" report), the application's page still answers a call, a
followed https: or mailto: link reaches the desktop's opener (a fake xdg-open on the path that
records its argument), and the log says what was refused. Every wait is bounded."""

import argparse
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from nav_support import App, Opener, Server, check, click, window_titled  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--pages", required=True)
    args = parser.parse_args()

    server = Server(args.pages)
    remote = server.url + "/remote.html"
    with tempfile.TemporaryDirectory() as tmp:
        opener = Opener(tmp)
        env = dict(os.environ, PATH=tmp + os.pathsep + os.environ.get("PATH", ""))
        app = App(args.app, env)
        app.out.expect_line("report page-ready")
        window = window_titled("Nav Probe")
        refused_remote = "Refused to show '%s' in the main frame" % remote
        pings = iter(range(1, 100))

        print("the page sets its location to a remote page", flush=True)
        app.event("test:location", remote)
        app.out.expect_containing(refused_remote, 1)
        app.ping(next(pings))

        print("the page clicks a link by script", flush=True)
        app.event("test:scripted-link", remote)
        app.out.expect_containing(refused_remote, 2)
        app.ping(next(pings))

        print("the page opens a window by script", flush=True)
        app.event("test:scripted-open", remote)
        app.out.expect_line("report scripted-open returned null")
        app.ping(next(pings))

        print("the user follows links: https and mailto to the opener, another scheme refused",
              flush=True)
        for x, y, address in ((100, 30, "https://example.invalid/followed"),
                              (100, 100, "mailto:someone@example.invalid")):
            click(window, x, y)
            opener.expect(address)
            app.out.expect_containing(
                "Opening '%s' with the desktop's default application" % address)
        click(window, 100, 170)
        app.out.expect_containing("Refused navigation to 'x-custom:action': scheme 'x-custom' "
                                  "is not allowed")
        app.ping(next(pings))

        print("the user's click opens a window, by script or by a link's target: to the opener",
              flush=True)
        click(window, 100, 240)
        opener.expect("https://example.invalid/popup")
        click(window, 100, 310)
        opener.expect("https://example.invalid/new-tab")
        app.ping(next(pings))

        print("a remote frame, and the frames it makes, try every way in", flush=True)
        app.event("test:frame", server.url + "/frame.html")
        reports = server.reports
        reports.expect_line("frame done")
        reports.expect_line("srcdoc done")
        reports.expect_line("data done")
        reports.expect_line("frame2 ready")
        # Beacons arrive in any order: wait for every frame's seven reports (the handler and six
        # attempts) and frame2's try at the top frame before reading them.
        for prefix in ("frame", "blank", "srcdoc", "data", "frame2"):
            reports.expect("the reports of %s" % prefix, lambda lines, p=prefix: sum(
                l.startswith(p + " ") and not l.startswith(p + " top navigation") and
                l != p + " ready" and l != p + " done" for l in lines) >= 7)
        reports.expect_containing("frame2 top navigation: ")
        got = reports.snapshot()
        for prefix in ("frame", "blank", "srcdoc", "data", "frame2"):
            mine = [l for l in got if l.startswith(prefix + " ")]
            check("%s handler: undefined" % prefix in mine, "a frame sees the native handler: %s"
                  % mine)
            # Dispatching on its own document works, and reaches nothing; the application's
            # document is out of reach; the rest has nothing to call.
            check("%s top event: SecurityError" % prefix in mine, "top document reached: %s" % mine)
            for way in ("post", "channel", "parent channel"):
                check("%s %s: sent" % (prefix, way) not in mine, "%s %s was sent: %s"
                      % (prefix, way, mine))
        check("frame2 top navigation: SecurityError" in reports.snapshot(),
              "a frame navigated the top frame without the user")
        app.out.expect_containing("Letting '%s/frame.html' load" % server.url)
        app.ping(next(pings))

        print("the user clicks in the frame, which navigates the top frame", flush=True)
        click(window, 500, 150)
        reports.expect_line("frame2 clicked")
        app.out.expect_containing(refused_remote, 3)
        app.ping(next(pings))

        check("remote top ran" not in reports.snapshot(),
              "a remote page ran in the main frame")
        touched = [l for l in app.out.snapshot() if l.startswith("report touched")]
        check(not touched, "a foreign page ran a bound function: %s" % touched)
        check(app.out.count_containing("Refused messages from") == 0,
              "messages reached the window from a page that is not the application's")
        check(opener.opened() == ["https://example.invalid/followed",
                                  "mailto:someone@example.invalid",
                                  "https://example.invalid/popup",
                                  "https://example.invalid/new-tab"],
              "the opener got %s" % opener.opened())
        status = app.close()
        check(status == 0, "the application ended with status %d" % status)

        check_allowed_origin(args.app, server, env)
    print("PASS", flush=True)


def check_allowed_origin(exe, server, env):
    print("an application that allows the server's origin", flush=True)
    app = App(exe, dict(env, NAV_ALLOWED_ORIGIN=server.url))
    app.out.expect_line("report page-ready")
    other = server.url.replace("127.0.0.1", "localhost")
    app.event("test:frame", other + "/allowed.html")
    server.reports.expect_line("allowed frame of " + other)
    app.ping(1)
    app.event("test:frame", server.url + "/allowed.html")
    app.out.expect_line("report touched allowed frame of " + server.url)
    app.event("test:location", server.url + "/allowed.html")
    app.out.expect_line("report touched allowed top")
    check(app.out.count_containing("Refused to show") == 0, "an allowed page was refused")
    check(app.out.count_containing("report touched allowed frame of " + other) == 0,
          "a frame of an origin that is not allowed reached the backend")
    status = app.close()
    check(status == 0, "the application ended with status %d" % status)


if __name__ == "__main__":
    main()
