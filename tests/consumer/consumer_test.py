#!/usr/bin/env python3
"""quorin used the way another project uses it: install the build tree into a fresh prefix, copy
the tiny application in app/ to a directory of its own, configure and build it against the
installed package only, and run it in a window (under a virtual display when there is none). The
page calls a bound function and a method; the application prints what it got and closes itself."""

import argparse
import base64
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from commands import run  # noqa: E402
from desktop import fail  # noqa: E402

EXPECTED = 'consumer: add(2, 3) = 5; Greeter.Greet("quorin") = "Hello, quorin!"'
# The web engine library each toolkit links, by the start of its file name.
WEBKIT_LIBRARY = {"4.0": "libwebkit2gtk-4.0.so", "4.1": "libwebkit2gtk-4.1.so", "6.0": "libwebkitgtk-6.0.so"}


def mentions(root, needles):
    """The text files under root that name one of the folders needles, as a whole path: a short
    one such as /src is no mention inside /usr/src or src.c."""
    patterns = [(n, re.compile(r"(?<![\w.-])%s(?![\w.-])" % re.escape(n))) for n in needles]
    found = []
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            if name.endswith(".a"):
                continue  # debugging information names the sources; the linker never reads it
            with open(path, "rb") as f:
                text = f.read().decode("utf-8", "replace")
            found += ["%s mentions %s" % (path, n) for n, pattern in patterns if pattern.search(text)]
    return found


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def eventually(check, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.05)
    fail("timed out after %d s waiting for %s" % (timeout, what))


def http_get(url):
    with urllib.request.urlopen(url, timeout=10) as reply:
        return reply.status, reply.read().decode("utf-8")


def first_socket_message(port, path, origin):
    """Opens a WebSocket on localhost:port/path and returns the first text message's start."""
    with socket.create_connection(("localhost", port), timeout=10) as conn:
        key = base64.b64encode(os.urandom(16)).decode()
        conn.sendall(("GET %s HTTP/1.1\r\nHost: localhost:%d\r\nUpgrade: websocket\r\n"
                      "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n"
                      "Origin: %s\r\n\r\n" % (path, port, key, origin)).encode())
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(4096)
            if not chunk:
                fail("the WebSocket upgrade through the dev server was not answered")
            data += chunk
        head, _, rest = data.partition(b"\r\n\r\n")
        if not head.startswith(b"HTTP/1.1 101"):
            fail("the WebSocket upgrade through the dev server failed: %r" % head[:200])
        while len(rest) < 18:
            rest += conn.recv(4096)
        length = rest[1] & 0x7f  # the server's frames are not masked
        start = 2 if length < 126 else 4 if length == 126 else 10
        return rest[start:start + 8].decode("utf-8", "replace")


def dev_loop(cmake, app_build, prefix, vite_from):
    """The application's dev target from the installed helper: both addresses printed, the page
    served with the bridge client first, /quorin/ proxied to the backend (files and WebSocket),
    the backend restarted when its executable is rebuilt, both stopped by Ctrl-C."""
    page_port, bridge_port = free_port(), free_port()
    env = dict(os.environ, QUORIN_DEV_PORT=str(page_port), QUORIN_BRIDGE_ADDRESS="127.0.0.1:%d" % bridge_port,
               QUORIN_VITE_FROM=vite_from)
    dev = subprocess.Popen([cmake, "--build", app_build, "--target", "dev"], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, text=True, env=env,
                           start_new_session=True)
    lines = []
    reader = threading.Thread(target=lambda: lines.extend(iter(dev.stdout.readline, "")), daemon=True)
    reader.start()

    def line(needle):
        return next((l for l in lines if needle in l), None)

    try:
        page = "http://localhost:%d/" % page_port
        eventually(lambda: line("quorin: page     " + page), 60, "the page address")
        backend = eventually(lambda: line("quorin: backend  "), 5, "the backend address")
        if "on ws://127.0.0.1:%d/bridge (pid " % bridge_port not in backend:
            fail("unexpected backend line: " + backend)
        first_pid = int(backend.rsplit("(pid ", 1)[1].rstrip(")\n"))
        eventually(lambda: line("[Bridge] Bridge mode started."), 10, "the backend to serve")

        status, html = http_get(page)
        client_tag = '<script src="/quorin/bridge_client.js" data-address="/quorin/bridge"></script>'
        if status != 200 or client_tag not in html or html.index(client_tag) > html.index("</head>"):
            fail("the page does not load the bridge client first:\n" + html)
        # Vite serves the inline starter as a module of its own.
        starter = html.split('<script type="module" src="/index.html?html-proxy', 1)[-1].split('"', 1)[0]
        module = http_get(page + "index.html?html-proxy" + starter.replace("&amp;", "&"))[1]
        if "window.quorinbridge.ready(() => import(" not in module or "/page.js" not in module:
            fail("the page's script does not wait for the bridge:\n" + html + "\n" + module)
        with open(os.path.join(prefix, "share/quorin/bridge_client.js")) as f:
            if http_get(page + "quorin/bridge_client.js") != (200, f.read()):
                fail("the dev server does not pass on the bridge's client")
        if http_get(page + "quorin/background.css") != (200, ":where(html){background-color:#203040}\n"):
            fail("the dev server does not pass on the application's background colour")
        if first_socket_message(page_port, "/quorin/bridge", page.rstrip("/")) != "w// The ":
            fail("the WebSocket through the dev server does not start with the page runtime")

        # A rebuild replaces the executable; the backend comes back with a new process.
        exe = os.path.join(app_build, "consumer-bridge")
        shutil.copy2(exe, exe + ".new")
        os.replace(exe + ".new", exe)
        restarted = eventually(lambda: line("backend restarted (pid "), 15, "the backend to restart")
        second_pid = int(restarted.rsplit("(pid ", 1)[1].split(")")[0])
        if second_pid == first_pid:
            fail("the backend was not started afresh")
        eventually(lambda: len([l for l in lines if "[Bridge] Bridge mode started." in l]) == 2, 10,
                   "the restarted backend to serve")
        if http_get(page + "quorin/background.css")[0] != 200:
            fail("the restarted backend is not reached through the dev server")

        os.killpg(dev.pid, signal.SIGINT)  # Ctrl-C in the terminal
        try:
            dev.wait(timeout=20)
        except subprocess.TimeoutExpired:
            fail("the dev loop did not end on Ctrl-C:\n" + "".join(lines))

        def gone():
            try:
                os.kill(second_pid, 0)
                return False
            except ProcessLookupError:
                return True
        eventually(gone, 10, "the backend to end with the dev loop")
    finally:
        if dev.poll() is None:
            os.killpg(dev.pid, signal.SIGKILL)
    print("".join(lines[-5:]), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--app", required=True)
    parser.add_argument("--with-display", required=True)
    parser.add_argument("--generator", required=True)
    parser.add_argument("--cxx", required=True)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--vite-from", help="a folder whose node_modules holds Vite, for the dev loop")
    parser.add_argument("--webkit", required=True, choices=sorted(WEBKIT_LIBRARY),
                        help="the toolkit quorin was built for")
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
        configure = [args.cmake, "-S", app, "-B", app_build, "-G", args.generator,
                     "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_CXX_COMPILER=" + args.cxx,
                     "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF"]
        for part in ["share/quorin/quorin_vite.mjs", "share/quorin/quorin_dev.mjs",
                     "lib/cmake/quorin/QuorinDev.cmake"]:
            if not os.path.isfile(os.path.join(prefix, part)):
                fail("the install has no " + part)
        # The installed package holds the toolkit it was built for: an application asking for
        # another one is told so.
        other = "4.1" if args.webkit == "4.0" else "4.0"
        refused = subprocess.run(configure[:4] + [os.path.join(tmp, "app-refused")] + configure[5:]
                                 + ["-DQUORIN_WEBKIT=" + other], capture_output=True, text=True, timeout=120, cwd=tmp)
        said = " ".join((refused.stdout + refused.stderr).split())
        wanted = "this quorin was built for the toolkit %s, but QUORIN_WEBKIT asks for %s" % (args.webkit, other)
        if refused.returncode == 0 or wanted not in said:
            fail("configuring for the toolkit %s did not stop with %r:\n%s" % (other, wanted, said))
        run("configure", configure, 120, cwd=tmp)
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

        # The package helper came with the installed package.
        run("package", [os.path.join(os.path.dirname(args.cmake), "cpack"), "-B", os.path.join(tmp, "package")], 300, cwd=app_build)
        deb = os.path.join(tmp, "package", "quorin-consumer_0.1_%s.deb"
                           % run("architecture", ["dpkg", "--print-architecture"], 10).stdout.strip())
        listing = run("package listing", ["dpkg-deb", "-c", deb], 30).stdout
        files = sorted(l.split()[5] for l in listing.splitlines() if not l.startswith("d"))
        if files != ["./usr/bin/consumer", "./usr/share/applications/quorin-consumer.desktop",
                     "./usr/share/icons/hicolor/scalable/apps/quorin-consumer.svg"]:
            fail("the consumer's package holds %r" % files)

        exe = os.path.join(app_build, "consumer")
        engines = [l.split()[0] for l in run("ldd", ["ldd", exe], 30).stdout.splitlines()
                   if l.strip().startswith(("libwebkit2gtk-", "libwebkitgtk-"))]
        if len(engines) != 1 or not engines[0].startswith(WEBKIT_LIBRARY[args.webkit]):
            fail("the application links the web engines %r, not quorin's %s" % (engines, WEBKIT_LIBRARY[args.webkit]))
        result = run("the application", [with_display, exe], 60, cwd=tmp)
        print(result.stdout, flush=True)
        lines = [l for l in result.stdout.splitlines() if l.startswith("consumer: ")]
        if lines != [EXPECTED]:
            fail("expected the one report %r, got %r" % (EXPECTED, lines))
        if args.vite_from:
            dev_loop(args.cmake, app_build, prefix, os.path.realpath(args.vite_from))
    print("PASS", flush=True)


if __name__ == "__main__":
    main()
