#!/usr/bin/env python3
"""Faults in a real terminal (tmux): on the main thread or a worker's,
the terminal is given back for good and the file ends on a whole line.
Registered only for builds without a sanitizer, whose runtime takes
faults and signals to other threads over.

    faults_test.py PROGRAM"""
import ctypes
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session_test import PROGRAM, Pane, running, run_ways_out, send  # noqa: E402  (takes PROGRAM from the arguments)

TGKILL = {"x86_64": 234, "aarch64": 131, "i686": 270}.get(os.uname().machine, 234)  # the system call's number


class Faults(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quorvex-faults-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.pane = Pane(self.dir)
        self.addCleanup(lambda: self.pane.close())

    def on_another_thread(self, number):
        # A fault on a worker's thread: tgkill to a task not the main one.
        # With one CPU the entries are composed on the main thread alone.
        def act(p):
            pid = p.pid()
            others = [int(t) for t in os.listdir(f"/proc/{pid}/task") if int(t) != pid]
            if not others and len(os.sched_getaffinity(pid)) < 2:
                self.skipTest("one CPU: no worker threads")
            self.assertTrue(others, "no second thread")
            libc = ctypes.CDLL(None, use_errno=True)
            self.assertEqual(libc.syscall(TGKILL, pid, others[0], number), 0)
        return act

    def test_a_fault_on_any_thread_gives_the_terminal_back_for_good(self):
        run_ways_out(self, [(f"{signal.Signals(number).name} {where}", running(act(number)), 128 + number)
                            for number in (signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL,
                                           signal.SIGABRT, signal.SIGSYS, signal.SIGTRAP)
                            for where, act in (("on the main thread", send),
                                               ("on a worker's thread", self.on_another_thread))])

    def test_killed_by_a_fault_at_random_moments_no_line_is_torn(self):
        import random
        rng = random.Random(11)
        for n in range(12):
            number = (signal.SIGSEGV, signal.SIGBUS, signal.SIGABRT)[n % 3]
            with self.subTest(n=n, signal=number):
                big = os.path.join(self.dir, "big.htm")
                p = subprocess.Popen([PROGRAM], cwd=self.dir, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                     preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)))
                p.stdin.write(b"100000000\nbig\n42\n")
                p.stdin.close()
                time.sleep(0.05 + rng.random() * 0.3)
                p.send_signal(number)
                self.assertEqual(p.wait(timeout=10), -number)
                if os.path.exists(big):
                    with open(big, "rb") as f:
                        content = f.read()
                    self.assertTrue(content == b"" or content.endswith(b" <br>\r\n"), content[-80:])
                    os.remove(big)


# Runs again and again at random moments: slow.
SLOW = ("test_killed_by_a_fault_at_random_moments_no_line_is_torn",)

if __name__ == "__main__":
    if not shutil.which("tmux"):
        print("tmux not found: terminal sessions skipped", file=sys.stderr)
        sys.exit(1 if os.environ.get("CI") == "true" else 77)
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    import chosen_tests
    chosen_tests.run(sys.modules[__name__], SLOW)
