#!/usr/bin/env python3
"""The screen's code page 437 glyphs against Python's cp437 codec, with the
glyphs of the control range (which the codec maps to control characters)
listed here. Byte 0 shows as a blank.

    cp437_test.py PROBE"""
import subprocess
import sys
import unittest

PROBE = None
CONTROL_GLYPHS = (" \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c"
                  "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")
DELETE_GLYPH = "\u2302"


class Cp437(unittest.TestCase):
    def test_every_byte(self):
        lines = subprocess.run([PROBE], capture_output=True, check=True, timeout=60).stdout.decode("utf-8").split("\n", 256)
        shown, run = lines[:256], lines[256]
        expected = [CONTROL_GLYPHS[b] if b < 32 else DELETE_GLYPH if b == 127 else bytes([b]).decode("cp437")
                    for b in range(256)]
        self.assertEqual(len(CONTROL_GLYPHS), 32)
        wrong = [(hex(b), s, e) for b, (s, e) in enumerate(zip(shown, expected)) if s != e]
        self.assertEqual(wrong, [])
        self.assertEqual(run, "".join(expected) * 2)


if __name__ == "__main__":
    PROBE = sys.argv.pop(1)
    unittest.main(verbosity=2)
