#!/usr/bin/env python3
"""Prints the Debian package source this machine's apt uses, as two lines:

    main URI
    security URI

read from /etc/apt/sources.list.d/*.sources (deb822) and /etc/apt/sources.list (one-line form).
The main source is the first binary source of the machine's own release (its suite is the
release's code name, e.g. "bookworm"), the security source the first one of "<code name>-security".
A root of another release is made from the same places. Exits with status 1, saying why, when
there is no such source (a machine that is not Debian's, say)."""

import glob
import os
import re
import sys


def codename(os_release="/etc/os-release"):
    with open(os_release) as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            if key == "VERSION_CODENAME":
                return value.strip('"')
    return ""


def deb822_entries(text):
    """(uris, suites) of each enabled binary stanza of a .sources file."""
    for stanza in re.split(r"\n\s*\n", text):
        fields, key = {}, None
        for line in stanza.splitlines():
            if line.startswith("#") or not line.strip():
                continue
            if line[0] in " \t" and key:
                fields[key] += " " + line.strip()  # a continuation line
                continue
            key, _, value = line.partition(":")
            key = key.strip().lower()
            fields[key] = value.strip()
        if "deb" not in fields.get("types", "").split() or fields.get("enabled", "yes").lower() == "no":
            continue
        yield fields.get("uris", "").split(), fields.get("suites", "").split()


def one_line_entries(text):
    """(uris, suites) of each binary line of a sources.list file."""
    for line in text.splitlines():
        line = re.sub(r"\[[^]]*\]", " ", line.split("#", 1)[0]).split()
        if len(line) >= 3 and line[0] == "deb":
            yield [line[1]], [line[2]]


def sources(etc="/etc/apt"):
    found = []
    for path in sorted(glob.glob(os.path.join(etc, "sources.list.d", "*.sources"))):
        with open(path) as f:
            found += deb822_entries(f.read())
    lists = [os.path.join(etc, "sources.list")] + sorted(glob.glob(os.path.join(etc, "sources.list.d", "*.list")))
    for path in lists:
        if os.path.isfile(path):
            with open(path) as f:
                found += one_line_entries(f.read())
    return found


def first_uri(entries, suite):
    for uris, suites in entries:
        if suite in suites and uris:
            return uris[0].rstrip("/")
    return None


def main():
    release = codename()
    if not release:
        sys.exit("apt_source: /etc/os-release names no release code name")
    entries = sources()
    main_uri = first_uri(entries, release)
    security_uri = first_uri(entries, release + "-security")
    if not main_uri or not security_uri:
        sys.exit("apt_source: apt has no Debian source for %s and %s-security; a Debian 13 root is "
                 "made from the Debian package source of a Debian machine" % (release, release))
    print(main_uri)
    print(security_uri)


if __name__ == "__main__":
    main()
