#!/usr/bin/env python3
"""Writes tests/data/decimal/cases.tsv: expected zel::Decimal results taken from Python's
decimal module (default context, 28 digits). Run once; the table is committed and read by
tests/zel/decimal_test.cpp, so the tests never need Python.

Each row is: operation, operands..., expected, separated by tabs. Text fields escape
backslash, control and non-ASCII characters as \\\\, \\t, \\n, \\r, \\uXXXX and \\UXXXXXXXX.
"ERROR" marks a result the program refuses (nullopt or ValueError): a text Python reads but
whose coefficient needs over 28 digits, or an operation whose exact result needs over 28.
"""
import decimal
import os
import random
import struct
import sys
from decimal import Decimal

MAX_DIGITS = 28
MAX_EXPONENT = 999_999_999
ERROR = "ERROR"

# Exact arithmetic: any rounding that loses a non-zero digit raises.
EXACT = decimal.Context(prec=MAX_DIGITS, traps=[decimal.Inexact, decimal.InvalidOperation, decimal.Overflow])
# quantize rounds on purpose; only a result past 28 digits raises (InvalidOperation).
ROUNDING = decimal.Context(prec=MAX_DIGITS)

rng = random.Random(20261216)


def escape(text):
    out = []
    for ch in text:
        code = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\r":
            out.append("\\r")
        elif 0x20 <= code < 0x7F:
            out.append(ch)
        elif code <= 0xFFFF:
            out.append("\\u%04X" % code)
        else:
            out.append("\\U%08X" % code)
    return "".join(out)


def fits(d):
    if not d.is_finite():
        return False
    return len(d.as_tuple().digits) <= MAX_DIGITS and -MAX_EXPONENT <= d.as_tuple().exponent <= MAX_EXPONENT


def parsed(text):
    try:
        d = Decimal(text)
    except decimal.InvalidOperation:
        return None
    return d if fits(d) else None


def random_decimal(max_digits=MAX_DIGITS, exponents=(-12, 12)):
    count = rng.choice([1, 1, 2, 3, 4, 5, 6, 8, 10, 12, 15, 18, 20, 25, 27, 28][: max(1, max_digits)])
    count = min(count, max_digits)
    digits = str(rng.randrange(10 ** (count - 1), 10 ** count)) if rng.random() > 0.05 else "0"
    exponent = rng.randint(*exponents)
    sign = "-" if rng.random() < 0.4 else ""
    return Decimal(f"{sign}{digits}E{exponent}")


def money():
    places = rng.choice([0, 1, 2, 2, 2, 3, 4])
    units = rng.choice([10, 1000, 10 ** 6, 10 ** 9, 10 ** 15])
    value = rng.randrange(0, units * 10 ** places)
    sign = "-" if rng.random() < 0.4 else ""
    text = str(value).rjust(places + 1, "0")
    return Decimal(f"{sign}{text[:-places]}.{text[-places:]}" if places else f"{sign}{text}")


def sample_values(n):
    values = [random_decimal() for _ in range(n // 2)] + [money() for _ in range(n // 2)]
    values += [Decimal(t) for t in ["0", "-0", "0.00", "-0.00", "0E-8", "0E+3", "1", "-1", "1500.00", "1E+3",
                                     "9" * 28, "-" + "9" * 28, "0." + "9" * 28, "1E-7", "0.000001", "123.456E+5"]]
    return values


def parse_cases():
    texts = [
        "1500.00", "1500", "0", "-0", "+0", "+1.5", "-1.5", "  12.5  ", "\t7\n", "1.", ".5", "-.5", "+.5e-3",
        "1e5", "1E5", "1e+5", "1e-5", "1E+03", "1e-0000", "0E-8", "0.0000001", "0.000001", "-0.0000001",
        "123.456e-10", "1.23E+30", "12345678901234567890123456.78", "1" * 28, "1" * 29, "0" * 40 + "1",
        "1" + "0" * 28, "1500." + "0" * 24, "1500." + "0" * 25, "0." + "0" * 40 + "1", "1E+999999999",
        "1E+1000000000", "1E-999999999", "12E-1000000000", "1_000", "_1", "1_", "1__0", "1._5", "1e1_0",
        "\u00a01.5\u2003", "\u0967\u0968.5", "\u0661\u0662", "\U0001D7CF\U0001D7D0", "\x1c1\x1f", "\u00b2",
        "", "  ", ".", "e5", "1e", "1e+", "1e-", "+", "-", "+-1", "--1", "1 2", "1.2.3", "1e5.5", "0x10",
        "NaN", "nan", "-NaN", "sNaN", "Infinity", "-Infinity", "inf", "-inf", "abc", "1,000", "१,०००",
        "\x001", "1\x00", "12a", "a12", "1e5e5", "٫5", "1.5\u200b", "\u30001\u3000",
    ]
    for d in sample_values(300):
        texts.append(str(d))
        texts.append(format(d, "f"))
        texts.append(f"{d:E}".replace("E", rng.choice(["e", "E"])))
    rows = []
    for text in texts:
        d = parsed(text)
        rows.append(("parse", escape(text), ERROR if d is None else str(d)))
    return rows


def exact(operation):
    try:
        result = operation()
    except (decimal.Inexact, decimal.InvalidOperation, decimal.Overflow):
        return ERROR
    return str(result)


def arithmetic_cases():
    rows = []
    values = sample_values(200)
    pairs = [(rng.choice(values), rng.choice(values)) for _ in range(700)]
    edge = ["1E+20", "1E-20", "1E+27", "1E-1", "0E-40", "1", "0E+5", "-0", "0", "-0E-2", "5E+27",
            "9" * 28, "1", "-" + "9" * 28, "0." + "9" * 28, "1E+10", "1.00", "-1", "1E-18", "1E+9"]
    pairs += [(Decimal(a), Decimal(b)) for a in edge for b in edge]
    for a, b in pairs:
        rows.append(("add", str(a), str(b), exact(lambda: EXACT.add(a, b))))
        rows.append(("sub", str(a), str(b), exact(lambda: EXACT.subtract(a, b))))
        order = (a > b) - (a < b)
        rows.append(("cmp", str(a), str(b), str(order)))
    for a in values:
        rows.append(("neg", str(a), str(-a)))
        rows.append(("abs", str(a), str(abs(a))))
        b = a.quantize(Decimal(1).scaleb(a.as_tuple().exponent - rng.randint(0, 3)), context=ROUNDING) \
            if len(a.as_tuple().digits) <= 25 else a
        rows.append(("cmp", str(a), str(b), "0"))
        c = a.normalize(context=ROUNDING)
        rows.append(("cmp", str(c), str(a), "0"))
    factors = [0, 1, -1, 2, 3, 5, 10, -100, 7, 1000, 2 ** 31, 10 ** 18, -(2 ** 63), 2 ** 63 - 1, 4 ** 20, 5 ** 27]
    for a in values + [Decimal(5) ** 40, Decimal("5E-40") * 5 ** 39, Decimal("25E-3"), Decimal(2) ** 60]:
        for k in rng.sample(factors, 5) + [rng.randint(-10 ** 6, 10 ** 6)]:
            rows.append(("mul", str(a), str(k), exact(lambda: EXACT.multiply(a, Decimal(k)))))
    return rows


def quantize_cases():
    rows = []
    values = sample_values(300)
    values += [Decimal(t) for t in ["2.675", "2.665", "-2.665", "-2.675", "0.005", "-0.005", "0.015", "0.025",
                                     "-0.001", "0.5", "1.5", "2.5", "-0.5", "-2.5", "9.995", "-9.995", "99.5",
                                     "1E+5", "1", "1E-40", "-1E-40", "5E-41", "0E-50"]]
    for a in values:
        exponents = {rng.randint(-30, 10) for _ in range(3)} | {-2, 0, a.as_tuple().exponent + 1}
        for exponent in sorted(exponents):
            for name, mode in (("HalfEven", decimal.ROUND_HALF_EVEN), ("HalfUp", decimal.ROUND_HALF_UP)):
                target = Decimal(1).scaleb(exponent)
                try:
                    result = str(a.quantize(target, rounding=mode, context=ROUNDING))
                except decimal.InvalidOperation:
                    result = ERROR
                rows.append(("quantize", str(a), str(exponent), name, result))
    return rows


def fixed_cases():
    rows = []
    values = sample_values(300)
    values += [Decimal(t) for t in ["-0.001", "-0", "0", "0.005", "0.015", "-0.005", "0.125", "0.135", "2.5",
                                     "3.5", "999.995", "-999.995", "999999.999", "1E+30", "-1E+30", "1234567.891",
                                     "1E-30", "-1E-30", "123", "-1234", "12345678901234567890123456.78"]]
    for a in values:
        for places in sorted({0, 2, rng.randint(0, 8)}):
            for grouping, plus in ((False, False), (True, False), (True, True), (False, True)):
                spec = ("+" if plus else "") + ("," if grouping else "") + f".{places}f"
                rows.append(("fixed", str(a), str(places), str(int(grouping)), str(int(plus)), format(a, spec)))
    return rows


def double_cases():
    values = [0.0, -0.0, 0.1, 0.2, 0.1 + 0.2, 1.0, -1.0, 100.0, 1e15, 1e16, 9999999999999998.0, 1234567890123456.7,
              1e22, 1e23, 1e-4, 1e-5, 1.5e-5, 0.00012, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
              123456789012345678.0, 1500.0, 1500.25, -1500.75, 2.675, 0.30000000000000004, 1 / 3, 2 / 3, 4.35,
              0.07, 1e100, 1.0e-100, 12345.6789, 9007199254740993.0, 0.5, 1e21, 123e18]
    for _ in range(150):
        bits = rng.getrandbits(64)
        value = struct.unpack("<d", struct.pack("<Q", bits))[0]
        if value == value and value not in (float("inf"), float("-inf")):
            values.append(value)
    for _ in range(150):
        values.append(round(rng.uniform(-1e7, 1e7), rng.choice([0, 1, 2, 3])))
    for _ in range(50):
        values.append(rng.uniform(-1, 1) * 10 ** rng.randint(-8, 20))
    return [("from_double", v.hex(), str(Decimal(repr(v)))) for v in values]


def to_double_cases():
    values = sample_values(300) + [Decimal(t) for t in ["0.1", "-0", "1E+400", "-1E+400", "1E-400", "2.675",
                                                        "9007199254740993", "0." + "1" * 28, "1E+308"]]
    return [("to_double", str(d), float(d).hex()) for d in values]


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "decimal", "cases.tsv")
    rows = parse_cases() + arithmetic_cases() + quantize_cases() + fixed_cases() + double_cases() + to_double_cases()
    with open(out, "w", encoding="ascii", newline="\n") as f:
        f.write(f"# Generated by tools/gen_decimal_tables.py with Python {sys.version.split()[0]}; do not edit.\n")
        for row in rows:
            f.write("\t".join(row) + "\n")


if __name__ == "__main__":
    main()
