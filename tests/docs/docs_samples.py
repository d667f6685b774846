#!/usr/bin/env python3
"""Keeps the documentation's code samples in step with files that the build compiles or a test
runs. In README.md and docs/*.md, every fenced block whose info string is one of SAMPLE_LANGUAGES
must follow (as the previous non-blank line) a marker

    <!-- sample: path/from/the/repository/root -->          the block is the whole file
    <!-- sample: path/from/the/repository/root#name -->     the block is the named region

A named region is the lines strictly between the one line of the file containing "sample: name"
and the next line containing "end sample", with their common indentation removed; the block's own
indentation (inside a list, say) is removed the same way. Trailing blank lines do not count. The
file must be named by a CMake file, the Makefile or a test script (.py, .sh) of the repository,
which is how a reader can tell that something compiles or runs it. Output and commands that are
not run go in blocks marked `text`, which are not checked unless a marker precedes them (output
that a test compares, say).

    docs_samples.py ROOT          checks the pages under ROOT; prints one line per fault
    docs_samples.py ROOT --update first rewrites every marked block from the file it names
"""

import os
import re
import sys

SAMPLE_LANGUAGES = {"cpp", "c++", "js", "ts", "cmake", "sh", "bash", "html", "json", "py"}
MARKER = re.compile(r"^\s*<!--\s*sample:\s*([^#\s]+)(?:#(\S+))?\s*-->\s*$")
FENCE = re.compile(r"^(\s*)(`{3,}|~{3,})(.*)$")
# Files whose mention shows that a build or a test uses a file.
USER_NAMES = re.compile(r"(^CMakeLists\.txt$|\.cmake$|^Makefile$|\.py$|\.sh$)")
SKIPPED_DIRS = {".git", "node_modules", "dist"}


def pages(root):
    found = [os.path.join(root, "README.md")] if os.path.isfile(os.path.join(root, "README.md")) else []
    docs = os.path.join(root, "docs")
    if os.path.isdir(docs):
        found += sorted(os.path.join(docs, n) for n in os.listdir(docs) if n.endswith(".md"))
    return found


def blocks(lines):
    """(first line number, info word, body lines, the previous non-blank line) of each fence."""
    i, previous = 0, ""
    while i < len(lines):
        opening = FENCE.match(lines[i])
        if not opening:
            if lines[i].strip():
                previous = lines[i]
            i += 1
            continue
        fence, info = opening.group(2), opening.group(3).strip()
        start, body = i, []
        i += 1
        while i < len(lines):
            closing = FENCE.match(lines[i])
            if closing and closing.group(2)[0] == fence[0] and len(closing.group(2)) >= len(fence) \
                    and not closing.group(3).strip():
                break
            body.append(lines[i])
            i += 1
        yield start + 1, (info.split() or [""])[0].lower(), body, previous
        previous = lines[i] if i < len(lines) else ""
        i += 1


def dedent(lines):
    while lines and not lines[-1].strip():
        lines = lines[:-1]
    indents = [len(l) - len(l.lstrip()) for l in lines if l.strip()]
    cut = min(indents) if indents else 0
    return [l[cut:].rstrip() for l in lines]


def region(lines, name):
    """The named region's lines, or an error text."""
    begin = re.compile(r"sample:\s*" + re.escape(name) + r"(?![\w.-])")
    starts = [i for i, l in enumerate(lines) if begin.search(l)]
    if len(starts) != 1:
        return None, ("has no line with 'sample: %s'" % name if not starts
                      else "has %d lines with 'sample: %s' (lines %s)"
                      % (len(starts), name, ", ".join(str(s + 1) for s in starts)))
    for end in range(starts[0] + 1, len(lines)):
        if "end sample" in lines[end]:
            return lines[starts[0] + 1:end], None
    return None, "has no 'end sample' line after 'sample: %s' (line %d)" % (name, starts[0] + 1)


def used_names(root):
    """The text of every CMake file, Makefile and test script in the repository."""
    texts = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in SKIPPED_DIRS and not d.startswith("build")]
        for name in files:
            if USER_NAMES.search(name):
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                    texts.append(f.read())
    return "\n".join(texts)


def first_difference(want, got):
    for n, (w, g) in enumerate(zip(want, got)):
        if w != g:
            return "line %d of the block reads %r, the file has %r" % (n + 1, g, w)
    if len(want) != len(got):
        return "the block has %d lines, the file has %d" % (len(got), len(want))
    return None


def check_block(root, path, lineno, info, body, previous, users):
    where = "%s:%d: ```%s block" % (os.path.relpath(path, root), lineno, info)
    marker = MARKER.match(previous)
    if not marker:
        return ["%s: no '<!-- sample: <path> -->' or '<!-- sample: <path>#<name> -->' on the line "
                "before it (found %r); a block that is not a sample takes the info string 'text'"
                % (where, previous.strip())]
    relative, name = marker.group(1), marker.group(2)
    file = os.path.normpath(os.path.join(root, relative))
    if os.path.isabs(relative) or not file.startswith(os.path.normpath(root) + os.sep):
        return ["%s: the sample path %s is not inside the repository" % (where, relative)]
    if not os.path.isfile(file):
        return ["%s: the sample file %s does not exist" % (where, relative)]
    with open(file, encoding="utf-8") as f:
        lines = f.read().splitlines()
    label = relative + ("#" + name if name else "")
    if name:
        lines, problem = region(lines, name)
        if problem:
            return ["%s: %s %s" % (where, relative, problem)]
    difference = first_difference(dedent(lines), dedent(body))
    faults = ["%s differs from %s: %s" % (where, label, difference)] if difference else []
    base = os.path.basename(relative)
    if not USER_NAMES.search(base) and relative not in users and base not in users:
        faults.append("%s: %s is named by no CMake file, Makefile or test script (.py, .sh), so "
                      "nothing shows that a test compiles or runs it" % (where, relative))
    return faults


def sample_lines(root, relative, name):
    """The lines a marker names, or None when they cannot be read."""
    file = os.path.join(root, relative)
    if not os.path.isfile(file):
        return None
    with open(file, encoding="utf-8") as f:
        lines = f.read().splitlines()
    if name:
        lines, _ = region(lines, name)
    return dedent(lines) if lines is not None else None


def update(root):
    """Rewrites each marked block of each page with the lines its marker names."""
    for path in pages(root):
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        out, taken = [], 0
        for lineno, _, body, previous in blocks(lines):
            marker = MARKER.match(previous)
            wanted = marker and sample_lines(root, marker.group(1), marker.group(2))
            if wanted is None or not marker:
                continue
            indent = FENCE.match(lines[lineno - 1]).group(1)
            out += lines[taken:lineno]
            out += [indent + l if l else "" for l in wanted]
            taken = lineno + len(body)
        out += lines[taken:]
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(out) + "\n")


def check(root):
    users = used_names(root)
    faults = []
    for path in pages(root):
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        for lineno, info, body, previous in blocks(lines):
            if info in SAMPLE_LANGUAGES or MARKER.match(previous):
                faults += check_block(root, path, lineno, info, body, previous, users)
    return faults


def main():
    root = os.path.realpath(sys.argv[1])
    if sys.argv[2:] == ["--update"]:
        update(root)
    faults = check(root)
    for fault in faults:
        print(fault)
    print("%s: %s" % ("FAIL" if faults else "PASS", ", ".join(os.path.relpath(p, root)
                                                         for p in pages(root))))
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
