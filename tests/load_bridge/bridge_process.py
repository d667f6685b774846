"""A running executable seen from outside: its output lines as they arrive, waits for a line,
its memory from /proc, and its end after a signal. Standard library only; every wait is bounded."""

import signal
import subprocess
import threading
import time


class Process:
    def __init__(self, args, env=None):
        self.args = args
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     env=env, text=True, bufsize=1, errors="replace")
        self.lines = []
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            with self.changed:
                self.lines.append(line.rstrip("\n"))
                self.changed.notify_all()
        with self.changed:
            self.lines.append(None)  # end of output
            self.changed.notify_all()

    def output(self):
        with self.changed:
            return "\n".join(l for l in self.lines if l is not None)

    def wait_line(self, predicate, timeout):
        """The first line satisfying `predicate`, or None when the output ended or `timeout`
        passed without one."""
        deadline = time.monotonic() + timeout
        seen = 0
        with self.changed:
            while True:
                while seen < len(self.lines):
                    line = self.lines[seen]
                    seen += 1
                    if line is None:
                        return None
                    if predicate(line):
                        return line
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.changed.wait(left)

    def status(self):
        """VmRSS, VmHWM (KiB) and Threads of the process; empty once it has ended."""
        found = {}
        try:
            with open("/proc/%d/status" % self.proc.pid) as status:
                for line in status:
                    key, _, value = line.partition(":")
                    if key in ("VmRSS", "VmHWM", "Threads"):
                        found[key] = int(value.split()[0])
        except OSError:
            return {}
        return found if len(found) == 3 else {}

    def send_signal(self, signum):
        if self.proc.poll() is None:
            self.proc.send_signal(signum)

    def wait(self, timeout):
        """The exit status, or None (and the process killed) when it did not end in time."""
        try:
            status = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            status = None
        self.reader.join(timeout=5)
        self.proc.stdout.close()
        return status

    def stop(self, signum=signal.SIGTERM, timeout=30):
        self.send_signal(signum)
        return self.wait(timeout)


class MemorySampler:
    """Samples a process's status every few milliseconds while in use (`with`); keeps the peaks.
    VmHWM covers what happened between two samples. A process whose threads pass `max_threads`
    is killed at once (`runaway`): left alone it would take the machine's threads from
    everything else running."""

    def __init__(self, process, interval=0.005, max_threads=None):
        self.process = process
        self.interval = interval
        self.max_threads = max_threads
        self.runaway = False
        self.peak_rss = 0
        self.peak_hwm = 0
        self.peak_threads = 0
        self.samples = 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def _run(self):
        while not self._stop.is_set():
            status = self.process.status()
            if not status:
                return
            self.peak_rss = max(self.peak_rss, status["VmRSS"])
            self.peak_hwm = max(self.peak_hwm, status["VmHWM"])
            self.peak_threads = max(self.peak_threads, status["Threads"])
            self.samples += 1
            if self.max_threads is not None and status["Threads"] > self.max_threads:
                self.runaway = True
                self.process.proc.kill()
                return
            self._stop.wait(self.interval)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join(timeout=5)
        return False
