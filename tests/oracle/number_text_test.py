#!/usr/bin/env python3
"""Number texts against a model written from the rule with Python's exact
decimals: the magnitude to 18 significant digits, the 8th digit rounding
the 7th, then the whole, fraction or exponent form.

    number_text_test.py PROBE"""
import random
import struct
import subprocess
import sys
import unittest
from decimal import Decimal, getcontext, ROUND_HALF_EVEN

PROBE = None
getcontext().prec = 200


def model(bits):
    x = struct.unpack("<f", struct.pack("<I", bits))[0]
    sign = "-" if bits >> 31 and x != 0 else " "
    if x == 0:
        return " 0"
    m = abs(Decimal(x))  # exact: every single is a finite binary fraction
    e = m.adjusted()
    d18 = m.scaleb(17 - e).quantize(Decimal(1), rounding=ROUND_HALF_EVEN)
    if d18 >= 10 ** 18:  # rounding carried into a new digit
        d18, e = d18 / 10, e + 1
    digits = str(int(d18))
    seven = int(digits[:7]) + (1 if int(digits[7]) >= 5 else 0)
    if seven == 10 ** 7:
        seven, e = 10 ** 6, e + 1
    s = str(seven).rstrip("0") or "0"
    k, before = len(s), e + 1
    if k <= before <= 7:
        return sign + s + "0" * (before - k)
    if k - before <= 7 and k > before:
        if before > 0:
            return sign + s[:before] + "." + s[before:]
        return sign + "." + "0" * (-before) + s
    return sign + s[0] + ("." + s[1:] if k > 1 else "") + ("E-" if e < 0 else "E+") + str(abs(e))


def patterns():
    out = [0x00000000, 0x80000000, 0x3F800000, 0x40E00000, 0x42C80000, 0x44F9E000, 0xC0A00000, 0x4B800000,
           0x4B189680, 0x4B18967F, 0x3FA00000, 0x3F000000, 0x33D6BF95, 0x322BCC77, 0x7F7FFFFF, 0x00000001,
           0x007FFFFF, 0x00800000, 0x4B3C614E, 0x4B1895FF]
    for v in (1, 7, 100, 1999, 9999999, 9999999.5, 1e7, 12345678, 1.25, 0.5, 1e-7, 1e-8, 0.1, 123.456, 1e20,
              1234.5678, -0.0000123, 0.001, 999999.94, 0.99999994, 99999.99):
        out.append(struct.unpack("<I", struct.pack("<f", v))[0])
    rng = random.Random(7)
    for _ in range(4000):
        bits = rng.getrandbits(32)
        if (bits >> 23) & 0xFF != 0xFF:  # not an infinity or a NaN
            out.append(bits)
    for n in range(0, 3000):  # whole numbers, the ones entries hold
        out.append(struct.unpack("<I", struct.pack("<f", float(n * 3331 % 10000000)))[0])
    return out


class NumberText(unittest.TestCase):
    def test_against_the_rule(self):
        bits = patterns()
        shown = subprocess.run([PROBE], input="".join("%08x\n" % b for b in bits), capture_output=True, text=True,
                               check=True, timeout=60).stdout.split("\n")[:-1]
        self.assertEqual(len(shown), len(bits))
        wrong = [("%08x" % b, s, model(b)) for b, s in zip(bits, shown) if s != model(b)]
        self.assertEqual(wrong[:10], [])
        self.assertEqual(model(0x4B800000), " 1.677722E+7")  # the model itself, on the rule's own examples
        self.assertEqual(model(0x33D6BF95), " .0000001")


if __name__ == "__main__":
    PROBE = sys.argv.pop(1)
    unittest.main(verbosity=2)
