#!/usr/bin/env python3
"""Every call the program makes to the system that can fail, made to fail
in turn, piped and at a pseudo-terminal, with and without a stop signal
arriving at that call; and the ways out no other test reaches (a stack
overflow, a terminal nobody reads, a stop sent to a worker's thread).

Each run must end within seconds with a documented status and at most one
line on standard error; its file must be a whole-line prefix of the full
run's; its transcript a prefix of the full run's transcript that shows the
file's last entry and at most the one after; the terminal's modes, its
autowrap and scroll region as before.

    failing_calls_test.py PROGRAM FAULT_SHIM"""
import concurrent.futures
import ctypes
import errno
import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest

PROGRAM = SHIM = None
COUNT = 8300  # windows of 2048 entries: the workers compose from 8,192 on
ANSWERS = b"%d\nout\n42\n" % COUNT
HEADING = b'<div align="center"><b>REFERENCES</b><br></div>\r\n'
RUN_SECONDS = 10
OLDER = b"an older bibliography\r\n"  # what the file held before a piped run
# The error numbers the README's table lists.
DOCUMENTED = {5, 6, 7, 15, 51, 52, 54, 55, 61, 62, 64, 67, 68, 70, 71, 72, 74, 75, 76}
AUTOWRAP_OFF, AUTOWRAP_ON = b"\x1b[?7l", b"\x1b[?7h"
REGION_SET, REGION_WHOLE = b"\x1b[1;24r", b"\x1b[r"

# How each kind of call can fail: errno values, "short" (fewer bytes than
# asked), "pass" (the call is made: only the stop signal comes there).
E = errno
FAILURES = {
    "pthread_create": [E.EAGAIN],
    "pthread_attr_init": [E.ENOMEM],
    "new": [E.ENOMEM],
    "open": [E.EINTR, E.ENOMEM, E.EIO, E.EMFILE, E.EACCES],
    "write": [E.EINTR, E.EAGAIN, E.EIO, E.ENOSPC, E.EFBIG, E.EDQUOT, E.EPIPE, "short"],
    "pwrite": [E.EINTR, E.EIO, E.ENOSPC, E.EFBIG, E.EDQUOT, "short"],
    "ftruncate": [E.EINTR, E.EIO, E.EFBIG],
    "read": [E.EINTR, E.EAGAIN, E.EIO, "short"],
    "poll": [E.EINTR, E.ENOMEM],
    "ppoll": [E.EINTR, E.ENOMEM],
    "tcsetattr": [E.EINTR, E.EIO],
    "ioctl": [E.EINTR, E.EIO],
    "flock": [E.EINTR, E.ENOLCK, E.EWOULDBLOCK],
    "fcntl": [E.EINTR, E.ENOLCK, E.EAGAIN],
    "close": [E.EINTR, E.EIO],
    "fstat": [E.EIO, E.ENOMEM, E.EOVERFLOW],
    "fallocate": [E.EINTR, E.EIO, E.ENOSPC, E.EOPNOTSUPP],
}
KINDS = list(FAILURES)  # in the shim's order
def calls_to_walk(count):
    return range(1, count + 1)


def environment(fault=None, counts=None):
    env = dict(os.environ, LD_PRELOAD=SHIM, QUORVEX_FAULT_CPUS="14")  # twelve workers and the line maker, whatever the machine
    env.pop("QUORVEX_FAULT", None)
    if fault:
        env["QUORVEX_FAULT"] = fault
    if counts:
        env["QUORVEX_FAULT_COUNTS"] = counts
    return env


class Run:
    """One run of the program, piped or at a pseudo-terminal."""

    def __init__(self, status, file, out, err, modes_kept=True):
        self.status, self.file, self.out, self.err, self.modes_kept = status, file, out, err, modes_kept


def run_piped(directory, env):
    # Over a file that holds something: the run empties it first.
    with open(os.path.join(directory, "out.htm"), "wb") as f:
        f.write(OLDER)
    p = subprocess.run([PROGRAM], input=ANSWERS, cwd=directory, env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=RUN_SECONDS)
    return Run(p.returncode, read_file(os.path.join(directory, "out.htm")), p.stdout, p.stderr)


def run_at_terminal(directory, env, read_terminal=True, act=None):
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    before = termios.tcgetattr(slave)
    p = subprocess.Popen([PROGRAM, str(COUNT), "out", "42"], cwd=directory, env=env, stdin=slave, stdout=slave,
                         stderr=subprocess.PIPE)
    out = bytearray()

    def drain():
        while True:
            ready, _, _ = select.select([master], [], [], 0.05)
            if ready:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    return
                if not chunk:
                    return
                out.extend(chunk)
            elif p.poll() is not None:
                return

    reader = threading.Thread(target=drain)
    if read_terminal:
        reader.start()
    status = None
    try:
        if act:
            act(p)
        status = p.wait(timeout=RUN_SECONDS)
    except subprocess.TimeoutExpired:
        pass  # no end: the run is killed, and its status stays None
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
        err = p.stderr.read()
        p.stderr.close()
    if read_terminal:
        reader.join(RUN_SECONDS)
    modes_kept = termios.tcgetattr(slave) == before
    os.close(slave)
    os.close(master)
    return Run(status, read_file(os.path.join(directory, "out.htm")), bytes(out), err, modes_kept)


def read_file(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def entry_starts(full_file, full_transcript):
    """Where each entry's first row begins in the full run's transcript."""
    starts = []
    at = 0
    for line in full_file.split(b"\r\n")[1:-1]:
        text = line.split(b". ", 1)[1][: -len(b" <br>")]
        row = text[:80].decode("cp437").rstrip(" ").encode("utf-8")
        at = full_transcript.index(b"\n" + row, at) + 1
        starts.append(at)
    return starts


class Rules:
    """The full run's bytes, and the rules every other run is held to."""

    def __init__(self, full):
        self.full = full

    def broken(self, run, piped, kind, failure, stopped):
        """What a run broke, or None."""
        if run.status is None:
            return "no end"
        failed = failure not in ("pass", "short", E.EINTR, E.EAGAIN)
        if run.status < 0:
            # A write to the terminal that fails is a hang-up; a reader that
            # went away, a closed pipe.
            hung_up = not piped and kind == "write" and failed and run.status == -signal.SIGHUP
            closed = kind == "write" and failure == E.EPIPE and run.status == -signal.SIGPIPE
            if not (stopped and run.status == -signal.SIGTERM) and not hung_up and not closed:
                return f"died by signal {-run.status}"
        elif run.status != 0 and run.status not in DOCUMENTED:
            return f"status {run.status}"
        if run.err.count(b"\n") > 1 or (run.err and not run.err.endswith(b"\n")):
            return f"standard error: {run.err!r}"
        if b"terminate called" in run.err or b"Assertion" in run.err:
            return f"standard error: {run.err!r}"
        if run.file is not None and run.file != OLDER:  # a run may end before it empties the file
            if not self.full.file.startswith(run.file):
                return "the file is not a prefix of the full run's"
            if run.file and not (run.file.endswith(b"\r\n") and run.file.startswith(HEADING)):
                return "the file does not end on a whole line"
        if run.status == 0 and run.file != self.full.file:
            return "status 0 without the whole file"
        # Fewer bytes than asked, or a call a signal interrupted, is no
        # failure: the call is made again, and the run goes on to its end.
        if failure in ("short", E.EINTR) and not stopped and (run.status != 0 or run.file != self.full.file):
            return f"status {run.status} after a call that only needed to be made again"
        # Blocks allocated ahead are only a help: the file is written without.
        if kind == "fallocate" and not stopped and (run.status != 0 or run.file != self.full.file):
            return f"status {run.status} after a refused allocation ahead"
        if piped:
            # Where the transcript's own write failed, or there was no memory
            # to show an entry the file holds already, it may stop short.
            return self.transcript_broken(run, complete=not ((kind == "write" and failed) or kind == "new"))
        if not run.modes_kept:
            return "the terminal's modes were not given back"
        for taken, given in ((AUTOWRAP_OFF, AUTOWRAP_ON), (REGION_SET, REGION_WHOLE)):
            if run.out.rfind(taken) > run.out.rfind(given):
                return f"{given!r} not sent after {taken!r}"
        return None

    def transcript_broken(self, run, complete):
        shown = run.out
        # An error stop's line, on a row of its own, is the transcript's end.
        lines = shown.split(b"\n")
        if len(lines) >= 2 and lines[-1].startswith(b"Error ") or (len(lines) >= 3 and lines[-2].startswith(b"Error ")):
            cut = shown.rfind(b"\nError ")
            shown = shown[: cut + 1]
        if not self.full.out.startswith(shown):
            if not self.full.out.startswith(shown[:-1]):  # the open row, ended by the error stop
                return "the transcript is not a prefix of the full run's"
        if not complete or run.file is None:
            return None
        entries = run.file.count(b"\r\n") - 1 if run.file else 0
        starts = self.full.starts
        if entries > 0 and len(shown) < starts[entries - 1]:
            return f"the transcript does not show the file's last entry ({entries})"
        if entries + 1 < len(starts) and len(shown) > starts[entries + 1]:
            return f"the transcript shows more than one entry after the file's last ({entries})"
        return None


def count_calls(run_way):
    with tempfile.TemporaryDirectory(prefix="quorvex-calls-") as directory:
        counts = os.path.join(directory, "counts")
        full = run_way(directory, environment(counts=counts))
        with open(counts, "rb") as f:
            data = f.read()
    numbers = struct.unpack(f"{len(KINDS)}q", data[: 8 * len(KINDS)])
    return full, dict(zip(KINDS, numbers))


class FailingCalls(unittest.TestCase):
    def walk(self, run_way, piped):
        full, counts = count_calls(run_way)
        self.assertEqual(full.status, 0, full.err)
        if piped:
            full.starts = entry_starts(full.file, full.out)
            self.assertEqual(len(full.starts), COUNT)
        rules = Rules(full)
        cases = []
        for kind, count in counts.items():
            for n in calls_to_walk(count):
                for failure in FAILURES[kind] + ["pass"]:
                    for stop in (False, True):
                        if failure != "pass" or stop:
                            cases.append((kind, n, failure, stop))

        def one(case):
            kind, n, failure, stop = case
            fault = f"{kind}:{n}:{failure}" + (":stop" if stop else "")
            with tempfile.TemporaryDirectory(prefix="quorvex-fault-") as directory:
                try:
                    run = run_way(directory, environment(fault))
                except subprocess.TimeoutExpired:
                    return fault, "no end within %d s" % RUN_SECONDS
                return fault, rules.broken(run, piped, kind, failure, stop)

        with concurrent.futures.ThreadPoolExecutor(max_workers=2 * (os.cpu_count() or 2)) as pool:
            broken = [(fault, why) for fault, why in pool.map(one, cases) if why]
        print(f"{'piped' if piped else 'at a terminal'}: {len(cases)} runs, calls walked "
              + ", ".join(f"{k} {len(calls_to_walk(c))}/{c}" for k, c in counts.items() if c), file=sys.stderr)
        # Each way of breaking once, with how many runs broke it so.
        ways = {}
        for fault, why in broken:
            kind, _, failure, *stop = fault.split(":")
            ways.setdefault((kind, failure, bool(stop), why.split(" (")[0]), []).append(fault)
        self.assertFalse(broken, "\n".join(f"{len(f)} runs, e.g. {f[0]}: {why}"
                                           for (_, _, _, why), f in sorted(ways.items())))
        return counts

    def test_every_failing_call_piped(self):
        counts = self.walk(run_piped, piped=True)
        for kind in ("pthread_create", "new", "write", "pwrite", "read", "open", "close", "fstat", "flock", "ftruncate",
                     "fallocate"):
            self.assertGreater(counts[kind], 0, f"the run made no {kind} call: the walk misses it")

    def test_every_failing_call_at_a_terminal(self):
        counts = self.walk(run_at_terminal, piped=False)
        for kind in ("tcsetattr", "ioctl", "write", "pwrite"):
            self.assertGreater(counts[kind], 0, f"the run made no {kind} call: the walk misses it")


class WaysOut(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quorvex-ways-")

    def tearDown(self):
        subprocess.run(["rm", "-rf", self.dir])

    def test_a_stack_overflow_gives_the_terminal_back_and_dies_by_sigsegv(self):
        # The overflow comes at a write to the file, deep in the entry loop:
        # only a handler on a stack of its own can still run.
        run = run_at_terminal(self.dir, environment("pwrite:3:overflow"))
        self.assertEqual(run.status, -signal.SIGSEGV, run.err)
        self.assertTrue(run.modes_kept)
        self.assertGreater(run.out.rfind(AUTOWRAP_ON), run.out.rfind(AUTOWRAP_OFF))
        self.assertGreater(run.out.rfind(REGION_WHOLE), run.out.rfind(REGION_SET))
        self.assertTrue(run.file.startswith(HEADING) and run.file.endswith(b"\r\n"))

    def test_a_terminal_nobody_reads_does_not_keep_a_stop_from_ending_the_run(self):
        def stop_once_stuck(p):
            time.sleep(1.0)  # the terminal's buffer is full long before
            self.assertIsNone(p.poll(), "the run ended though nobody read its terminal")
            p.send_signal(signal.SIGTERM)
            started = time.monotonic()
            p.wait(timeout=RUN_SECONDS)
            self.assertLess(time.monotonic() - started, 3.0)

        env = environment()
        env.pop("LD_PRELOAD")
        global COUNT
        count, COUNT = COUNT, 100000000
        try:
            run = run_at_terminal(self.dir, env, read_terminal=False, act=stop_once_stuck)
        finally:
            COUNT = count
        self.assertEqual(run.status, -signal.SIGTERM, run.err)
        self.assertTrue(run.file.startswith(HEADING) and run.file.endswith(b"\r\n"))

    def test_a_reader_that_takes_one_line_and_goes_ends_the_run_quietly(self):
        # `quorvex ... | head -1`: the reader goes while the program writes,
        # often while its last output is written: never an abort.
        for attempt in range(40):
            p = subprocess.Popen([PROGRAM, "2000", "hp", "42"], cwd=self.dir, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            p.stdout.readline()
            p.stdout.close()
            try:
                err = p.stderr.read()
                self.assertEqual((attempt, p.wait(timeout=RUN_SECONDS), err), (attempt, -signal.SIGPIPE, b""))
            finally:
                if p.poll() is None:
                    p.kill()
                    p.wait()
                p.stderr.close()

    def test_a_stop_sent_to_a_worker_ends_the_run_as_one_sent_to_the_process(self):
        libc = ctypes.CDLL(None, use_errno=True)
        tgkill = {"x86_64": 234, "aarch64": 131}.get(os.uname().machine, 234)
        env = environment()
        # Standard output a pipe nobody reads: once it is full the main
        # thread waits in ppoll, which only a signal handed on to it ends.
        p = subprocess.Popen([PROGRAM, "100000000", "out", "42"], cwd=self.dir, env=env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            time.sleep(0.5)  # the transcript fills the pipe long before
            workers = []
            deadline = time.monotonic() + RUN_SECONDS
            while not workers and time.monotonic() < deadline:
                workers = [int(t) for t in os.listdir(f"/proc/{p.pid}/task") if int(t) != p.pid]
                time.sleep(0.01)
            self.assertTrue(workers, "no worker started")
            self.assertEqual(libc.syscall(tgkill, p.pid, workers[0], signal.SIGINT), 0)
            self.assertEqual(p.wait(timeout=RUN_SECONDS), -signal.SIGINT)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
            p.stdout.close()
            p.stderr.close()
        content = read_file(os.path.join(self.dir, "out.htm"))
        self.assertTrue(content.startswith(HEADING) and content.endswith(b"\r\n"))


if __name__ == "__main__":
    PROGRAM, SHIM = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    del sys.argv[1:3]
    unittest.main(verbosity=2)
