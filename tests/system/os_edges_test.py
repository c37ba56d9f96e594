#!/usr/bin/env python3
"""The program where it meets the operating system: odd names, a second
writer, closed or failing standard streams, limits, blocked opens and
writes, stop signals, non-blocking descriptors, little memory.

    os_edges_test.py PROGRAM"""
import fcntl
import itertools
import os
import pty
import re
import resource
import select
import signal
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = None
HEADING = b'<div align="center"><b>REFERENCES</b><br></div>\r\n'


# From 10,000,000 on, entry numbers take the general form (" 1.677722E+7").
GENERAL_FORM = re.compile(rb" \d(\.\d{1,6})?E\+\d\. ")


def whole_lines(content):
    """True when the file is the heading and whole numbered lines only."""
    if not content.startswith(HEADING) or not content.endswith(b"\r\n"):
        return False
    lines = content.split(b"\r\n")[1:-1]
    return all((l.startswith(b" %d. " % n) if n < 10_000_000 else GENERAL_FORM.match(l)) and l.endswith(b" <br>")
               for n, l in enumerate(lines, 1))


def read_within(fd, seconds=10, size=4096):
    """One read of what the program under test wrote, failing the test
    (which unittest names) when nothing comes in time, instead of hanging."""
    ready, _, _ = select.select([fd], [], [], seconds)
    if not ready:
        raise AssertionError(f"nothing to read within {seconds} s")
    return os.read(fd, size)


def read_until(fd, marker, seconds=10):
    """What the program writes, up to and with `marker`, within a deadline."""
    seen = b""
    deadline = time.time() + seconds
    while marker not in seen:
        chunk = read_within(fd, max(0.0, deadline - time.time()))
        if not chunk:
            raise AssertionError(f"the output ended before {marker!r}: {seen[-200:]!r}")
        seen += chunk
    return seen


class Base(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="quorvex-os-")
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def run_program(self, answers, limits=(), stdout=subprocess.PIPE, preexec=None, timeout=20):
        def child():
            for kind, value in limits:
                resource.setrlimit(kind, (value, value))
            if preexec:
                preexec()
        return subprocess.run([PROGRAM], input=answers, cwd=self.dir, stdout=stdout, stderr=subprocess.PIPE,
                              preexec_fn=child, timeout=timeout)

    def start(self, stdin=subprocess.PIPE, stdout=subprocess.PIPE, preexec=None):
        p = subprocess.Popen([PROGRAM], cwd=self.dir, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                             preexec_fn=preexec)
        self.addCleanup(self.end, p)  # nothing left running, whatever the test's result
        return p

    @staticmethod
    def end(p):
        if p.poll() is None:
            p.kill()
            p.wait()
        for stream in (p.stdin, p.stdout, p.stderr):
            if stream:
                stream.close()


class NothingLost(Base):
    def test_names_that_would_land_on_another_file(self):
        cases = [
            # answer, the file that must stay as it was, status, the file that must be written
            (b"report\x002", "report", 64, None),
            (b"x" * 251, "x" * 251, 0, "x" * 251 + ".htm"),
            (b"y" * 252, "y" * 252, 64, None),
        ]
        for answer, keep, status, written in cases:
            with self.subTest(answer[:12]):
                if len(keep) <= 255:
                    with open(self.path(keep), "wb") as f:
                        f.write(b"precious")
                r = self.run_program(b"3\n" + answer + b"\n42\n")
                self.assertEqual(r.returncode, status)
                if len(keep) <= 255:
                    self.assertEqual(self.read(keep), b"precious")
                if written:
                    self.assertTrue(whole_lines(self.read(written)))
                else:
                    self.assertIn(b"Error 64 at pgm-ctr: 8", r.stdout)

    def test_a_second_writer_leaves_the_first_ones_file_alone(self):
        first = self.start()
        first.stdin.write(b"5\nshared\n")
        first.stdin.flush()
        # The first run holds the file open while it waits for its seed.
        read_until(first.stdout.fileno(), b"Seed?")
        second = self.run_program(b"3\nshared\n1\n")
        self.assertEqual(second.returncode, 70)
        self.assertIn(b"Error 70 at pgm-ctr: 8", second.stdout)
        self.assertEqual(second.stderr, b"quorvex: shared.htm: another program holds a lock on it (error 70)\n")
        first.stdin.write(b"42\n")
        first.stdin.close()
        self.assertEqual(first.wait(timeout=30), 0)
        first.stdout.close()
        first.stderr.close()
        content = self.read("shared.htm")
        self.assertTrue(whole_lines(content))
        self.assertEqual(content.count(b"\r\n"), 6)

    def test_closed_standard_descriptors(self):
        for fd in (0, 1, 2):
            with self.subTest(fd=fd):
                def close_it():
                    os.close(fd)
                answers = b"2\nclosed%d\n42\n" % fd
                if fd == 0:
                    r = subprocess.run([PROGRAM], cwd=self.dir, stdout=subprocess.PIPE, preexec_fn=close_it,
                                       timeout=30)
                    self.assertEqual(r.returncode, 62)  # no answers at all
                    continue
                r = subprocess.run([PROGRAM], cwd=self.dir, input=answers, preexec_fn=close_it, capture_output=True,
                                   timeout=30)
                self.assertEqual(r.returncode, 0)
                content = self.read("closed%d.htm" % fd)
                self.assertTrue(whole_lines(content), content[:200])
                self.assertNotIn(b"Welcome", content)

    def test_file_size_limits_end_in_error_61_on_a_whole_line(self):
        for limit in (51, 300, 1000):
            with self.subTest(limit=limit):
                r = self.run_program(b"50\nlimited\n42\n", limits=[(resource.RLIMIT_FSIZE, limit)],
                                     preexec=lambda: signal.signal(signal.SIGXFSZ, signal.SIG_DFL))
                self.assertEqual(r.returncode, 61)
                self.assertTrue(r.stdout.endswith(b"Error 61 at pgm-ctr: 12\n") or
                                r.stdout.endswith(b"Error 61 at pgm-ctr: 11\n"), r.stdout[-60:])
                content = self.read("limited.htm")
                self.assertTrue(whole_lines(content), content[-80:])
                self.assertLessEqual(len(content), limit)

    def test_a_full_device_keeps_what_it_got(self):
        # A name that, with .htm, is a link to a device: /dev/full cannot be
        # cut back, and the run still ends with error 61.
        os.symlink("/dev/full", self.path("full.htm"))
        r = self.run_program(b"3\nfull\n42\n")
        self.assertEqual(r.returncode, 61)
        self.assertIn(b"Error 61 at pgm-ctr: 11", r.stdout)


class Stops(Base):
    def test_a_blocked_open_ends_on_a_stop_signal(self):
        os.mkfifo(self.path("pipe.htm"))
        # Cleaned up, the program dies by the signal, as a caller (a shell
        # loop, make) must see to know it was interrupted.
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            status = -number
            with self.subTest(signal=number):
                p = self.start()
                p.stdin.write(b"3\npipe\n42\n")
                p.stdin.close()
                time.sleep(0.3)  # waiting in open() for a reader that never comes
                self.assertIsNone(p.poll())
                p.send_signal(number)
                self.assertEqual(p.wait(timeout=10), status)
                p.stdout.close()
                p.stderr.close()

    def test_every_signal_that_would_end_the_program_is_a_stop(self):
        # Cleaned up, then dead by the signal, the file on a whole line.
        numbers = [signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF,
                   signal.SIGXCPU, signal.SIGPOLL, signal.SIGPWR, signal.SIGRTMIN, signal.SIGRTMIN + 5,
                   signal.SIGRTMAX] + ([signal.SIGSTKFLT] if hasattr(signal, "SIGSTKFLT") else [])
        for number in numbers:
            with self.subTest(signal=number):
                p = self.start(stdout=subprocess.DEVNULL)
                p.stdin.write(b"100000000\nbig\n42\n")
                p.stdin.close()
                deadline = time.time() + 10
                while not os.path.exists(self.path("big.htm")) or os.path.getsize(self.path("big.htm")) < 50000:
                    self.assertLess(time.time(), deadline)
                    time.sleep(0.01)
                p.send_signal(number)
                self.assertEqual(p.wait(timeout=10), -number)
                self.assertTrue(whole_lines(self.read("big.htm")))

    def test_killed_at_random_moments_by_any_catchable_signal_no_line_is_torn(self):
        import random
        rng = random.Random(7)
        kinds = [signal.SIGTERM, signal.SIGINT, signal.SIGUSR1, signal.SIGALRM, signal.SIGRTMIN, signal.SIGHUP]
        for n in range(24):
            number = kinds[n % len(kinds)]
            with self.subTest(n=n, signal=number):
                # A new file each time: emptying the gigabytes the last run
                # wrote would send them all to the disk first.
                if os.path.exists(self.path("big.htm")):
                    os.remove(self.path("big.htm"))
                p = self.start(stdout=subprocess.DEVNULL)
                p.stdin.write(b"100000000\nbig\n42\n")
                p.stdin.close()
                time.sleep(0.05 + rng.random() * 0.3)
                p.send_signal(number)
                self.assertEqual(p.wait(timeout=10), -number)
                content = self.read("big.htm") if os.path.exists(self.path("big.htm")) else HEADING
                self.assertTrue(whole_lines(content) or content == b"", content[-80:])
                # A prefix of the full run's file, whatever CPUs composed it
                # (checked for a few of the kills: each takes a run of its own).
                made = content.count(b"\r\n") - 1
                if made > 0 and n % 4 == 0:
                    if os.path.exists(self.path("ref.htm")):
                        os.remove(self.path("ref.htm"))
                    self.assertEqual(self.run_program(b"%d\nref\n42\n" % made, stdout=subprocess.DEVNULL).returncode, 0)
                    self.assertEqual(content, self.read("ref.htm"))
                for name in ("big.htm", "ref.htm"):
                    if os.path.exists(self.path(name)):
                        os.remove(self.path(name))

    def test_a_signal_ignored_at_the_start_stays_ignored(self):
        p = self.start(stdout=subprocess.DEVNULL, preexec=lambda: signal.signal(signal.SIGUSR1, signal.SIG_IGN))
        p.stdin.write(b"20000\nout\n42\n")
        p.stdin.close()
        time.sleep(0.05)
        p.send_signal(signal.SIGUSR1)
        self.assertEqual(p.wait(timeout=30), 0)
        self.assertEqual(self.read("out.htm").count(b"\r\n"), 20001)

    def test_a_blocked_write_ends_on_a_stop_signal(self):
        os.mkfifo(self.path("slow.htm"))
        p = self.start()
        p.stdin.write(b"100000\nslow\n42\n")
        p.stdin.close()
        reader = os.open(self.path("slow.htm"), os.O_RDONLY)
        read_within(reader, size=1000)  # the writer goes on until the FIFO is full, then blocks
        time.sleep(0.3)
        p.send_signal(signal.SIGTERM)
        self.assertEqual(p.wait(timeout=10), -signal.SIGTERM)
        os.close(reader)
        p.stdout.close()
        p.stderr.close()

    def test_a_closed_reader_is_the_quiet_141_stop(self):
        # Ignored at the start, SIGPIPE stays ignored: status 141. Otherwise
        # the program dies by it.
        for device, answers in (("screen", b"100000\nout\n42\n"), ("CONS:", b"100000\nCONS:\n42\n")):
            for ignored, status in ((True, 141), (False, -signal.SIGPIPE)):
                with self.subTest(device, ignored=ignored):
                    r_fd, w_fd = os.pipe()
                    os.close(r_fd)  # nobody will read standard output
                    disposition = signal.SIG_IGN if ignored else signal.SIG_DFL
                    r = subprocess.run([PROGRAM], cwd=self.dir, input=answers, stdout=w_fd, stderr=subprocess.PIPE,
                                       preexec_fn=lambda: signal.signal(signal.SIGPIPE, disposition), timeout=30)
                    os.close(w_fd)
                    self.assertEqual(r.returncode, status)
                    self.assertEqual(r.stderr, b"")

    def test_a_hang_up_at_a_prompt_is_129(self):
        pid, master = pty.fork()
        if pid == 0:
            os.chdir(self.dir)
            os.execv(PROGRAM, [PROGRAM])
        read_until(master, b"references?")
        os.close(master)  # the terminal goes away
        _, status = os.waitpid(pid, 0)
        self.assertEqual(os.waitstatus_to_exitcode(status), -signal.SIGHUP)


class StopsNeverMissed(Base):
    """A stop that lands as the program enters a wait must end that wait:
    sent the moment the program shows it waits (a prompt seen, a FIFO's
    name given), over and over, at spread-out moments. Each run must end
    within a few seconds."""

    def stop_at(self, answers, until, delay, fifo=False):
        p = self.start()
        p.stdin.write(answers)
        p.stdin.flush()
        read_until(p.stdout.fileno(), until)
        if fifo:
            p.stdin.write(b"pipe\n")
            p.stdin.flush()
        if delay:
            time.sleep(delay)
        p.send_signal(signal.SIGTERM)
        try:
            status = p.wait(timeout=5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
            status = None
        p.stdin.close()
        p.stdout.close()
        p.stderr.close()
        return status

    def test_a_stop_as_the_key_wait_begins(self):
        for n in range(150):
            with self.subTest(run=n):
                self.assertEqual(self.stop_at(b"3\n", b"extension]", (n % 5) * 0.0002), -signal.SIGTERM)

    def test_a_stop_as_the_fifo_open_begins(self):
        os.mkfifo(self.path("pipe.htm"))
        for n in range(60):
            with self.subTest(run=n):
                self.assertEqual(self.stop_at(b"3\n", b"extension]", (n % 6) * 0.0005, fifo=True), -signal.SIGTERM)


class InputEndingMidCharacter(Base):
    def test_held_bytes_belong_to_their_answer(self):
        # answer bytes, the file that must stay as it was, status, location
        cases = [(b"5\xc3", "\u251c.htm", 62, 6),        # the count is "5\xc3" (5), then no path at all
                 (b"1\nn\xe2\x94", "n.htm", 62, 9)]     # the path is "n\xe2\x94", then no seed
        for answers, keep, status, location in cases:
            with self.subTest(answers):
                with open(self.path(keep), "wb") as f:
                    f.write(b"precious")
                r = self.run_program(answers)
                self.assertEqual(r.returncode, status, r.stdout[-200:])
                self.assertTrue(r.stdout.endswith(b"Error 62 at pgm-ctr: %d\n" % location), r.stdout[-80:])
                self.assertEqual(self.read(keep), b"precious")
        # The path's held bytes became its characters: the file of that name.
        self.assertTrue(os.path.exists(self.path("n\u0393\u00f6.htm")), os.listdir(self.dir))


class WriteCalls(Base):
    def write_calls(self, answers, name, reader=None):
        """The write calls on the descriptor the program opened `name` on,
        seen by strace: (system call, bytes) each."""
        trace = self.path("trace")
        # The leak checker cannot run under ptrace.
        env = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
        p = subprocess.Popen(["strace", "-f", "-qq", "-e", "trace=openat,write,pwrite64,writev,pwritev", "-o", trace,
                              PROGRAM], cwd=self.dir, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env)
        p.stdin.write(answers)
        p.stdin.close()
        got = reader() if reader else None
        self.assertEqual(p.wait(timeout=20), 0)
        with open(trace) as f:
            lines = f.read().splitlines()
        opened = next(i for i, l in enumerate(lines) if f'"{name}"' in l and "openat" in l)
        fd = lines[opened].split("= ")[-1]
        # From the open on (a runtime may have used the number before); a
        # write a full FIFO refused (EAGAIN) is tried again: not a call of its own.
        calls = [l.split("(", 1)[0].split()[-1] for l in lines[opened:]
                 if re.search(rf"\b(p?writev?|pwrite64)\({fd},", l) and "= -1 EAGAIN" not in l]
        return calls, got

    def test_a_disk_file_gets_few_large_writes(self):
        calls, _ = self.write_calls(b"1000\nout\n7\n", "out.htm")
        self.assertLessEqual(len(calls), 5, calls)  # the heading, then about 64 KiB at a time
        self.assertTrue(whole_lines(self.read("out.htm")))
        self.assertEqual(self.read("out.htm").count(b"\r\n"), 1001)

    def test_the_transcript_gets_large_writes_of_whole_rows(self):
        trace = self.path("trace")
        env = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
        started = time.monotonic()
        with open(self.path("t.out"), "wb") as out:
            subprocess.run(["strace", "-qq", "-e", "trace=write", "-e", "signal=none", "-o", trace, PROGRAM,
                            "8000", "NULL:", "7"], cwd=self.dir, stdin=subprocess.DEVNULL, stdout=out, env=env,
                           check=True, timeout=60)
        periods = int((time.monotonic() - started) / 0.1)  # a slow build also writes at each 100 ms
        with open(trace) as f:
            sizes = [int(l.rsplit("= ", 1)[1]) for l in f if re.match(r"write\(1,", l)]
        size = os.path.getsize(self.path("t.out"))
        self.assertEqual(sum(sizes), size)
        self.assertGreater(size, 10 * 65536)
        # Blocks of about 64 KiB, each ending on a row; the last takes the rest.
        self.assertLessEqual(len(sizes), size // 65536 + 1 + periods)
        with open(self.path("t.out"), "rb") as f:
            text = f.read()
        entries_from = text.index(b"Random Number Seed? 7\n") + 22  # the prompts are written as they wait
        ends = [end for end in itertools.accumulate(sizes) if end > entries_from]
        self.assertGreater(len(ends), 9)
        self.assertTrue(all(text[end - 1:end] == b"\n" for end in ends))

    def test_the_transcript_never_shows_an_entry_the_file_does_not_hold(self):
        p = subprocess.Popen([PROGRAM, "400000", "out", "3"], cwd=self.dir, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(self.end, p)
        seen = b""
        for _ in range(40):
            seen += read_within(p.stdout.fileno(), size=1 << 16)
            os.kill(p.pid, signal.SIGSTOP)  # the file as it stands when the rows were written
            # An entry is followed by an empty row, shown once the next one is.
            marker = b"Random Number Seed? 3\n"
            shown = seen.split(marker, 1)[1].count(b"\n\n") if marker in seen else 0
            held = 0  # entries: the lines after the heading
            if os.path.exists(self.path("out.htm")):
                with open(self.path("out.htm"), "rb") as f:
                    held = max(0, f.read().count(b"\r\n") - 1)
            self.assertLessEqual(shown, held)
            os.kill(p.pid, signal.SIGCONT)
            time.sleep(0.005)

    def test_a_fifo_gets_one_write_a_line(self):
        os.mkfifo(self.path("pipe.htm"))

        def drain():
            fd = os.open(self.path("pipe.htm"), os.O_RDONLY)
            data = b""
            while chunk := os.read(fd, 65536):
                data += chunk
            os.close(fd)
            return data

        calls, data = self.write_calls(b"200\npipe\n7\n", "pipe.htm", drain)
        self.assertEqual(len(calls), 201)  # the heading and each line, as they come
        self.assertTrue(whole_lines(data))

    def test_a_file_size_limit_stops_where_writing_each_line_alone_would(self):
        # At any limit the run stops at the first line not stored whole: the
        # file holds the lines before it, the screen every entry up to that
        # one, then the error line, as if each line were written alone.
        def run(count, limit=None):
            for n in os.listdir(self.dir):
                os.remove(self.path(n))
            r = self.run_program(b"%d\nout\n7\n" % count,
                                 limits=[(resource.RLIMIT_FSIZE, limit)] if limit else ())
            return r.returncode, r.stdout, self.read("out.htm")

        def check(count, limits):
            full = run(count)
            ends = list(itertools.accumulate(len(l) + 2 for l in full[2].split(b"\r\n")[:-1]))
            for limit in limits(ends):
                with self.subTest(count=count, limit=limit):
                    status, out, htm = run(count, limit)
                    whole = [e for e in ends if e <= limit]
                    self.assertEqual(htm, full[2][:whole[-1]] if whole else b"")
                    if len(whole) == len(ends):
                        self.assertEqual((status, out), full[:2])
                    elif whole:
                        shown = len(whole)  # the entries written whole (the heading is one line), and the failed one
                        expected = run(shown)[1].replace(b"references?%d\n" % shown, b"references?%d\n" % count, 1)
                        self.assertEqual((status, out), (61, expected + b"\nError 61 at pgm-ctr: 12\n"))
                    else:
                        self.assertEqual(status, 61)
                        self.assertTrue(out.endswith(b"Error 61 at pgm-ctr: 11\n"), out[-40:])

        check(300, lambda ends: list(range(30, ends[-1] + 50, 211)) + [ends[1], ends[1] + 1, ends[-1], ends[-1] - 1])
        # Long enough for the entries to be composed in windows on several CPUs.
        check(30000, lambda ends: [ends[20000] + 7, ends[-2], ends[-1] - 1])


class OtherWriters(Base):
    def test_the_output_file_as_standard_output_is_refused(self):
        with open(self.path("refs.htm"), "wb") as out:  # the shell's `> refs.htm`
            r = self.run_program(b"3\nrefs\n42\n", stdout=out)
        self.assertEqual(r.returncode, 70)
        self.assertEqual(r.stderr, b"quorvex: refs.htm: is standard output, not written (error 70)\n")
        content = self.read("refs.htm")
        # Only the screen's transcript, as the shell's redirection made the file: no bibliography in it.
        self.assertNotIn(b"<div", content)
        self.assertTrue(content.startswith(b"Welcome") and content.endswith(b"Error 70 at pgm-ctr: 8\n"), content)

    def test_standard_output_or_error_as_the_output_is_refused(self):
        os.mkfifo(self.path("fifo.htm"))
        os.symlink("/dev/stdout", self.path("out.htm"))
        os.symlink("/proc/self/fd/1", self.path("fd.htm"))
        cases = [  # path answer, how standard output and error are set up, what is said
            ("fifo", "fifo", "standard output"),  # the shell's `> fifo.htm`
            ("out", "pipe", "standard output"),  # a link to /dev/stdout, standard output a pipe
            ("fd", "pipe", "standard output"),
            ("err", "stderr", "standard error"),  # `2> err.htm`
        ]
        for answer, setup, stream in cases:
            with self.subTest(answer):
                err_path = self.path("err.htm")
                with open(err_path, "wb") as err:
                    err.write(b"kept")
                if setup == "fifo":
                    reader = os.open(self.path("fifo.htm"), os.O_RDONLY | os.O_NONBLOCK)
                    stdout = os.open(self.path("fifo.htm"), os.O_WRONLY)
                else:
                    reader, stdout = os.pipe()
                stderr = os.open(err_path, os.O_WRONLY | os.O_APPEND) if setup == "stderr" else subprocess.PIPE
                r = subprocess.run([PROGRAM], input=b"3\n%s\n42\n" % answer.encode(), cwd=self.dir, stdout=stdout,
                                   stderr=stderr, timeout=30)
                os.close(stdout)
                out = b""
                while chunk := read_within(reader, 5) if setup != "fifo" else os.read(reader, 65536):
                    out += chunk
                os.close(reader)
                self.assertEqual(r.returncode, 70)
                self.assertTrue(out.endswith(b"Error 70 at pgm-ctr: 8\n"), out[-60:])
                self.assertNotIn(b"<div", out)
                words = b"quorvex: %s.htm: is %s, not written (error 70)\n" % (answer.encode(), stream.encode())
                if setup == "stderr":
                    os.close(stderr)
                    self.assertEqual(self.read("err.htm"), b"kept" + words)
                else:
                    self.assertEqual(r.stderr, words)

    def lease_holder(self, name, release_after):
        """A process holding a read lease on the file: it gives the lease up
        `release_after` seconds after the kernel asks it to (SIGIO), or
        never (None). Returns its pid once the lease is held."""
        ready_r, ready_w = os.pipe()
        holder = os.fork()
        if holder == 0:
            fd = os.open(self.path(name), os.O_RDONLY)
            broken = []
            signal.signal(signal.SIGIO, lambda *_: broken.append(1))
            fcntl.fcntl(fd, 1024, fcntl.F_RDLCK)  # F_SETLEASE
            os.write(ready_w, b"x")
            while not broken:
                time.sleep(0.01)
            if release_after is not None:
                time.sleep(release_after)
                fcntl.fcntl(fd, 1024, fcntl.F_UNLCK)
            time.sleep(60)
            os._exit(0)
        self.addCleanup(lambda: (os.kill(holder, signal.SIGKILL), os.waitpid(holder, 0)))
        read_within(ready_r, size=1)
        os.close(ready_r)
        os.close(ready_w)
        return holder

    def test_a_leased_file_is_written_once_the_lease_is_given_up(self):
        with open(self.path("leased.htm"), "wb") as f:
            f.write(b"old")
        self.lease_holder("leased.htm", 0.5)
        started = time.time()
        r = self.run_program(b"3\nleased\n42\n")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertGreater(time.time() - started, 0.4)  # it waited for the holder
        self.assertTrue(whole_lines(self.read("leased.htm")))

    def test_a_stop_ends_the_wait_for_a_lease(self):
        with open(self.path("leased.htm"), "wb") as f:
            f.write(b"old")
        self.lease_holder("leased.htm", None)
        p = self.start()
        p.stdin.write(b"3\nleased\n42\n")
        p.stdin.close()
        time.sleep(0.5)
        self.assertIsNone(p.poll())  # waiting for the lease
        p.send_signal(signal.SIGINT)
        self.assertEqual(p.wait(timeout=10), -signal.SIGINT)
        self.assertEqual(self.read("leased.htm"), b"old")

    def test_a_file_under_a_posix_record_lock_is_refused(self):
        with open(self.path("held.htm"), "wb") as f:
            f.write(b"another program's")
        ready_r, ready_w = os.pipe()
        holder = os.fork()
        if holder == 0:
            fd = os.open(self.path("held.htm"), os.O_RDWR)
            fcntl.lockf(fd, fcntl.LOCK_EX)
            os.write(ready_w, b"x")
            time.sleep(30)
            os._exit(0)
        try:
            read_within(ready_r, size=1)
            r = self.run_program(b"3\nheld\n42\n")
            self.assertEqual(r.returncode, 70)
            self.assertEqual(self.read("held.htm"), b"another program's")
        finally:
            os.kill(holder, signal.SIGKILL)
            os.waitpid(holder, 0)
            os.close(ready_r)
            os.close(ready_w)


class StandardStreams(Base):
    def test_a_failing_transcript_is_an_error(self):
        with open("/dev/full", "wb") as full:
            r = self.run_program(b"5\nout\n42\n", stdout=full)
        self.assertEqual(r.returncode, 61)
        self.assertEqual(r.stderr, b"quorvex: standard output: No space left on device (error 61)\n")
        # The screen fails at the first prompt, before any file is made.
        self.assertFalse(os.path.exists(self.path("out.htm")))

    def test_non_blocking_input_waits_without_spinning(self):
        r_fd, w_fd = os.pipe()
        fcntl.fcntl(r_fd, fcntl.F_SETFL, fcntl.fcntl(r_fd, fcntl.F_GETFL) | os.O_NONBLOCK)
        p = self.start(stdin=r_fd)
        os.close(r_fd)
        time.sleep(1.0)  # the program waits for its first answer
        with open(f"/proc/{p.pid}/stat") as f:
            usage = f.read().split(")")[1].split()
        cpu_ticks = int(usage[11]) + int(usage[12])
        os.write(w_fd, b"2\nnb\n42\n")
        os.close(w_fd)
        self.assertEqual(p.wait(timeout=30), 0)
        p.stdout.close()
        p.stderr.close()
        self.assertLess(cpu_ticks, 20)  # well under the 100 ticks a spinning second takes
        self.assertTrue(whole_lines(self.read("nb.htm")))

    def test_non_blocking_output_to_a_slow_reader_loses_nothing(self):
        # Far more than a pipe holds, so that the writer meets a full pipe.
        expected = self.run_program(b"2000\nfast\n42\n").stdout.replace(b"fast", b"slow")
        r_fd, w_fd = os.pipe()
        fcntl.fcntl(w_fd, fcntl.F_SETFL, fcntl.fcntl(w_fd, fcntl.F_GETFL) | os.O_NONBLOCK)
        p = self.start(stdout=w_fd)
        os.close(w_fd)
        p.stdin.write(b"2000\nslow\n42\n")
        p.stdin.close()
        got = b""
        while True:
            time.sleep(0.001)
            chunk = read_within(r_fd)
            if not chunk:
                break
            got += chunk
        os.close(r_fd)
        self.assertEqual(p.wait(timeout=20), 0)
        p.stderr.close()
        self.assertEqual(got, expected)

class ErrorWords(Base):
    def test_each_error_stop_says_what_failed_on_standard_error(self):
        os.mkdir(self.path("dir.htm"))
        cases = [  # answers, status, the one line on standard error
            (b"3\nnowhere/x\n1\n", 76, b"quorvex: nowhere/x.htm: No such file or directory (error 76)\n"),
            (b"3\ndir\n1\n", 75, b"quorvex: dir.htm: Is a directory (error 75)\n"),
            (b"3\na*b\n1\n", 64, b"quorvex: bad file name (error 64)\n"),
            (b"3\nKYBD:\n1\n", 54, b"quorvex: the keyboard cannot be opened for output (error 54)\n"),
            (b"1E39\n", 6, b"quorvex: overflow (error 6)\n"),
            (b"3\nout\n", 62, b"quorvex: input ended before an answer (error 62)\n"),
        ]
        for answers, status, words in cases:
            with self.subTest(answers):
                r = self.run_program(answers)
                self.assertEqual(r.returncode, status)
                self.assertEqual(r.stderr, words)
                # The screen's error line is as it was.
                self.assertIn(b"Error %d at pgm-ctr:" % status, r.stdout)

    def test_a_file_size_limit_names_the_file(self):
        r = self.run_program(b"100\nout\n42\n", limits=[(resource.RLIMIT_FSIZE, 3000)])
        self.assertEqual(r.returncode, 61)
        self.assertEqual(r.stderr, b"quorvex: out.htm: File too large (error 61)\n")
        self.assertTrue(whole_lines(self.read("out.htm")))


class CommandLine(Base):
    def test_answers_as_arguments_are_the_answers_typed(self):
        cases = [  # arguments, and the same answers typed
            (["20", "refs", "42"], b"20\nrefs\n42\n", b""),
            (["2.5", "refs"], b"2.5\nrefs\n7\n", b"7\n"),
            (["--", "7", "refs", "-12345"], b"7\nrefs\n-12345\n", b""),
            (["3", "\"a, b\"", "&H10"], b"3\n\"a, b\"\n&H10\n", b""),  # quotes and radix, as typed
            (["2", "caf\u00e9,x", "1"], "2\ncaf\u00e9,x\n1\n".encode(), b""),  # UTF-8 as typed, the comma cuts
            (["4"], b"4\nrefs\n9\n", b"refs\n9\n"),
        ]
        for args, typed, rest in cases:
            with self.subTest(args=args):
                given = subprocess.run([PROGRAM] + args, cwd=self.dir, input=rest, capture_output=True, timeout=30)
                files = {n: self.read(n) for n in os.listdir(self.dir)}
                for n in files:
                    os.remove(self.path(n))
                asked = self.run_program(typed)
                self.assertEqual((given.returncode, given.stdout, given.stderr),
                                 (asked.returncode, asked.stdout, asked.stderr))
                self.assertEqual(files, {n: self.read(n) for n in os.listdir(self.dir)})
                self.assertEqual(asked.returncode, 0)
                for n in os.listdir(self.dir):
                    os.remove(self.path(n))

    def test_an_argument_ends_its_answer_and_the_input_the_rest(self):
        # No input for the seed: error 62 at the seed prompt, as when typed.
        r = subprocess.run([PROGRAM, "3", "refs"], cwd=self.dir, input=b"", capture_output=True, timeout=30)
        self.assertEqual(r.returncode, 62)
        self.assertTrue(r.stdout.endswith(b"Seed? \nError 62 at pgm-ctr: 9\n"), r.stdout[-60:])

    def test_help_or_version_on_a_full_device_fails(self):
        for option in ("--help", "--version"):
            with self.subTest(option):
                with open("/dev/full", "wb") as full:
                    r = subprocess.run([PROGRAM, option], stdout=full, stderr=subprocess.PIPE, timeout=10)
                self.assertEqual(r.returncode, 61)
                self.assertEqual(r.stderr, b"quorvex: standard output: No space left on device (error 61)\n")

    def test_help_version_and_anything_else(self):
        cases = [(["--help"], 0, b"Usage: quorvex [--] [COUNT [PATH [SEED]]]\n", b""),
                 (["--version"], 0, b"quorvex 1.3\n", b""),
                 (["-x"], 2, b"", b"quorvex: unknown argument: -x\nUsage: quorvex"),
                 (["3", "x", "-1"], 2, b"", b"quorvex: unknown argument: -1\nUsage: quorvex"),
                 (["1", "2", "3", "4"], 2, b"", b"quorvex: one answer too many: 4\nUsage: quorvex"),
                 (["--help", "more"], 2, b"", b"quorvex: an option that stands alone: --help\nUsage:")]
        for args, status, out, err in cases:
            with self.subTest(args=args):
                r = subprocess.run([PROGRAM] + args, cwd=self.dir, input=b"3\nx\n1\n", capture_output=True, timeout=10)
                self.assertEqual(r.returncode, status)
                self.assertTrue(r.stdout.startswith(out) and (out or not r.stdout), r.stdout[:80])
                self.assertTrue(r.stderr.startswith(err) and (err or not r.stderr), r.stderr[:80])
                self.assertFalse(os.path.exists(self.path("x.htm")))  # no dialogue ran

    def test_help_on_a_terminal_leaves_it_alone(self):
        pid, master = pty.fork()
        if pid == 0:
            os.execv(PROGRAM, [PROGRAM, "--help"])
        out = b""
        deadline = time.time() + 10
        while time.time() < deadline:
            ready, _, _ = select.select([master], [], [], 0.5)
            if not ready:
                continue
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            out += chunk
        else:
            os.kill(pid, signal.SIGKILL)  # still running: it did not just answer
        _, status = os.waitpid(pid, 0)
        os.close(master)
        self.assertEqual(os.waitstatus_to_exitcode(status), 0)
        self.assertIn(b"See man quorvex.", out)
        self.assertNotIn(b"\x1b", out)  # no escape sequence: the screen was never set up


# Runs again and again at random or spread-out moments: slow.
SLOW = ("Stops.test_killed_at_random_moments_by_any_catchable_signal_no_line_is_torn", "StopsNeverMissed.")

if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    import chosen_tests
    chosen_tests.run(sys.modules[__name__], SLOW)
