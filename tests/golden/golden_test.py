#!/usr/bin/env python3
"""Runs the program through a pipe on committed answers and compares the
file it writes and the transcript of its screen with committed bytes.

How the expected bytes were checked: they were made by this program at a
state measured byte-identical (file and screen) against independent
references. On top of that, this test checks what can be checked without
the program: the seed's single-precision pattern (Python's struct), the
number and shape of the lines, and the screen rows as the 80-column cut of
the same entries. The large run's sha256 pins every word of the vocabulary:
the test also checks that every word occurs in it. The band seeds (listed
by band_seeds.py) put an early draw in a threshold's rounding band, where a
draw compared before it is rounded to single precision chooses otherwise.

    golden_test.py PROGRAM [--emulator QEMU] [--regenerate]

With --emulator the program (a static build for another machine, such as a
big-endian s390x or a 32-bit x87 i686) runs under that user-mode emulator;
the emulator's words are split as a shell splits them (a WebAssembly build
runs under "node --no-warnings tests/wasi/run_wasi.js").
"""
import hashlib
import os
import re
import shlex
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "oracle"))
import number_oracle  # noqa: E402
import band_seeds  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = None
EMULATOR = []
REGENERATE = False

# name: (answers, seed's bit pattern as the state, entries)
CASES = {
    "readme": (b"3\nrefs\n42\n", 0x42280000, 3),
    "seed-16-pres": (b"12\nout\n16\n", 0x41800000, 12),
    "seed-zero": (b"4\nout\n0\n", 0x00000000, 4),
    "seed-minus-zero": (b"4\nout\n-0\n", 0x80000000, 4),
    "seed-empty": (b"4\nout\n\n", 0x00000000, 4),
    "seed-hex": (b"4\nout\n&H7FFF\n", 0x46FFFE00, 4),
    "seed-huge": (b"4\nout\n1E5000\n", 0x7F000000, 4),
    "seed-long-fraction": (b"4\nout\n0.12345678901234567890123456789\n", 0x3DFCD6EA, 4),
    "seed-long-digits-small-power": (b"4\nout\n5.4902998403084826E-20\n", 0x1F81A2D3, 4),
    "seed-double-rounding": (b"4\nout\n8.8079871629793971E-13\n", 0x2B77EC3C, 4),
}
# Two entries for each band seed; the files one after the other.
BAND_SEEDS = os.path.join(HERE, "band-seeds.txt")
BAND_FILES = os.path.join(HERE, "band-seeds.htm")
# A long run, kept as sha256 sums of the file and the transcript.
LARGE = (b"2000\nout\n7\n", 2000)


HUNG = []  # a run that did not end: the program hangs, and the runs after it fail at once


def run(answers):
    assert not HUNG, f"an earlier run did not end within 120 s: {HUNG[0]!r}"
    with tempfile.TemporaryDirectory(prefix="quorvex-golden-") as d:
        try:
            p = subprocess.run(EMULATOR + [PROGRAM], input=answers, cwd=d, capture_output=True, timeout=120)
        except subprocess.TimeoutExpired:
            HUNG.append(answers)
            raise
        names = [n for n in os.listdir(d) if n.endswith(".htm")]
        assert len(names) == 1, names
        with open(os.path.join(d, names[0]), "rb") as f:
            return p.returncode, f.read(), p.stdout


def vocabulary_words():
    with open(os.path.join(HERE, "..", "..", "src", "generator", "vocabulary.cpp"), encoding="latin-1") as f:
        src = f.read()
    table = src[src.index("namespace {"):]
    return {w.replace("\\x82", "\x82").encode("latin-1") for w in re.findall(r'"((?:[^"\\]|\\.)+)"', table)}


def first_difference(got, want):
    """Where two outputs part: the first differing line, both ways."""
    got_lines, want_lines = got.split(b"\n"), want.split(b"\n")
    for n, (g, w) in enumerate(zip(got_lines, want_lines), 1):
        if g != w:
            return f"line {n} differs:\n  expected {w!r}\n  got      {g!r}"
    return f"expected {len(want_lines)} lines, got {len(got_lines)}"


def regenerate_hint():
    return ("after a deliberate change, make the golden files again and read the difference:\n  python3 "
            + os.path.relpath(os.path.abspath(__file__)) + " " + (PROGRAM or "PROGRAM") + " --regenerate")


class Golden(unittest.TestCase):
    def assert_bytes(self, got, want, what):
        if got != want:
            self.fail(f"{what}: {first_difference(got, want)}\n{regenerate_hint()}")

    def check_shape(self, htm, entries):
        lines = htm.split(b"\r\n")
        self.assertEqual(lines[0], b'<div align="center"><b>REFERENCES</b><br></div>')
        self.assertEqual(lines[-1], b"")  # the file ends in a line end
        self.assertEqual(len(lines), entries + 2)
        for n, line in enumerate(lines[1:-1], 1):
            self.assertTrue(line.startswith(b" %d. " % n) and line.endswith(b" <br>"), line)

    def test_small_runs_byte_for_byte(self):
        for name, (answers, state, entries) in CASES.items():
            with self.subTest(name):
                status, htm, out = run(answers)
                self.assertEqual(status, 0)
                self.check_shape(htm, entries)
                if REGENERATE:
                    for ext, data in ((".htm", htm), (".out", out)):
                        with open(os.path.join(HERE, name + ext), "wb") as f:
                            f.write(data)
                with open(os.path.join(HERE, name + ".htm"), "rb") as f:
                    self.assert_bytes(htm, f.read(), "file of " + name)
                with open(os.path.join(HERE, name + ".out"), "rb") as f:
                    self.assert_bytes(out, f.read(), "transcript of " + name)
                # The transcript shows each entry as its 80-column rows.
                text = out.decode("utf-8")
                for line in htm.split(b"\r\n")[1:-1]:
                    entry = line.split(b". ", 1)[1][:-len(b" <br>")].decode("cp437")
                    rows = [entry[i:i + 80].rstrip(" ") for i in range(0, len(entry), 80)]
                    self.assertIn("\n".join(rows) + "\n", text)

    def test_seeds_drive_the_first_entry(self):
        for name, (answers, state, _) in CASES.items():
            with self.subTest(name):
                # The state is the seed's single-precision pattern, by the exact model.
                seed = answers.split(b"\n")[2].decode()
                self.assertEqual(number_oracle.single_bits(number_oracle.read(seed)[1]), state)
                # The first draw of that state (a 32-bit LCG) picks the first
                # entry's kind: a book below 0.2, a chapter above 0.8.
                state = (state * 0x08088405 + 1) % 2 ** 32
                draw = struct.unpack("<f", struct.pack("<f", (state >> 1) / 2 ** 31))[0]
                low, high = (struct.unpack("<f", struct.pack("<f", t))[0] for t in (0.2, 0.8))
                kind = "book" if draw < low else "chapter" if draw > high else "article"
                with open(os.path.join(HERE, name + ".htm"), "rb") as f:
                    first = f.read().split(b"\r\n")[1].split(b". ", 1)[1]
                shape = ("book" if first.startswith(b"<i>") else
                         "chapter" if re.match(rb'^"[^"]*" in <i>', first) else "article")
                self.assertEqual(shape, kind)

    def test_band_seeds_byte_for_byte(self):
        with open(BAND_SEEDS) as f:
            seeds = [line.split() for line in f if line.strip()]
        self.assertGreaterEqual(len(seeds), 30)
        choices = {name: (t, eq) for k in band_seeds.CHOICES.values() for name, t, eq in k}
        files = []
        for seed, _, draw, *choice, _, output in seeds:
            with self.subTest(seed):
                # The seed's state reaches the listed output at that draw, and
                # the output is in the band of the listed choice.
                state = number_oracle.single_bits(number_oracle.read(seed)[1])
                for _ in range(int(draw)):
                    state = (state * band_seeds.MULTIPLIER + 1) % 2 ** 32
                self.assertEqual(state >> 1, int(output, 16))
                self.assertIn(state >> 1, band_seeds.band(*choices[" ".join(choice)]))
                status, htm, _ = run(b"2\nout\n%s\n" % seed.encode())
                self.assertEqual(status, 0)
                self.check_shape(htm, 2)
                files.append(htm)
        if REGENERATE:
            with open(BAND_FILES, "wb") as f:
                f.write(b"".join(files))
        with open(BAND_FILES, "rb") as f:
            expected = f.read()
        heading = files[0][:files[0].index(b"\r\n") + 2]
        expected = [heading + part for part in expected.split(heading)[1:]]
        self.assertEqual(len(expected), len(files))
        differing = [(seed, got, want) for (seed, *_), got, want in zip(seeds, files, expected) if got != want]
        if differing:
            seed, got, want = differing[0]
            self.fail(f"{len(differing)} of {len(files)} band seeds write another file: "
                      f"{', '.join(d[0] for d in differing)}\nfirst, seed {seed}: {first_difference(got, want)}\n"
                      + regenerate_hint())

    def test_large_run_pins_every_word(self):
        answers, entries = LARGE
        status, htm, out = run(answers)
        self.assertEqual(status, 0)
        self.check_shape(htm, entries)
        sums = "%s  large.htm\n%s  large.out\n" % (hashlib.sha256(htm).hexdigest(), hashlib.sha256(out).hexdigest())
        path = os.path.join(HERE, "large.sha256")
        if REGENERATE:
            with open(path, "w") as f:
                f.write(sums)
        with open(path) as f:
            expected = f.read()
        if sums != expected:
            self.fail(f"the sha256 sums of the {entries}-entry run differ:\n  expected {expected!r}\n"
                      f"  got      {sums!r}\n" + regenerate_hint())
        missing = [w for w in vocabulary_words() if w not in htm]
        self.assertEqual(missing, [])


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    if "--emulator" in sys.argv:
        at = sys.argv.index("--emulator")
        EMULATOR = shlex.split(sys.argv[at + 1])
        del sys.argv[at:at + 2]
    if "--regenerate" in sys.argv:
        sys.argv.remove("--regenerate")
        REGENERATE = True
    unittest.main(verbosity=2)
