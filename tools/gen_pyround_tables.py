#!/usr/bin/env python3
"""Writes tests/data/pyround/round_cases.tsv: Python's round() on doubles.

Run once with python3 and commit the output; the tests never run Python.
Columns: x as 16 hex digits of its IEEE bits, ndigits ("none" for round(x)),
result as 16 hex digits of its IEEE bits, or "overflow" where Python raises OverflowError.
"""
import math
import os
import random
import struct

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "pyround", "round_cases.tsv")


def bits(x):
    return struct.pack(">d", x).hex()


def rounded(x, n):
    try:
        return bits(round(x, n))
    except OverflowError:
        return "overflow"


def main():
    rng = random.Random(20261216)
    values = [2.675, 0.125, 0.375, 2.5, 3.5, -2.5, -0.5, 0.5, 1.5, 1.005, 1.015, 1.025, 0.045,
              1234.5678, -1234.5678, 150.0, 250.0, 1250.0, 1350.0, 5e-324, 1.7976931348623157e308,
              -0.0, 0.0, 123456789012345.67, 9.995, 0.285, 1e22, 4.35, 33025.365, 0.1 + 0.2,
              99.995, 999999.995, -0.004, 0.7, -0.7, 49.0, 50.0, 51.0, 1e-5, 2.0 ** 52 + 1]
    for _ in range(150):
        values.append(rng.randint(-10**7, 10**7) / 1000 + rng.choice([0, 0.0005, -0.0005]))
    for _ in range(150):
        values.append(rng.randint(-10**6, 10**6) / 8)
    for _ in range(150):
        values.append(rng.uniform(-1, 1) * 10 ** rng.randint(-8, 20))
    for _ in range(100):
        values.append(rng.uniform(-1, 1) * 10 ** rng.randint(20, 307))
    for p in range(1, 309, 3):
        values.append(rng.choice([5, 6, 4.9, 9.5]) * 10.0 ** (p - 1))
    rows = []
    for x in values:
        rows.append((bits(x), "none", bits(float(round(x)))))
        digits = len(str(int(abs(x)))) if abs(x) >= 1 else 0
        for n in sorted({-digits, -digits - 1, -digits + 1}):
            if n < 0:
                rows.append((bits(x), str(n), rounded(x, n)))
        for n in (-300, -100, -22, -20, -3, -2, -1, 0, 1, 2, 3, 4, 6, 10, 17, 330, -310):
            rows.append((bits(x), str(n), rounded(x, n)))
    for x in (math.inf, -math.inf, math.nan):
        for n in (0, 2, -2):
            rows.append((bits(x), str(n), rounded(x, n)))
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        for row in rows:
            f.write("\t".join(row) + "\n")


if __name__ == "__main__":
    main()
