#!/usr/bin/env python3
"""Writes tests/data/difflib/cases.json: difflib.SequenceMatcher(None, a, b) results.

Run once with python3 and commit the output; the tests never run Python.
Each case: {"a", "b", "ratio", "blocks": [[a, b, size], ...]}. The ratio is
written with repr() so that it reads back as the same double.
"""
import difflib
import json
import os
import random

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "difflib", "cases.json")

MONTHS = ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"]


def random_text(rng, alphabet, lo, hi):
    return "".join(rng.choice(alphabet) for _ in range(rng.randint(lo, hi)))


def pairs(rng):
    yield "", ""
    yield "", "abc"
    yield "abc", ""
    yield "abcd", "bcde"
    yield "abxcd", "abcd"
    yield "qabxcd", "abycdf"
    yield "private Thread currentThread;", "private volatile Thread currentThread;"
    yield "UPI/123456789012/PAYMENT TO SHOP", "UPI/123456789012/PAYMENT TO SHO"
    yield "NEFT-HDFC0001234-ACME TRADERS", "NEFT HDFC0001234 ACME TRADERS PVT LTD"
    yield "café ₹ दिनांक 😀x", "cafe ₹ दिनांक 😀y"
    yield "😀😀a😀", "a😀😀"
    for read in ("mav", "jum", "rna", "aug", "ocf", "xyz", "nay", "dce", "sap"):
        for month in MONTHS:
            yield month, read
    for _ in range(300):
        alphabet = rng.choice(["ab", "abc", "abcdefgh", "xy z", "aé😀b"])
        yield random_text(rng, alphabet, 0, 12), random_text(rng, alphabet, 0, 12)
    # Long texts: b of 200+ characters turns on the popular-element heuristic.
    for _ in range(60):
        alphabet = rng.choice(["ab ", "abcdefghij ", "aaaaab c", "0123456789 /-ABCDEFGHIJKLMNOPQRSTUVWXYZ"])
        a = random_text(rng, alphabet, 150, 320)
        b = random_text(rng, alphabet, 150, 320)
        yield a, b
        # Near-copies: long blocks that extend over popular characters.
        c = list(a)
        for _ in range(rng.randint(1, 10)):
            c[rng.randrange(len(c))] = rng.choice(alphabet)
        yield a, "".join(c)
    yield "a" * 250, "a" * 250
    yield "a" * 199 + "b", "a" * 200
    yield "b" + "a" * 300, "a" * 199 + "b" + "a" * 3
    yield "abc" * 80, "abc" * 90


def main():
    rng = random.Random(20261216)
    cases = []
    for a, b in pairs(rng):
        sm = difflib.SequenceMatcher(None, a, b)
        cases.append({
            "a": a,
            "b": b,
            "ratio": repr(sm.ratio()),
            "blocks": [list(m) for m in sm.get_matching_blocks()],
        })
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", encoding="utf-8") as f:
        json.dump(cases, f, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
