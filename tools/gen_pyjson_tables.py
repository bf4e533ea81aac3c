#!/usr/bin/env python3
"""Writes the expected json.dumps layouts under tests/data/pyjson/.

Run once with python3 and commit the output; the tests never run Python.

dumps_cases.json: a list of {"input": JSON text, "options": {...}, "expected": text};
  the input is JSON text so that the C++ side parses it with member order and the
  integer/float distinction kept.
float_repr.tsv: 16 hex digits of a double's IEEE bits, tab, repr() of it.
"""
import json
import os
import random
import struct

HERE = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "pyjson")

OBJECTS = [
    {},
    [],
    {"a": [], "b": {}, "c": [{}], "d": [[]]},
    {"name": "Ledger", "amount": 1500.5, "count": 3, "ok": True, "none": None, "flag": False},
    {"zeta": 1, "alpha": {"y": [1, 2.0, "three"], "x": None}, "Beta": -7, "_u": 0.1},
    [1, 2.5, -0.0, 0.0, 1e16, 1e-05, 0.0001, 123456789012345678, -9223372036854775808, 18446744073709551615],
    {"text": "quote \" backslash \\ slash / tab \t nl \n cr \r bs \b ff \f nul \u0000 us \u001f del \u007f"},
    {"unicode": "café ₹ 1,23,456 दिनांक 😀 \U0001f9fe é", "ключ": "значение"},
    {"é": 1, "e": 2, "z": 3, "E": 4, "😀": 5, "ü": 6, "": 7},
    [[[1, [2, {"deep": [3, {"k": []}]}]]]],
    "just a string ₹",
    3.14159,
    42,
    None,
    {"rows": [{"date": "01-04-2025", "debit": 0.0, "credit": 12500.75, "note": ""},
              {"date": "02-04-2025", "debit": 99.99, "credit": 0, "note": "UPI/123456789012/x"}]},
    [1e300, -1.5e-300, 5e-324, 1.7976931348623157e308, 2.2250738585072014e-308, 123.456, 0.3,
     1234567890123456.0, 12345678901234567.0, 1e15, 9.999999999999999e15, 100.0, 1.5e-7],
]

OPTION_SETS = [
    {},
    {"ensure_ascii": False},
    {"indent": 0},
    {"indent": 1},
    {"indent": 1, "ensure_ascii": False},
    {"indent": 2, "sort_keys": True},
    {"indent": 4, "separators": [", ", ": "]},
    {"sort_keys": True, "separators": [",", ":"]},
    {"sort_keys": True, "separators": [",", ":"], "ensure_ascii": False},
    {"separators": [",", ":"]},
]


def main():
    os.makedirs(HERE, exist_ok=True)
    cases = []
    for obj in OBJECTS:
        text = json.dumps(obj, ensure_ascii=False)
        for options in OPTION_SETS:
            kwargs = dict(options)
            if "separators" in kwargs:
                kwargs["separators"] = tuple(kwargs["separators"])
            cases.append({"input": text, "options": options, "expected": json.dumps(obj, **kwargs)})
    with open(os.path.join(HERE, "dumps_cases.json"), "w", encoding="utf-8") as f:
        json.dump(cases, f, ensure_ascii=False, indent=1)
        f.write("\n")

    rng = random.Random(20261216)
    floats = [0.0, -0.0, 1.0, 0.1, 1e16, 1e-05, 0.0001, 0.00011, 1e-4 * 0.99, 9999999999999998.0,
              1e15, 1e22, 5e-324, 1.7976931348623157e308, 2.5, 100.0, 123456.789, 1 / 3]
    for _ in range(2000):
        x = struct.unpack(">d", rng.getrandbits(64).to_bytes(8, "big"))[0]
        if x == x and abs(x) != float("inf"):
            floats.append(x)
    for _ in range(2000):
        floats.append(round(rng.uniform(-1e7, 1e7), rng.randint(0, 6)))
    for _ in range(500):
        floats.append(rng.uniform(-1, 1) * 10 ** rng.randint(-20, 25))
    with open(os.path.join(HERE, "float_repr.tsv"), "w") as f:
        for x in floats:
            f.write(struct.pack(">d", x).hex() + "\t" + repr(x) + "\n")


if __name__ == "__main__":
    main()
