#!/usr/bin/env python3
"""QUORIN_DEV_URL in a real window: a debug build shows the page of a local development server,
whose pages call the backend; a production build, and a debug build given an address that is not
of this machine, show the application's own page and ask the server for nothing."""

import argparse
import functools
import http.server
import os
import subprocess
import sys
import threading

TIMEOUT = 60


class Server:
    """The development server: the files of --pages, and the paths asked for."""

    def __init__(self, pages):
        self.paths = []
        paths = self.paths

        class Handler(http.server.SimpleHTTPRequestHandler):
            def do_GET(self):
                paths.append(self.path)
                super().do_GET()

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Handler, directory=pages))
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()


def run(exe, dev_url):
    env = dict(os.environ, QUORIN_DEV_URL=dev_url)
    try:
        result = subprocess.run([exe], env=env, capture_output=True, text=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired as e:
        return None, (e.stdout or b"").decode(errors="replace") if isinstance(e.stdout, bytes) else (e.stdout or "")
    return result.returncode, result.stdout + result.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--debug", required=True)
    parser.add_argument("--prod", required=True)
    parser.add_argument("--pages", required=True)
    args = parser.parse_args()
    server = Server(args.pages)
    dev = "http://127.0.0.1:%d/index.html" % server.port

    # (name, executable, QUORIN_DEV_URL, lines wanted in order, texts that must not appear,
    #  whether the server is asked)
    cases = [
        ("debug build on the dev server", args.debug, dev,
         ["Showing the development server's page %s instead of the application's own" % dev,
          "report dev page /index.html",
          "report answer seen: dev page /index.html",
          "report dev page /second.html done"],
         ["report own page", "Refused"], True),
        ("production build ignores it", args.prod, dev,
         ["report own page done"], ["dev page", "development server"], False),
        ("debug build refuses another host", args.debug, "http://example.com:%d/" % server.port,
         ["Ignoring QUORIN_DEV_URL='http://example.com:%d/': its host 'example.com' is not "
          "127.0.0.1, [::1] or localhost; showing the application's own page" % server.port,
          "report own page done"], ["dev page"], False),
        ("debug build refuses https", args.debug, "https://127.0.0.1:%d/" % server.port,
         ["Ignoring QUORIN_DEV_URL='https://127.0.0.1:%d/': it is not an http:// address; "
          "showing the application's own page" % server.port,
          "report own page done"], ["dev page"], False),
    ]
    failures = 0
    for name, exe, dev_url, wanted, unwanted, asks in cases:
        del server.paths[:]
        status, output = run(exe, dev_url)
        problems = []
        if status != 0:
            problems.append("status %s" % status)
        at = 0
        for line in wanted:
            found = output.find(line, at)
            if found < 0:
                problems.append("missing, or out of order: %r" % line)
            else:
                at = found + len(line)
        problems += ["unexpected: %r" % text for text in unwanted if text in output]
        if asks != bool(server.paths):
            problems.append("the server was asked for %r" % server.paths)
        print("%s: %s" % ("FAIL" if problems else "ok", name), flush=True)
        if problems:
            failures += 1
            print("  " + "\n  ".join(problems) + "\n  output:\n    " +
                  "\n    ".join(output.splitlines()[-40:]), flush=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
