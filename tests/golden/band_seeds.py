#!/usr/bin/env python3
"""Finds seeds whose early draws land in a threshold's rounding band: where
the exact draw and its single-precision rounding fall on different sides of
a threshold that a choice compares with. A program that compares a draw it
has not rounded (an x87 register holds 64 bits) chooses otherwise on such a
seed, so the golden files hold some of them.

    band_seeds.py [--per N]

For each choice of the first two draws (every entry begins with them: its
kind, then its first subject's branch), takes N draw outputs inside the
band, steps the generator back to the state the seed must give, and prints
a seed typed as a decimal text whose single-precision bits are that state
(checked by the exact model of the number reader):

    SEED draw K CHOICE output 0xOUT
"""
import argparse
import os
import struct
import sys
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "oracle"))
import number_oracle  # noqa: E402

MULTIPLIER = 0x08088405
INVERSE = pow(MULTIPLIER, -1, 2 ** 32)


def single(x):
    return Fraction(struct.unpack("<f", struct.pack("<f", x))[0])


# The choices of the first two draws, which every entry makes alike: the
# entry's kind, then the first subject's branch (1/2 holds no band: a draw
# meets it exactly).
CHOICES = {
    1: [("kind < 0.2f", single(0.2), False), ("kind <= 0.8f", single(0.8), True)],
    2: [("subject < %d/%d" % f, Fraction(*f), False) for f in ((1, 6), (1, 3), (5, 6))],
}


def rounded(output):
    """The 31-bit output rounded to 24 significant bits, ties to even."""
    excess = max(output.bit_length() - 24, 0)
    if excess == 0:
        return output
    kept, rest, half = output >> excess, output & ((1 << excess) - 1), 1 << (excess - 1)
    if rest > half or (rest == half and kept & 1):
        kept += 1
    return kept << excess


def band(threshold, or_equal):
    """The outputs whose exact and rounded draws fall on different sides of
    the threshold under the choice's comparison (< or <=)."""
    mark = threshold * 2 ** 31
    side = (lambda x: x <= mark) if or_equal else (lambda x: x < mark)
    centre = int(mark)
    return [o for o in range(centre - 130, centre + 131) if side(o) != side(rounded(o))]


def seed_text(state):
    """A typed seed whose single-precision bit pattern is `state`, or None
    (infinities and NaNs cannot be typed)."""
    value = struct.unpack("<f", struct.pack("<I", state))[0]
    if value != value or value in (float("inf"), float("-inf")):
        return None
    text = "%.9g" % value
    if state == 0x80000000:
        text = "-0"
    end, read = number_oracle.read(text)
    return text if end == len(text) and number_oracle.single_bits(read) == state else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--per", type=int, default=8, help="seeds for each choice")
    args = parser.parse_args()
    for k, choices in CHOICES.items():
        for name, threshold, or_equal in choices:
            found = 0
            for output in band(threshold, or_equal):
                for low_bit in (0, 1):
                    state = output << 1 | low_bit
                    for _ in range(k):
                        state = (state - 1) * INVERSE % 2 ** 32
                    text = seed_text(state)
                    if text and found < args.per:
                        print("%s draw %d %s output 0x%08X" % (text, k, name, output))
                        found += 1


if __name__ == "__main__":
    main()
