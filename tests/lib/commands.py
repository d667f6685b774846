"""Running a build step from a test: a command that must succeed within a time. Standard library
only."""

import subprocess

from desktop import fail


def run(what, command, timeout, **kwargs):
    """Runs `command`, failing the test with its output unless it ends well within `timeout` s."""
    print("$ " + " ".join(command), flush=True)
    try:
        result = subprocess.run(command, capture_output=True, text=True, timeout=timeout, **kwargs)
    except subprocess.TimeoutExpired as e:
        fail("%s did not finish within %d s; output:\n%s" % (what, timeout, e.stdout or ""))
    if result.returncode != 0:
        fail("%s failed with status %d:\n%s%s" % (what, result.returncode, result.stdout, result.stderr))
    return result
