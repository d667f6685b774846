#!/usr/bin/env python3
"""The samples checker on small made-up repositories: each case is a page and the files it names,
and the one fault expected (or none)."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import docs_samples  # noqa: E402

FILES = {
    "CMakeLists.txt": "add_executable(hello s/hello.cpp s/parts.cpp)\n",
    "s/hello.cpp": "int main() {\n  return 0;\n}\n",
    "s/parts.cpp": "// sample: first\n  int a = 1;\n    int b = 2;\n// end sample\n"
                   "// sample: firstly\nint c;\n// end sample\n// sample: open\nint d;\n",
    "s/unused.cpp": "int x;\n",
}

CASES = [
    ("whole file", "<!-- sample: s/hello.cpp -->\n```cpp\nint main() {\n  return 0;\n}\n```\n", None),
    ("blank line between marker and block",
     "<!-- sample: s/hello.cpp -->\n\n```c++\nint main() {\n  return 0;\n}\n\n```\n", None),
    ("named region, indentation kept relative and the block inside a list",
     "- a:\n  <!-- sample: s/parts.cpp#first -->\n  ```cpp\n  int a = 1;\n    int b = 2;\n  ```\n", None),
    ("a name that is the start of another name", "<!-- sample: s/parts.cpp#firstly -->\n```cpp\nint c;\n```\n",
     None),
    ("text and unmarked languages are exempt", "```text\nanything\n```\n```\nplain\n```\n", None),
    ("a text block with a marker is checked too",
     "<!-- sample: s/hello.cpp -->\n```text\nint main() {\n}\n```\n", "line 2 of the block reads '}'"),
    ("no marker", "Some prose.\n```js\nx();\n```\n",
     "page.md:2: ```js block: no '<!-- sample: <path> -->'"),
    ("marker not on the previous non-blank line",
     "<!-- sample: s/hello.cpp -->\nprose\n```cpp\nint main() {\n  return 0;\n}\n```\n", "found 'prose'"),
    ("a line differs", "<!-- sample: s/hello.cpp -->\n```cpp\nint main() {\n  return 1;\n}\n```\n",
     "differs from s/hello.cpp: line 2 of the block reads '  return 1;', the file has '  return 0;'"),
    ("block shorter than the file", "<!-- sample: s/hello.cpp -->\n```cpp\nint main() {\n```\n",
     "the block has 1 lines, the file has 3"),
    ("relative indentation differs", "<!-- sample: s/parts.cpp#first -->\n```cpp\nint a = 1;\nint b = 2;\n```\n",
     "line 2 of the block reads 'int b = 2;'"),
    ("unknown region", "<!-- sample: s/parts.cpp#nope -->\n```cpp\nint a;\n```\n",
     "s/parts.cpp has no line with 'sample: nope'"),
    ("region never ended", "<!-- sample: s/parts.cpp#open -->\n```cpp\nint d;\n```\n",
     "has no 'end sample' line after 'sample: open' (line 8)"),
    ("missing file", "<!-- sample: s/gone.cpp -->\n```sh\nls\n```\n", "the sample file s/gone.cpp does not exist"),
    ("outside the repository", "<!-- sample: ../x.cpp -->\n```sh\nls\n```\n", "is not inside the repository"),
    ("a file nothing uses", "<!-- sample: s/unused.cpp -->\n```cpp\nint x;\n```\n",
     "s/unused.cpp is named by no CMake file"),
    ("a CMake file is used by being one", "<!-- sample: CMakeLists.txt -->\n```cmake\n"
     "add_executable(hello s/hello.cpp s/parts.cpp)\n```\n", None),
]


def make_repository(root, page):
    for path, text in FILES.items():
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), "w") as f:
            f.write(text)
    os.makedirs(os.path.join(root, "docs"))
    with open(os.path.join(root, "docs", "page.md"), "w") as f:
        f.write(page)


class DocsSamplesTest(unittest.TestCase):
    def test_update_rewrites_stale_blocks_only(self):
        page = ("# Page\n\n- item\n  <!-- sample: s/parts.cpp#first -->\n  ```cpp\n  old\n  ```\n"
                "```js\nunmarked();\n```\n<!-- sample: s/hello.cpp -->\n```cpp\n```\nend\n")
        with tempfile.TemporaryDirectory() as root:
            make_repository(root, page)
            docs_samples.update(root)
            with open(os.path.join(root, "docs", "page.md")) as f:
                updated = f.read()
            self.assertEqual(updated, "# Page\n\n- item\n  <!-- sample: s/parts.cpp#first -->\n  ```cpp\n"
                             "  int a = 1;\n    int b = 2;\n  ```\n```js\nunmarked();\n```\n"
                             "<!-- sample: s/hello.cpp -->\n```cpp\nint main() {\n  return 0;\n}\n```\nend\n")
            faults = docs_samples.check(root)
            self.assertEqual(len(faults), 1, faults)
            self.assertIn("```js block: no '<!-- sample:", faults[0])

    def test_cases(self):
        for name, page, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                make_repository(root, page)
                faults = docs_samples.check(root)
                if expected is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertEqual(len(faults), 1, faults)
                    self.assertIn(expected, faults[0])
                    self.assertTrue(faults[0].startswith("docs/page.md:"), faults[0])


if __name__ == "__main__":
    unittest.main()
