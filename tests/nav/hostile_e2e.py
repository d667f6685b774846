#!/usr/bin/env python3
"""What a hostile frame, or the page itself, does to the window, case by case, each in a fresh
application: frames that send the top frame away, gestures a frame borrows, password prompts,
document.domain, the opener's argument. Each case checks that no foreign page ran a bound
function, that the application's page still answers, what the opener got, and the log.

Cases marked `restarts` lose the application's page in the main frame after a commit that cannot
be refused; they pass once a page the window loads again gets the whole start again.
`--restarts` runs those alone; by default they are left out."""

import argparse
import dataclasses
import os
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from nav_support import (TIMEOUT, App, Opener, Server, check, click, fail,  # noqa: E402
                         window_titled, xdotool)

SHOWN_AGAIN = "in the main frame: showing the application's page again"
NO_INPUT = "with the desktop's default application: no input of the user goes with it"
FRAME_AT = (500, 150)  # inside the page's frame
BESIDE_FRAME = (270, 250)  # the page's own background, where a dialog over the page would be
PAGE_WHITE = "255,255,255"  # that background once the page is drawn


@dataclasses.dataclass
class Case:
    name: str
    act: object  # act(run): what the page, a frame or the user does
    log: tuple = ()  # texts that lines of the log must hold, one each
    reports: tuple = ()  # texts the remote pages must report
    opened: tuple = ()  # everything the opener gets, in order
    allowed: str = ""  # the one allowed origin, "{a}" for the allowed host of the server
    touched: tuple = ()  # bound-function calls that are the allowed page's own
    ping: bool = True  # the application's page is there to answer
    restarts: bool = False
    check: object = None  # check(run): anything else


class Run:
    """One case: its application, the server, the opener and the window."""

    def __init__(self, number, exe, server, opener, env):
        self.id = "case%d" % number
        self.server = server
        server.reports.clear()  # the last case's application, and its pages, have ended
        self.opener = opener
        self.app = App(exe, env)
        self.app.out.expect_line("report page-ready")
        self.window = window_titled("Nav Probe")

    def address(self, text):
        """`text` with "{a}" made the server under the allowed host name a.localhost."""
        return text.replace("{a}", self.server.on("a.localhost"))

    def frame(self, how, to, when):
        """Shows hostile.html in the page's frame, trying `how` with `to` `when` it says."""
        query = urllib.parse.urlencode({"id": self.id, "how": how, "to": to, "when": when})
        self.app.event("test:frame", "%s/hostile.html?%s" % (self.server.url, query))
        self.server.reports.expect_line(self.id + " ready")
        if when == "message":
            self.app.event("test:post-frame", "go")
        elif when == "click":
            click(self.window, *FRAME_AT)
        self.server.reports.expect_containing("%s %s: " % (self.id, how))

    def pixel(self, x, y):
        """The colour at (x, y) of the window, from a screenshot."""
        shot = subprocess.run(["import", "-window", self.window, "png:-"], capture_output=True,
                              timeout=TIMEOUT, check=True).stdout
        rgb = "%%[fx:int(255*p{%d,%d}.%s)]"
        spec = ",".join(rgb % (x, y, channel) for channel in "rgb")
        return subprocess.run(["convert", "png:-", "-format", spec, "info:"], input=shot,
                              capture_output=True, timeout=TIMEOUT, check=True).stdout.decode()


def frame_does(how, to, when):
    return lambda run: run.frame(how, to, when)


def page_event(name, arg):
    return lambda run: run.app.event(name, run.address(arg))


def no_prompt(run):
    """No dialog over the page (the engine draws its own inside the web view), and no new
    window."""
    # The engine would draw its dialog as soon as it is asked, which is now past; a few looks
    # over half a second give a late drawing the time to show.
    deadline = time.monotonic() + 0.5
    while time.monotonic() < deadline:
        pixel = run.pixel(*BESIDE_FRAME)
        check(pixel == PAGE_WHITE, "something covers the page: %s" % pixel)
    windows = xdotool("search", "--onlyvisible", "--name", ".*")
    check(windows == run.before_windows, "new windows: %s, before %s" % (windows,
                                                                          run.before_windows))


def prompt_shown(run):
    """The engine's own dialog covers the page: the check above can tell."""
    deadline = time.monotonic() + TIMEOUT
    while run.pixel(*BESIDE_FRAME) == PAGE_WHITE:
        if time.monotonic() > deadline:
            fail("the engine's password dialog never appeared")
        time.sleep(0.2)


def refused_with(text):
    """The page's call was refused, and the error says why."""
    return lambda run: run.app.out.expect(
        "a refusal with %r" % text,
        lambda lines: any(l.startswith("report open-url refused: ") and text in l for l in lines))


def domain_kept(where):
    def check_reports(run):
        got = [l for l in run.server.reports.snapshot() if l.startswith(where + " ")]
        check(not any(l.endswith("domain localhost") for l in got),
              "the page relaxed its origin: %s" % got)
        run.server.reports.expect_line("intruder done")
        # Beacons arrive in any order: each attempt's report is waited for, not only the last.
        for way in ("parent event", "top event", "parent channel"):
            run.server.reports.expect("the intruder's %s" % way, lambda lines, w=way: any(
                l.startswith("intruder %s: " % w) for l in lines))
        got = [l for l in run.server.reports.snapshot() if l.startswith("intruder ")]
        for way in ("parent event", "top event", "parent channel"):
            check("intruder %s: SecurityError" % way in got, "intruder %s: %s" % (way, got))
    return check_reports


def relaxing(where):
    """What the relaxing page and its intruder report once both have tried."""
    return (where + " sets document.domain: ", where + " sets it from another realm: ",
            "intruder done")


def cases(server):
    blank = "about:blank"
    top_https = "https://example.invalid/top"
    remote_prompt = ("Refused the password prompt of '127.0.0.1' (realm 'Staff only'): only the "
                     "application's page and allowed origins may ask for one")
    return [
        # A frame sends the top frame away, on its own: the engine refuses, as the frame is
        # sandboxed, before the window is asked.
        Case("a frame follows a link with target _top to about:blank",
             frame_does("toplink", blank, "load")),
        Case("a frame submits a form with target _top to about:blank",
             frame_does("topform", blank, "load")),
        Case("a frame opens about:blank in _top", frame_does("topopen", blank, "load")),
        Case("a frame sets the top frame's location", frame_does("toplocation", blank, "load"),
             reports=("toplocation: SecurityError",)),
        Case("a frame follows a link with target _top to a web page",
             frame_does("toplink", top_https, "load")),
        # ... with a gesture it borrowed from the framework's own scripts.
        Case("a frame the page posted to follows a link with target _top",
             frame_does("toplink", blank, "message")),
        Case("a frame the page posted to opens about:blank in _top",
             frame_does("topopen", blank, "message")),
        # ... with the user's click in it: a link or a form to about: is refused by the window;
        # the user's link to a web page goes to the desktop.
        Case("the user's click in a frame follows a link with target _top to about:blank",
             frame_does("toplink", blank, "click"),
             log=("Refused navigation to 'about:blank': a link or a form never leads to about:",)),
        Case("the user's click in a frame submits a form with target _top to about:blank",
             frame_does("topform", blank, "click"),
             log=("Refused navigation to 'about:blank?': a link or a form never leads to about:",)),
        Case("the user's click in a frame follows a link with target _top to a web page",
             frame_does("toplink", top_https, "click"), opened=(top_https,)),
        Case("the page itself follows a link to about:blank by script",
             page_event("test:scripted-link", blank),
             log=("Refused navigation to 'about:blank': a link or a form never leads to about:",)),
        # What cannot be refused before it commits: the application's page comes back whole.
        Case("the user's click in a frame opens about:blank in _top",
             frame_does("topopen", blank, "click"), log=("Refused 'about:blank' " + SHOWN_AGAIN,),
             restarts=True),
        Case("the user's click in a frame sends the top frame through a redirect to data:",
             frame_does("toplocation", server.url + "/redirect?to=data:text/html,x", "click"),
             log=("Refused '%s/redirect?to=data:text/html,x' %s" % (server.url, SHOWN_AGAIN),),
             restarts=True),
        Case("the page itself goes through a redirect to about:blank",
             page_event("test:location", server.url + "/redirect?to=about:blank"),
             log=("Refused '%s/redirect?to=about:blank' %s" % (server.url, SHOWN_AGAIN),),
             restarts=True),
        # Gestures: the engine's flag is lent by the framework's scripts; only real input counts,
        # one address for each.
        Case("a frame the page posted to opens a window",
             frame_does("open", "https://example.invalid/borrowed", "message"),
             log=("Refused to open 'https://example.invalid/borrowed' " + NO_INPUT,)),
        Case("a frame the page posted to follows a mailto: link by script",
             frame_does("link", "mailto:someone@example.invalid", "message"),
             log=("Refused to open 'mailto:someone@example.invalid' " + NO_INPUT,)),
        Case("the user's click in a frame opens three windows",
             frame_does("openmany", "https://example.invalid/many", "click"),
             log=("Refused to open 'https://example.invalid/many2' " + NO_INPUT,
                  "Refused to open 'https://example.invalid/many3' " + NO_INPUT),
             opened=("https://example.invalid/many1",)),
        # Password prompts: only for the application's page and allowed origins.
        Case("a remote frame asks for a password", page_event("test:frame", server.url + "/auth"),
             log=(remote_prompt,), check=no_prompt),
        Case("a frame of an allowed origin asks for a password",
             page_event("test:frame", server.url + "/auth"), allowed=server.url,
             check=prompt_shown),
        # document.domain: an allowed page relaxes its origin, and a frame of another host of
        # its site tries to post as that page.
        Case("a frame of an allowed origin relaxes document.domain",
             page_event("test:frame", "{a}/relax.html"), allowed="{a}",
             reports=relaxing("relaxed frame"), touched=("relaxed frame",),
             check=domain_kept("relaxed frame")),
        Case("an allowed page in the main frame relaxes document.domain",
             page_event("test:location", "{a}/relax.html"), allowed="{a}",
             reports=relaxing("relaxed top"), touched=("relaxed top",), ping=False,
             check=domain_kept("relaxed top")),
        # The opener's argument, through the page's own Browser.OpenURL.
        Case("the page opens an option", page_event("test:open-url", "--help"),
             check=refused_with("'--help': not an absolute URL")),
        Case("the page opens a javascript: address",
             page_event("test:open-url", "javascript:alert(1)"),
             check=refused_with("a javascript: address is a script, not a place")),
        Case("the page opens a web address",
             page_event("test:open-url", "https://example.invalid/api"),
             reports=(), opened=("https://example.invalid/api",)),
    ]


def run_case(number, case, exe, server, opener, env):
    print("case %d: %s" % (number, case.name), flush=True)
    opener.clear()
    allowed = case.allowed.replace("{a}", server.on("a.localhost"))
    if allowed:
        env = dict(env, NAV_ALLOWED_ORIGIN=allowed)
    run = Run(number, exe, server, opener, env)
    deadline = time.monotonic() + TIMEOUT
    while run.pixel(*BESIDE_FRAME) != PAGE_WHITE:  # drawn, so that screenshots can tell
        if time.monotonic() > deadline:
            fail("the page was never drawn")
        time.sleep(0.1)
    run.before_windows = xdotool("search", "--onlyvisible", "--name", ".*")
    case.act(run)
    for text in case.reports:
        server.reports.expect_containing(text)
    for text in case.log:
        run.app.out.expect_containing(text)
    for address in case.opened:
        opener.expect(address)
    for who in case.touched:
        run.app.out.expect_line("report touched " + who)
    if case.ping:
        if case.restarts:
            run.app.out.expect("the page's start again", lambda lines: sum(
                l == "report page-ready" for l in lines) >= 2)
        run.app.ping(number)
    if case.check:
        case.check(run)

    lines = run.app.out.snapshot()
    check(not any("Refused messages from" in l for l in lines),
          "messages reached the window from a page that is not the application's")
    if not case.restarts and case.ping:
        # Refused before anything committed: the page never had to come back.
        check(not any(SHOWN_AGAIN in l for l in lines), "the main frame lost the page")
        check(lines.count("report page-ready") == 1, "the page started again")
    touched = [l[len("report touched "):] for l in lines if l.startswith("report touched ")]
    check(sorted(touched) == sorted(case.touched), "bound functions ran for %s" % touched)
    check(opener.opened() == list(case.opened), "the opener got %s" % opener.opened())
    status = run.app.close()
    check(status == 0, "the application ended with status %d" % status)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--pages", required=True)
    parser.add_argument("--restarts", action="store_true",
                        help="only the cases whose page must come back after a commit")
    parser.add_argument("--case", type=int, action="append", help="only this case (by number)")
    args = parser.parse_args()

    server = Server(args.pages)
    with tempfile.TemporaryDirectory() as tmp:
        opener = Opener(tmp)
        env = dict(os.environ, PATH=tmp + os.pathsep + os.environ.get("PATH", ""))
        for number, case in enumerate(cases(server), 1):
            if (number in args.case) if args.case else case.restarts == args.restarts:
                run_case(number, case, args.app, server, opener, env)
    print("PASS", flush=True)


if __name__ == "__main__":
    main()
