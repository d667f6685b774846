#!/usr/bin/env python3
"""quorin_package's own rules, each on a tiny project configured from scratch: where an icon goes
in the hicolor theme, what the desktop entry says, and the mistakes it stops the configuration
for, with their messages."""

import argparse
import concurrent.futures
import os
import struct
import subprocess
import tempfile
import unittest

ARGS = None


def png(width, height):
    return b"\x89PNG\r\n\x1a\n" + struct.pack(">I4sII", 13, b"IHDR", width, height) + b"\x08\x06\0\0\0"


ICONS = {"square.png": png(48, 48), "wide.png": png(48, 32), "icon.svg": b"<svg/>", "fake.png": b"GIF89a....",
         "large.png": png(1024, 1024)}

# name, the quorin_package calls, what the generated install rules or desktop entry must hold, or
# the configuration's error
CASES = [
    ("square PNG", 'quorin_package(TARGET app NAME my-app ICON square.png DESCRIPTION "Summary\nMore")',
     {"install": "share/icons/hicolor/48x48/apps", "desktop": "Comment=Summary\n"}, None),
    ("large PNG", "quorin_package(TARGET app NAME my-app ICON large.png DESCRIPTION d)",
     {"install": "share/icons/hicolor/1024x1024/apps"}, None),
    ("SVG", "quorin_package(TARGET app NAME my-app ICON icon.svg DESCRIPTION d)",
     {"install": "share/icons/hicolor/scalable/apps"}, None),
    ("title with a backslash and a tab",
     'quorin_package(TARGET app NAME my-app TITLE "A\\\\B\tC" ICON icon.svg DESCRIPTION d)',
     {"desktop": "Name=A\\\\B\\tC\n"}, None),
    ("non-square PNG", "quorin_package(TARGET app NAME my-app ICON wide.png DESCRIPTION d)", None,
     "is 48x32; the hicolor theme's directories take square icons"),
    ("not an image", "quorin_package(TARGET app NAME my-app ICON fake.png DESCRIPTION d)", None,
     "is neither a PNG nor an SVG"),
    ("no icon file", "quorin_package(TARGET app NAME my-app ICON none.png DESCRIPTION d)", None,
     "there is no icon"),
    ("no description", "quorin_package(TARGET app NAME my-app ICON icon.svg)", None, "DESCRIPTION is required"),
    ("not a package name", "quorin_package(TARGET app NAME My_App ICON icon.svg DESCRIPTION d)", None,
     "'My_App' is not a Debian package name"),
    ("not a target", "quorin_package(TARGET nope NAME my-app ICON icon.svg DESCRIPTION d)", None,
     "nope is not a target"),
    ("called twice", "quorin_package(TARGET app NAME my-app ICON icon.svg DESCRIPTION d)\n"
     "quorin_package(TARGET app NAME other ICON icon.svg DESCRIPTION d)", None,
     "this project already makes the package my-app"),
]


def configure(calls):
    with tempfile.TemporaryDirectory(prefix="quorin-package-helper-") as tmp:
        for name, data in ICONS.items():
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(data)
        with open(os.path.join(tmp, "app.c"), "w") as f:
            f.write("int main(void) { return 0; }\n")
        with open(os.path.join(tmp, "CMakeLists.txt"), "w") as f:
            f.write("cmake_minimum_required(VERSION 3.25)\nproject(p VERSION 2.0 LANGUAGES C)\n"
                    "include(%s)\nadd_executable(app app.c)\n%s\n" % (ARGS.helper, calls))
        build = os.path.join(tmp, "build")
        result = subprocess.run([ARGS.cmake, "-S", tmp, "-B", build, "-G", ARGS.generator],
                                capture_output=True, text=True, timeout=120)
        found = {"output": result.stdout + result.stderr, "status": result.returncode}
        if result.returncode == 0:
            with open(os.path.join(build, "cmake_install.cmake")) as f:
                found["install"] = f.read()
            with open(os.path.join(build, "quorin_package", "my-app.desktop")) as f:
                found["desktop"] = f.read()
        return found


class PackageHelperTest(unittest.TestCase):
    def test_cases(self):
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            results = list(pool.map(configure, [calls for _, calls, _, _ in CASES]))
        for (name, _, holds, error), found in zip(CASES, results):
            with self.subTest(name):
                if error:
                    self.assertNotEqual(found["status"], 0, found["output"])
                    self.assertIn(error, " ".join(found["output"].split()))
                    continue
                self.assertEqual(found["status"], 0, found["output"])
                for part, text in holds.items():
                    self.assertIn(text, found[part])
                self.assertIn("Exec=app\nIcon=my-app\n", found["desktop"])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--helper", required=True)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--generator", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=["package_helper_test"] + rest)
