"""An exact model of the number reader, for tests: Python's big integers and
fractions, nothing shared with the program's code.

read(text) -> (end, value) where value is a Fraction, or "-0" for negative
zero; single_bits(value) -> the 32-bit pattern after rounding to 64
significant bits once and then to single precision, or None on overflow."""
from fractions import Fraction


def _digits(text, i, radix):
    start = i
    while i < len(text) and text[i].upper() in "0123456789ABCDEF"[:radix]:
        i += 1
    return text[start:i], i


def read(text, start=0):
    i = start
    if i < len(text) and text[i] == "&":
        i += 1
        radix = 8
        if i < len(text) and text[i] in "Hh":
            radix, i = 16, i + 1
        elif i < len(text) and text[i] in "Bb":
            radix, i = 2, i + 1
        elif i < len(text) and text[i] in "OoQq":
            i += 1
        digits, i = _digits(text, i, radix)
        if not digits or int(digits, radix) > 0xFFFF:
            return i, Fraction(0)
        v = int(digits, radix)
        return i, Fraction(v - 0x10000 if v >= 0x8000 else v)
    negative = False
    if i < len(text) and text[i] in "+-":
        negative, i = text[i] == "-", i + 1
    mantissa, point, seen_point = "", 0, False
    while i < len(text) and (text[i].isdigit() and text[i].isascii() or (text[i] == "." and not seen_point)):
        if text[i] == ".":
            seen_point = True
        else:
            mantissa += text[i]
            point += seen_point
        i += 1
    exponent = 0
    if i < len(text) and text[i] in "EeDd":
        i += 1
        exp_negative = False
        if i < len(text) and text[i] in "+-":
            exp_negative, i = text[i] == "-", i + 1
        while i < len(text) and text[i] in "0123456789":
            exponent = min(exponent * 10 + int(text[i]), 9999)
            i += 1
        if exp_negative:
            exponent = -exponent
    significant = mantissa.lstrip("0")
    if not significant:
        return i, ("-0" if negative else Fraction(0))
    # 18 significant digits are used; the rest only move the point.
    power = exponent - point + max(0, len(significant) - 18)
    whole = int(significant[:18])
    p = len(significant) + exponent - point  # value = 0.d... x 10^p
    if p >= 4933:
        return i, Fraction(2 ** 127)
    if p <= -4933:
        return i, Fraction(0)
    value = Fraction(whole) * Fraction(10) ** power
    return i, -value if negative else value


def _round(x, bits, lowest_exponent=None):
    """x > 0 to `bits` significant bits, nearest, ties to even; the last bit
    no smaller than 2**lowest_exponent."""
    e = x.numerator.bit_length() - x.denominator.bit_length()
    s = bits - 1 - e
    while x * Fraction(2) ** s < 2 ** (bits - 1):
        s += 1
    while x * Fraction(2) ** s >= 2 ** bits:
        s -= 1
    if lowest_exponent is not None:
        s = min(s, -lowest_exponent)
    m = x * Fraction(2) ** s
    q, r = divmod(m.numerator, m.denominator)
    if 2 * r > m.denominator or (2 * r == m.denominator and q % 2):
        q += 1
    return Fraction(q) / Fraction(2) ** s


def single_bits(value):
    if value == "-0":
        return 0x80000000
    sign = 0x80000000 if value < 0 else 0
    x = abs(value)
    if x == 0:
        return sign
    x = _round(_round(x, 64), 24, -149)
    if x >= 2 ** 128:
        return None
    if x < Fraction(2) ** -126:
        return sign | int(x * Fraction(2) ** 149)
    e = x.numerator.bit_length() - x.denominator.bit_length()
    while Fraction(2) ** e > x:
        e -= 1
    while Fraction(2) ** (e + 1) <= x:
        e += 1
    fraction = int((x / Fraction(2) ** e - 1) * 2 ** 23)
    return sign | ((e + 127) << 23) | fraction
