#!/usr/bin/env python3
"""Writes fnmatch_reference.txt: wildcard pattern, text and whether Python's
fnmatch.fnmatchcase matches them (1) or not (0), one case per line, separated
by TABs. Patterns are "plain": literals, '*', '?' not directly after '*',
and non-empty sets with ascending ranges, optionally negated with '!'.
Rerun with: python3 tests/data/fnmatch_reference.py
"""
import fnmatch
import os
import random

ALPHABET = "abcAB.x"


def random_set(rng):
    body = ""
    for _ in range(rng.randint(1, 3)):
        if rng.random() < 0.4:
            lo, hi = sorted(rng.sample("abcdAB", 2))
            body += lo + "-" + hi
        else:
            body += rng.choice("abcAB.")
    return "[" + ("!" if rng.random() < 0.3 else "") + body + "]"


def random_pattern(rng):
    out = []
    for _ in range(rng.randint(0, 6)):
        r = rng.random()
        if r < 0.2:
            if not out or out[-1] != "*":
                out.append("*")
        elif r < 0.35:
            if not out or out[-1] != "*":
                out.append("?")
        elif r < 0.5:
            out.append(random_set(rng))
        else:
            out.append(rng.choice(ALPHABET))
    return "".join(out)


def main():
    rng = random.Random(20240101)
    rows = []
    for _ in range(400):
        pattern = random_pattern(rng)
        texts = {""}
        for _ in range(8):
            texts.add("".join(rng.choice(ALPHABET) for _ in range(rng.randint(0, 7))))
        # A text built from the pattern itself, so matches are frequent.
        texts.add(pattern.replace("*", "ab").replace("?", "c").replace("[", "").replace("]", "").replace("!", "").replace("-", ""))
        for text in sorted(texts):
            rows.append(f"{pattern}\t{text}\t{int(fnmatch.fnmatchcase(text, pattern))}")
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "fnmatch_reference.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
