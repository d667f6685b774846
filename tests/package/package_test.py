#!/usr/bin/env python3
"""Marbleway's Debian package as a user gets it: CPack builds the .deb from the build tree; its
fields, dependencies (those of the toolkit the build chose, under this system's package names)
and file list are read with dpkg-deb; it is unpacked into a scratch root, its
desktop entry is checked against the files it names, and the unpacked executable is started (on
the display this test runs under) until its window shows the page, then stopped by SIGTERM."""

import argparse
import glob
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

EXPECTED_FILES = {
    "./usr/bin/marbleway",
    "./usr/share/applications/marbleway.desktop",
    "./usr/share/icons/hicolor/256x256/apps/marbleway.png",
}
# Named alike on every system; the toolkit's packages are named by the system (see toolkit_packages).
EXPECTED_DEPENDS = ["libc6", "libstdc++6"]
# The web engine library each toolkit links, by the start of its file name.
WEBKIT_LIBRARY = {"4.0": "libwebkit2gtk-4.0.so", "4.1": "libwebkit2gtk-4.1.so", "6.0": "libwebkitgtk-6.0.so"}


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def run(command, timeout=120, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, timeout=timeout, **kwargs)
    if result.returncode != 0:
        fail("%s failed with status %d:\n%s%s" % (" ".join(command), result.returncode,
                                                  result.stdout, result.stderr))
    return result.stdout


def eventually(what, seconds, probe):
    """probe()'s first true result within seconds, polling; fails naming what was awaited."""
    deadline = time.monotonic() + seconds
    while True:
        found = probe()
        if found:
            return found
        if time.monotonic() > deadline:
            fail("%s within %d s" % (what, seconds))
        time.sleep(0.1)


def build_package(cpack, build_dir, out):
    run([cpack, "--config", os.path.join(build_dir, "CPackConfig.cmake"), "-B", out], 600)
    debs = glob.glob(os.path.join(out, "*.deb"))
    if len(debs) != 1:
        fail("expected one .deb in %s, found %r" % (out, debs))
    return debs[0]


def toolkit_packages(exe, webkit):
    """The packages that hold the toolkit's libraries the executable links (the web engine, its
    JavaScript engine, GTK and GLib), as this system names them (libgtk-3-0 on one release is
    libgtk-3-0t64 on the next). The engine must be the chosen toolkit's, and the only one."""
    linked = {}
    for line in run(["ldd", exe]).splitlines():
        name, _, path = line.strip().partition(" => ")
        if re.match(r"lib(webkit|javascriptcoregtk|gtk-|glib-2\.0)", name):
            linked[name] = path.split(" (")[0]
    engines = sorted(n for n in linked if n.startswith(("libwebkit2gtk-", "libwebkitgtk-")))
    if len(engines) != 1 or not engines[0].startswith(WEBKIT_LIBRARY[webkit]):
        fail("the executable links the web engines %r; the toolkit %s is %s" % (engines, webkit, WEBKIT_LIBRARY[webkit]))
    packages = {}
    for name, path in linked.items():
        # dpkg knows a library by its path under /usr, also where /lib is a link to /usr/lib.
        real = os.path.join(os.path.realpath(os.path.dirname(path)), os.path.basename(path))
        packages[name] = run(["dpkg-query", "-S", real]).split(":")[0]
    print("toolkit packages: %r" % packages, flush=True)
    return packages


def check_fields(deb, toolkit):
    arch = run(["dpkg", "--print-architecture"]).strip()
    fields = {}
    for name in ["Package", "Version", "Architecture", "Depends", "Recommends", "Maintainer"]:
        fields[name] = run(["dpkg-deb", "-f", deb, name]).strip()
    print("fields: %r" % fields, flush=True)
    if os.path.basename(deb) != "marbleway_%s_%s.deb" % (fields["Version"], arch):
        fail("the file name %s is not marbleway_<version>_%s.deb" % (os.path.basename(deb), arch))
    if fields["Package"] != "marbleway" or fields["Architecture"] != arch:
        fail("unexpected package fields %r" % fields)
    depends = [d.strip().split(" ")[0] for d in re.split(r"[,|]", fields["Depends"])]
    missing = [d for d in EXPECTED_DEPENDS + sorted(set(toolkit.values())) if d not in depends]
    if missing:
        fail("Depends lacks %r: %s" % (missing, fields["Depends"]))
    others = [d for d in depends if re.match(r"libwebkit", d) and d not in toolkit.values()]
    if others:
        fail("Depends names another toolkit's engine %r: %s" % (others, fields["Depends"]))
    # Versions come from the shared libraries' symbols files, not from a hand-written list.
    gtk = next(p for n, p in toolkit.items() if n.startswith("libgtk-"))
    if not re.search(r"%s \(>= [^)]+\)" % re.escape(gtk), fields["Depends"]):
        fail("%s carries no minimum version: %s" % (gtk, fields["Depends"]))
    if fields["Recommends"] != "xdg-utils":
        fail("Recommends is %r" % fields["Recommends"])


def check_files(deb):
    listing = run(["dpkg-deb", "-c", deb])
    print(listing, flush=True)
    files = set()
    for line in listing.splitlines():
        mode, path = line.split()[0], line.split()[5]
        if not mode.startswith("d"):
            files.add(path)
            if path == "./usr/bin/marbleway" and not mode.startswith("-rwxr-xr-x"):
                fail("the executable's mode is %s" % mode)
    if files != EXPECTED_FILES:
        fail("the package holds %r, expected %r" % (sorted(files), sorted(EXPECTED_FILES)))


def desktop_entry(path):
    entry = {}
    with open(path) as f:
        lines = f.read().splitlines()
    if lines[0] != "[Desktop Entry]":
        fail("the desktop entry starts with %r" % lines[0])
    for line in lines[1:]:
        key, _, value = line.partition("=")
        entry[key] = value
    return entry


def check_unpacked(root):
    desktop = os.path.join(root, "usr/share/applications/marbleway.desktop")
    validate = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True)
    if validate.returncode != 0 or validate.stdout.strip():
        fail("desktop-file-validate: %s%s" % (validate.stdout, validate.stderr))
    entry = desktop_entry(desktop)
    print("desktop entry: %r" % entry, flush=True)
    expected = {"Type": "Application", "Name": "Marbleway", "Exec": "marbleway",
                "Icon": "marbleway", "Terminal": "false"}
    wrong = {k: entry.get(k) for k, v in expected.items() if entry.get(k) != v}
    if wrong:
        fail("desktop entry fields %r, expected %r" % (wrong, expected))
    if not os.access(os.path.join(root, "usr/bin", entry["Exec"]), os.X_OK):
        fail("Exec names no executable of the package")
    # The icon's size is the size of the directory it sits in.
    with open(os.path.join(root, "usr/share/icons/hicolor/256x256/apps/marbleway.png"), "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[16:24] != (256).to_bytes(4, "big") * 2:
        fail("the icon is not a 256x256 PNG")


def window_of(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name",
                            "^Marbleway$"], capture_output=True, text=True)
    ids = found.stdout.split()
    return ids[0] if ids else None


def colours(window, shot):
    """How many colours the window shows."""
    if subprocess.run(["import", "-window", window, shot], capture_output=True).returncode != 0:
        return 0
    counted = subprocess.run(["convert", shot, "-format", "%k", "info:"], capture_output=True,
                             text=True)
    return int(counted.stdout) if counted.returncode == 0 and counted.stdout.isdigit() else 0


def start_installed(root, shots):
    exe = os.path.join(root, "usr/bin/marbleway")
    log = tempfile.TemporaryFile(mode="w+")
    proc = subprocess.Popen([exe], cwd=root, stdout=log, stderr=subprocess.STDOUT)
    try:
        def shown():
            if proc.poll() is not None:
                log.seek(0)
                fail("it ended with status %d:\n%s" % (proc.returncode, log.read()))
            return window_of(proc.pid)

        window = eventually("the installed executable's window did not come up", 30, shown)
        os.makedirs(shots, exist_ok=True)
        shot = os.path.join(shots, "package.png")
        # The page's text alone gives a few hundred colours (antialiasing), its logo thousands.
        eventually("the window did not show the page with its logo", 30,
                   lambda: colours(window, shot) > 1000)
        proc.send_signal(signal.SIGTERM)
        status = proc.wait(timeout=30)
        if status != 0:
            log.seek(0)
            fail("after SIGTERM it ended with status %d:\n%s" % (status, log.read()))
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--shots", required=True)
    parser.add_argument("--webkit", required=True, choices=sorted(WEBKIT_LIBRARY))
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="quorin-package-") as tmp:
        build_dir = os.path.realpath(args.build_dir)
        toolkit = toolkit_packages(os.path.join(build_dir, "marbleway"), args.webkit)
        deb = build_package(args.cpack, build_dir, os.path.join(tmp, "out"))
        check_fields(deb, toolkit)
        check_files(deb)
        root = os.path.join(tmp, "root")
        run(["dpkg-deb", "-x", deb, root])
        check_unpacked(root)
        start_installed(root, args.shots)
    print("PASS", flush=True)


if __name__ == "__main__":
    main()
