#!/usr/bin/env python3
"""The toolkit choice (QuorinWebKit.cmake), each case on a tiny project configured from scratch
with pkg-config seeing only fake modules: the default is the first toolkit installed, a choice
is kept, the found target carries the toolkit's define, and a wrong or missing toolkit stops the
configuration with a message that says what to install."""

import argparse
import concurrent.futures
import os
import re
import subprocess
import tempfile
import unittest

ARGS = None

GTK3 = ["gtk+-3.0"]
T40, T41, T60 = GTK3 + ["webkit2gtk-4.0"], GTK3 + ["webkit2gtk-4.1"], ["gtk4", "webkitgtk-6.0"]

PROJECT = """cmake_minimum_required(VERSION 3.25)
project(p LANGUAGES NONE)
include(%s)
quorin_choose_webkit()
quorin_find_webkit(WEBKIT)
get_target_property(defs PkgConfig::WEBKIT INTERFACE_COMPILE_DEFINITIONS)
get_target_property(opts PkgConfig::WEBKIT INTERFACE_COMPILE_OPTIONS)
message(STATUS "chosen=${QUORIN_WEBKIT} defs=${defs} opts=${opts}")
"""

# name, installed modules, the -DQUORIN_WEBKIT given (None: none), the report expected or the
# configuration's error
CASES = [
    ("only 4.1: taken", T41, None, "chosen=4.1 defs=QUORIN_WEBKIT_API=41 opts=-DFAKE_gtk+-3.0;-DFAKE_webkit2gtk-4.1", None),
    ("4.0 and 4.1: 4.0 first", T40 + ["webkit2gtk-4.1"], None, "chosen=4.0 defs=QUORIN_WEBKIT_API=40", None),
    ("only GTK 4: 6.0", T60, None, "chosen=6.0 defs=QUORIN_WEBKIT_API=60 opts=-DFAKE_gtk4;-DFAKE_webkitgtk-6.0", None),
    ("WebKit 4.x without GTK 3: 6.0", ["webkit2gtk-4.0", "webkit2gtk-4.1"] + T60, None, "chosen=6.0", None),
    ("given beside the default", T40 + ["webkit2gtk-4.1"], "4.1", "chosen=4.1 defs=QUORIN_WEBKIT_API=41", None),
    ("nothing installed", [], None, None,
     "No web engine toolkit is installed: quorin needs GTK 3 with WebKit2GTK 4.0 or 4.1, or GTK 4 with "
     "WebKitGTK 6.0, found with pkg-config. Install the Debian packages libgtk-3-dev and "
     "libwebkit2gtk-4.1-dev (or libwebkit2gtk-4.0-dev)"),
    ("given but not installed", T41, "4.0", None,
     "QUORIN_WEBKIT is 4.0, but the pkg-config modules gtk+-3.0 webkit2gtk-4.0 are not installed. "
     "Install the Debian packages libgtk-3-dev libwebkit2gtk-4.0-dev (QUORIN_WEBKIT=4.0 scripts/setup.sh does)"),
    ("6.0 given but not installed", T41, "6.0", None,
     "Install the Debian packages libgtk-4-dev libwebkitgtk-6.0-dev"),
    ("not a toolkit", T41, "4", None,
     "QUORIN_WEBKIT is '4'; it takes 4.0 (GTK 3, WebKit2GTK 4.0), 4.1 (GTK 3, WebKit2GTK 4.1) or 6.0 "
     "(GTK 4, WebKitGTK 6.0)"),
]


def write_modules(folder, modules):
    os.makedirs(folder, exist_ok=True)
    for module in modules:
        with open(os.path.join(folder, module + ".pc"), "w") as f:
            f.write("Name: %s\nDescription: fake\nVersion: 1.0\nCflags: -DFAKE_%s\nLibs:\n" % (module, module))


def configure(tmp, modules, given, build="build"):
    env = dict(os.environ, PKG_CONFIG_LIBDIR=os.path.join(tmp, "pc"))
    env.pop("PKG_CONFIG_PATH", None)
    command = [ARGS.cmake, "-S", tmp, "-B", os.path.join(tmp, build), "-G", ARGS.generator]
    if given is not None:
        command.append("-DQUORIN_WEBKIT=" + given)
    result = subprocess.run(command, capture_output=True, text=True, timeout=120, env=env)
    return result.returncode, " ".join((result.stdout + result.stderr).split())


def run_case(modules, given):
    with tempfile.TemporaryDirectory(prefix="quorin-webkit-choice-") as tmp:
        with open(os.path.join(tmp, "CMakeLists.txt"), "w") as f:
            f.write(PROJECT % ARGS.helper)
        write_modules(os.path.join(tmp, "pc"), modules)
        return configure(tmp, modules, given)


class WebKitChoiceTest(unittest.TestCase):
    def test_cases(self):
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            results = list(pool.map(lambda c: run_case(c[1], c[2]), CASES))
        for (name, _, _, report, error), (status, output) in zip(CASES, results):
            with self.subTest(name):
                if error:
                    self.assertNotEqual(status, 0, output)
                    self.assertIn(error, output)
                    continue
                self.assertEqual(status, 0, output)
                self.assertIn(report, output)

    def test_choice_is_kept(self):
        """A build tree keeps the toolkit it took, also once an earlier one in the order appears; a
        new choice given to the same tree takes the new toolkit's modules and define."""
        with tempfile.TemporaryDirectory(prefix="quorin-webkit-choice-") as tmp:
            with open(os.path.join(tmp, "CMakeLists.txt"), "w") as f:
                f.write(PROJECT % ARGS.helper)
            write_modules(os.path.join(tmp, "pc"), T41)
            status, output = configure(tmp, T41, None)
            self.assertEqual(status, 0, output)
            self.assertIn("chosen=4.1", output)
            write_modules(os.path.join(tmp, "pc"), T40)
            status, output = configure(tmp, T40, None)
            self.assertEqual(status, 0, output)
            self.assertIn("chosen=4.1 defs=QUORIN_WEBKIT_API=41", output)
            status, output = configure(tmp, T40, "4.0")
            self.assertEqual(status, 0, output)
            self.assertTrue(re.search(r"chosen=4\.0 defs=QUORIN_WEBKIT_API=40 opts=-DFAKE_gtk\+-3\.0;-DFAKE_webkit2gtk-4\.0 ", output),
                            output)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--helper", required=True)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--generator", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=["webkit_choice_test"] + rest)
