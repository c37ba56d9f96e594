#!/usr/bin/env python3
"""The number reader against an exact model (number_oracle.py) on a few
thousand lines: boundaries of every kind and random digit strings.

    number_reader_test.py PROBE"""
import random
import subprocess
import sys
import unittest
from fractions import Fraction

import number_oracle

PROBE = None


def lines():
    rng = random.Random(20261223)
    out = ["", "-", "-0", "0", ".", "-.", "+", "&", "&H", "&HFFFF", "&H8000", "&B", "&O777", "&Q9", "&177777",
           "1E5000", "-1E5000", "1E-5000", "0.1E4933", "0.9E4932", "1E4932", "1E-4932", "1E-4950", "9E-4951",
           "3.4028235E38", "3.40282357E38", "3.4028236E38", "1.17549435E-38", "1.4E-45", "7E-46", "7.1E-46",
           "5.4902998403084826E-20", "8.8079871629793971E-13", "1.2.3", "1e", "1e+", "1E+0000000000000000005"]
    for _ in range(3000):
        digits = "".join(rng.choice("0123456789") for _ in range(rng.randint(1, 30)))
        point = rng.randint(0, len(digits))
        text = rng.choice(["", "-", "+"]) + digits[:point] + rng.choice([".", ""]) + digits[point:]
        if rng.random() < 0.7:
            text += rng.choice("EeDd") + rng.choice(["", "-", "+"]) + str(rng.choice([rng.randint(0, 60), rng.randint(0, 5000)]))
        out.append(text)
    # Halfway cases at 64 bits and near single boundaries, written in decimal.
    for _ in range(500):
        k = rng.randint(-80, 120)
        m = rng.randint(2 ** 63, 2 ** 64 - 1)
        x = (Fraction(2 * m + 1) / 2) * Fraction(2) ** k
        out.append(format_decimal(x, rng.randint(17, 25)))
    return out


def format_decimal(x, digits):
    """x to `digits` significant decimal digits in E form."""
    e = 0
    while x >= 10:
        x /= 10
        e += 1
    while x < 1:
        x *= 10
        e -= 1
    whole = round(x * 10 ** (digits - 1))
    s = str(whole)
    return s[0] + "." + s[1:] + "E" + str(e)


class NumberReader(unittest.TestCase):
    def test_against_exact_model(self):
        texts = lines()
        result = subprocess.run([PROBE], input="\n".join(texts) + "\n", capture_output=True, text=True, check=True,
                                timeout=60)
        answers = result.stdout.splitlines()
        self.assertEqual(len(answers), len(texts))
        wrong = []
        for text, answer in zip(texts, answers):
            end, _, _, bits = answer.split()
            expected_end, value = number_oracle.read(text)
            expected = number_oracle.single_bits(value)
            got = None if bits == "overflow" else int(bits, 16)
            if int(end) != expected_end or got != expected:
                wrong.append((text, answer, expected_end, expected))
        self.assertEqual(wrong[:10], [])


if __name__ == "__main__":
    PROBE = sys.argv.pop(1)
    unittest.main(verbosity=2)
