#!/usr/bin/env python3
"""The three Marbleway executables seen from outside: the debug command line and its exit
statuses, the start and shutdown lines of a debug build on SIGINT, and builds without a display."""

import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from shutdown import SHUTDOWN_SEQUENCE  # noqa: E402

BUILD = os.environ["MARBLEWAY_BUILD"]
DEBUG = os.path.join(BUILD, "marbleway-debug")
PROD = os.path.join(BUILD, "marbleway")
BRIDGE = os.path.join(BUILD, "marbleway-bridge")

HELP_TAIL = (
    "Flags:\n"
    "\n"
    "  -help\n"
    "    \tGet help on the 'Marbleway' command.\n"
    "  -loglevel string\n"
    "    \tSets the log level [debug|info|error|panic|fatal]. Default debug (default \"debug\")\n"
    "\n"
)
TITLE = "Marbleway - Debug Build\n" + "-" * 23 + "\n"


def run(args, env=None, timeout=30):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout, env=env)


class DebugCommandLine(unittest.TestCase):
    def test_help_prints_title_banner_and_flags_without_starting(self):
        out = run([DEBUG, "-help"])
        self.assertEqual(out.returncode, 0)
        self.assertTrue(out.stdout.startswith(TITLE), out.stdout)
        self.assertIn("v1.16.6", out.stdout)
        self.assertTrue(out.stdout.endswith(HELP_TAIL), out.stdout)
        self.assertNotIn("\x1b", out.stdout)  # piped: no escape sequences
        self.assertNotIn("level=", out.stdout)  # the application did not start

    def test_bad_flags_print_the_error_once_then_the_help(self):
        cases = [
            (["-x"], "Error: flag provided but not defined: -x\n\n"),
            (["-loglevel"], "Error: flag needs an argument: -loglevel\n\n"),
        ]
        for args, error in cases:
            with self.subTest(args=args):
                out = run([DEBUG] + args)
                self.assertEqual(out.returncode, 2)
                self.assertTrue(out.stdout.startswith(TITLE + error), out.stdout)
                self.assertEqual(out.stdout.count("Error: "), 1)
                self.assertTrue(out.stdout.endswith(HELP_TAIL), out.stdout)
                self.assertNotIn("level=", out.stdout)


def lines_of(text, prefix):
    return [l for l in text.splitlines() if prefix in l]


class Lifecycle(unittest.TestCase):
    def start(self, args):
        proc = subprocess.Popen([DEBUG] + args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, bufsize=1)
        seen = []
        deadline = time.monotonic() + 30
        for line in proc.stdout:
            seen.append(line)
            if "Got Event" in line and "quorin:ready" in line:
                break
            if time.monotonic() > deadline:
                proc.kill()
                self.fail("the page never became ready:\n" + "".join(seen))
        return proc, seen

    def test_sigint_shuts_down_in_order_with_status_zero(self):
        proc, seen = self.start([])
        proc.send_signal(signal.SIGINT)
        rest, _ = proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 0)
        output = "".join(seen) + rest
        expected = SHUTDOWN_SEQUENCE
        positions = []
        for text in expected:
            at = output.find('msg="' + text + '"')
            self.assertNotEqual(at, -1, text + " missing in:\n" + output)
            positions.append(at)
        self.assertEqual(positions, sorted(positions), output)
        # The dispatcher's worker takes the stop hand-over and logs as it ends, concurrently with
        # Shutdown's own line; it only has to come before the hub stops.
        stopping = output.find('msg="[IPC] Stopping"')
        self.assertTrue(positions[4] < stopping < positions[7], output)

    def test_loglevel_flag_sets_the_level(self):
        proc = subprocess.Popen([DEBUG, "-loglevel", "info"], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, bufsize=1)
        seen = []
        for line in proc.stdout:
            seen.append(line)
            if "[WebView] Running..." in line:
                break
        proc.send_signal(signal.SIGTERM)
        rest, _ = proc.communicate(timeout=30)
        output = "".join(seen) + rest
        self.assertEqual(proc.returncode, 0)
        self.assertIn('level=info msg="[App] Starting"', output)
        self.assertNotIn("level=debug", output)

    def test_unknown_level_falls_back_to_debug_with_a_warning(self):
        proc, seen = self.start(["-loglevel=trace"])
        proc.send_signal(signal.SIGTERM)
        rest, _ = proc.communicate(timeout=30)
        output = "".join(seen) + rest
        self.assertIn("level=warning msg=\"Log level 'trace' not recognised. Setting to Debug.\"",
                      output)
        self.assertIn("level=debug", output)


class BridgeBuild(unittest.TestCase):
    def test_sigterm_ends_the_bridge_build_with_status_zero(self):
        env = dict(os.environ, QUORIN_BRIDGE_ADDRESS="127.0.0.1:0")
        proc = subprocess.Popen([BRIDGE], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, bufsize=1, env=env)
        seen = []
        for line in proc.stdout:
            seen.append(line)
            if "[Bridge] Bridge mode started." in line:
                break
        proc.send_signal(signal.SIGTERM)
        rest, _ = proc.communicate(timeout=30)
        # Stopped on request: a normal end, not a failure of Run.
        self.assertEqual(proc.returncode, 0, "".join(seen) + rest)


class NoDisplay(unittest.TestCase):
    ENV = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}

    def test_prod_without_display_logs_one_error_and_exits_non_zero(self):
        out = run([PROD], env=self.ENV)
        self.assertEqual(out.returncode, 1)
        lines = [l for l in out.stdout.splitlines() if l]
        self.assertEqual(len(lines), 1, out.stdout)
        self.assertIn('level=error msg="[App] cannot open a window: no display"', lines[0])

    def test_debug_without_display_says_why_and_exits_non_zero(self):
        out = run([DEBUG], env=self.ENV)
        self.assertEqual(out.returncode, 1, out.stdout)
        starting = out.stdout.find('level=info msg="[App] Starting"')
        why = out.stdout.find('level=error msg="[App] cannot open a window: no display"')
        self.assertNotEqual(starting, -1, out.stdout)
        self.assertGreater(why, starting, out.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
