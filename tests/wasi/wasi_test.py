#!/usr/bin/env python3
"""Runs the WebAssembly build under Node's WASI beside the native program,
on the same answers, and compares all each run leaves: the files it
wrote, its transcript (standard output), its line on standard error and
its exit status. The answers cover counts and seeds of every form, paths
with characters above 127, the devices, the error stops a WASI host can
meet, and random answer sets.

    wasi_test.py NATIVE PROGRAM.wasm
"""
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
NATIVE = WASM = None


def run(command, answers, arguments=()):
    """What a run leaves: status, standard output, standard error, files."""
    with tempfile.TemporaryDirectory(prefix="quorvex-wasi-") as d:
        p = subprocess.run(command + list(arguments), input=answers, cwd=d, capture_output=True, timeout=120)
        files = {}
        for name in sorted(os.listdir(d)):
            with open(os.path.join(d, name), "rb") as f:
                files[name] = f.read()
        return p.returncode, p.stdout, p.stderr, files


def both(answers, arguments=()):
    native = run([NATIVE], answers, arguments)
    wasm = run(["node", "--no-warnings", os.path.join(HERE, "run_wasi.js"), WASM], answers, arguments)
    return native, wasm


def answer_sets():
    sets = {}
    for count in ["3", "2.5", "0.5", "0", "-3", "  12", "&H20", "99.99", "1E39"]:
        sets["count " + count] = f"{count}\nout\n42\n".encode()
    for seed in ["-0", ".5", "1.5E-3", "-2.25D+7", "1E4932", "&HFFFF", "&O777", "", "abc",
                 "123456789012345678901234", "1E39"]:
        sets["seed " + seed] = f"4\nout\n{seed}\n".encode()
    for path in ["caf\u00e9", "a,b", "na\u00efve r\u00e9sum\u00e9", "a*b", "?", "KYBD:", "NULL:", "SCRN:", "CONS:",
                 "scrn:x", "Null:.htm"]:
        sets["path " + path] = f"5\n{path}\n7\n".encode()
    sets["no answers"] = b""
    sets["no seed"] = b"2\nout\n"
    sets["keys erased"] = b"12\x08\x08\x1b5\nout\n9\n"
    rng = random.Random(20270102)
    for i in range(20):
        seed = rng.choice([str(rng.randint(-99999, 99999)), f"{rng.uniform(-1e6, 1e6):.6g}", f"&H{rng.randint(0, 65535):X}"])
        sets[f"random {i}"] = f"{rng.randint(1, 400)}\nout\n{seed}\n".encode()
    return sets


class SameAsNative(unittest.TestCase):
    def check(self, name, native, wasm):
        self.assertEqual(wasm[0], native[0], f"{name}: exit status")
        self.assertEqual(wasm[3], native[3], f"{name}: files")
        self.assertEqual(wasm[1], native[1], f"{name}: transcript")
        self.assertEqual(wasm[2], native[2], f"{name}: standard error")

    def test_answer_sets(self):
        sets = answer_sets()
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            results = dict(zip(sets, pool.map(both, sets.values())))
        statuses = set()
        for name, (native, wasm) in results.items():
            with self.subTest(name):
                self.check(name, native, wasm)
                statuses.add(native[0])
        # The error stops a WASI host meets are among them.
        self.assertTrue({0, 6, 54, 62, 64} <= statuses, statuses)

    def test_answers_as_arguments(self):
        for arguments in (["3", "refs", "42"], ["--", "-2", "x", "1"], ["7", "out"]):
            with self.subTest(arguments):
                native, wasm = both(b"5\n", arguments)
                self.check(" ".join(arguments), native, wasm)

    def test_a_port_is_a_device_that_is_not_there(self):
        native, wasm = both(b"2\nLPT1:\n")
        self.assertEqual((wasm[0], wasm[1], wasm[3]), (native[0], native[1], native[3]))
        self.assertEqual(wasm[0], 68)


if __name__ == "__main__":
    NATIVE = os.path.abspath(sys.argv.pop(1))
    WASM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
