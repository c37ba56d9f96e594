#!/usr/bin/env python3
"""The program under limits a sanitizer's runtime cannot live with (its
shadow memory, its deep stacks): little address space, a small stack.
Registered only for builds without a sanitizer.

    limits_test.py PROGRAM"""
import os
import resource
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import os_edges_test  # noqa: E402
from os_edges_test import Base  # noqa: E402


class Limits(Base):
    def test_a_small_stack_is_enough(self):
        # No large buffer on the stack: a run works with 32 KiB of it.
        r = self.run_program(b"300\nout\n7\n", limits=[(resource.RLIMIT_STACK, 32 * 1024)])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.read("out.htm").count(b"\r\n"), 301)

    def test_too_little_memory_is_error_7(self):
        # Just above the least address space the loader needs, the program's
        # own allocations fail. Where that is depends on the build, so it is
        # found first; then every limit of the next 512 KiB must end with
        # error 7 or normally, never with an abort, and some must end with 7.
        def run(limit):
            return self.run_program(b"3\nout\n42\n", limits=[(resource.RLIMIT_AS, limit)])

        def loads(r):
            return r.returncode != 127  # the loader's status; the program never ends with it

        low, high = 1 << 20, 64 << 20
        self.assertFalse(loads(run(low)))
        self.assertEqual(run(high).returncode, 0)
        while high - low > 4096:
            mid = (low + high) // 2
            if loads(run(mid)):
                high = mid
            else:
                low = mid
        statuses = set()
        for limit in range(high, high + (512 << 10), 8192):
            r = run(limit)
            if not loads(r):
                continue  # the loader's own needs vary a little from run to run
            self.assertNotIn(b"terminate", r.stderr, limit)
            self.assertIn(r.returncode, (0, 7), limit)
            if r.returncode == 7:
                self.assertIn(b"Error 7", r.stdout)
            statuses.add(r.returncode)
        self.assertEqual(statuses, {0, 7})

    def test_a_long_run_under_memory_limits_ends_whole_or_with_error_7(self):
        # Enough entries for workers: where the limit leaves no room for
        # them (or their windows), the entries are composed in turn; where
        # even that fails, error 7. Never a hang, an abort or a signal; and
        # once a limit lets the run end whole, every larger one does: the
        # program takes no more workers than the room it measured holds.
        self.run_program(b"100000\nfull\n42\n")
        full = self.read("full.htm")
        for kind, limits in ((resource.RLIMIT_AS, range(6 << 20, 20 << 20, 512 << 10)),
                             (resource.RLIMIT_DATA, range(1 << 20, 9 << 20, 512 << 10))):
            whole_below = None  # the smallest limit the run ended whole under
            for limit in limits:
                with self.subTest(kind=kind, limit=limit):
                    if os.path.exists(self.path("out.htm")):
                        os.remove(self.path("out.htm"))
                    r = self.run_program(b"100000\nout\n42\n", limits=[(kind, limit)], stdout=subprocess.DEVNULL)
                    if r.returncode == 127:
                        continue  # below what the loader needs: the program never ran
                    self.assertIn(r.returncode, (0, 7), r.stderr)
                    if whole_below is not None:
                        self.assertEqual(r.returncode, 0, f"ended whole under {whole_below} bytes, not under {limit}")
                    elif r.returncode == 0:
                        whole_below = limit
                    if r.returncode == 7:
                        self.assertEqual(r.stderr, b"quorvex: out of memory (error 7)\n")
                    if os.path.exists(self.path("out.htm")):
                        content = self.read("out.htm")
                        self.assertTrue(full.startswith(content) and (not content or content.endswith(b"\r\n")))
                        self.assertEqual(r.returncode == 0, content == full)



if __name__ == "__main__":
    os_edges_test.PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
