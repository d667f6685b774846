#!/usr/bin/env python3
"""quorin-new from an installed package: it refuses names it cannot use and folders that exist;
the project it writes, in a folder outside the repository, configures without being told where
quorin is, builds (page, program, typed declarations checked by tsc), and passes its own ctest,
the window test through WebDriver included. A page that misreads an event's payload then fails
the build."""

import argparse
import os
import re
import subprocess
import sys
import tempfile


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def run(what, command, timeout, ok=True, **kwargs):
    print("$ " + " ".join(command), flush=True)
    try:
        result = subprocess.run(command, capture_output=True, text=True, timeout=timeout, **kwargs)
    except subprocess.TimeoutExpired as e:
        fail("%s did not finish within %d s; output:\n%s" % (what, timeout, e.stdout or ""))
    if ok and result.returncode != 0:
        fail("%s failed with status %d:\n%s%s" % (what, result.returncode, result.stdout, result.stderr))
    return result


def mentions(root, needles):
    """Text files under root that name one of the folders in needles as a whole path."""
    patterns = [(n, re.compile(r"(?<![\w.-])%s(?![\w.-])" % re.escape(n))) for n in needles]
    found = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in ("node_modules", "build")]
        for name in files:
            with open(os.path.join(folder, name), "rb") as f:
                text = f.read().decode("utf-8", "replace")
            found += ["%s mentions %s" % (os.path.join(folder, name), n)
                      for n, pattern in patterns if pattern.search(text)]
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--generator", required=True)
    parser.add_argument("--cxx", required=True)
    parser.add_argument("--cmake", default="cmake")
    args = parser.parse_args()
    build_dir = os.path.realpath(args.build_dir)
    source_dir = os.path.realpath(args.source_dir)

    with tempfile.TemporaryDirectory(prefix="quorin-starter-") as tmp:
        prefix = os.path.join(tmp, "prefix")
        run("install", [args.cmake, "--install", build_dir, "--prefix", prefix], 120)
        new = os.path.join(prefix, "bin", "quorin-new")
        work = os.path.join(tmp, "work")
        os.mkdir(work)

        # (arguments, exit status, what standard error says)
        refusals = [
            (["Todo"], 2, "'Todo' is not a name for an application"),
            (["1st"], 2, "'1st' is not a name for an application"),
            (["to_do"], 2, "'to_do' is not a name for an application"),
            (["todo-"], 2, "'todo-' is not a name for an application"),
            (["../todo"], 2, "'../todo' is not a name for an application"),
            ([], 2, "usage: quorin-new <name>"),
            (["a", "b"], 2, "usage: quorin-new <name>"),
        ]
        os.mkdir(os.path.join(work, "taken"))
        refusals.append((["taken"], 1, "quorin-new: taken already exists"))
        for arguments, status, said in refusals:
            result = run("quorin-new " + " ".join(arguments), [new] + arguments, 30, ok=False, cwd=work)
            if result.returncode != status or said not in result.stderr:
                fail("quorin-new %r: status %d, said %r" % (arguments, result.returncode, result.stderr))
        if sorted(os.listdir(work)) != ["taken"]:
            fail("a refused quorin-new left %r behind" % os.listdir(work))

        run("quorin-new", [new, "todo-list"], 30, cwd=work)
        project = os.path.join(work, "todo-list")
        leaks = mentions(project, [source_dir, build_dir])
        if leaks:
            fail("the new project refers to quorin's tree:\n" + "\n".join(leaks))

        # No prefix given: the project finds the installation quorin-new came from.
        project_build = os.path.join(project, "build")
        run("configure", [args.cmake, "-S", project, "-B", project_build, "-G", args.generator,
                          "-DCMAKE_CXX_COMPILER=" + args.cxx, "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF"],
            180, cwd=project)
        with open(os.path.join(project_build, "CMakeCache.txt")) as f:
            if "quorin_DIR:PATH=%s/lib/cmake/quorin" % prefix not in f.read():
                fail("find_package did not take quorin from the installation")
        run("build", [args.cmake, "--build", project_build, "-j", "4"], 600, cwd=project)
        for exe in ("todo-list", "todo-list-debug", "todo-list-bridge"):
            if not os.access(os.path.join(project_build, exe), os.X_OK):
                fail("the build made no " + exe)

        tests = run("ctest", ["ctest", "--output-on-failure"], 300, cwd=project_build)
        print(tests.stdout, flush=True)
        for name in ("todos_test", "window_test"):
            if not re.search(r"Test +#\d+: %s \.+ +Passed" % name, tests.stdout):
                fail("ctest did not pass %s:\n%s" % (name, tests.stdout))

        # The page's types are checked against the declared event.
        page = os.path.join(project, "frontend", "src", "main.ts")
        with open(page) as f:
            text = f.read()
        listener = 'window.quorin.Events.On("todos:changed", (total, left) =>'
        if listener not in text:
            fail("the page has no listener %r" % listener)
        with open(page, "w") as f:
            f.write(text.replace(listener, listener.replace("(total, left)", "(total: string, left)")))
        result = run("build with a wrong payload", [args.cmake, "--build", project_build], 300,
                     ok=False, cwd=project)
        if result.returncode == 0 or "Type 'number' is not assignable to type 'string'." not in result.stdout:
            fail("tsc let a listener of the wrong payload through:\n" + result.stdout + result.stderr)
    print("ok", flush=True)


if __name__ == "__main__":
    main()
