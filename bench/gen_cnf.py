#!/usr/bin/env python3
"""Writes benchmark CNF files: random 3-SAT near the threshold and pigeonhole."""
import argparse
import os
import random
import sys


def random3(n, ratio, seed):
    rng = random.Random(seed)
    m = int(round(n * ratio))
    lines = [f"p cnf {n} {m}"]
    for _ in range(m):
        vs = rng.sample(range(1, n + 1), 3)
        lines.append(" ".join(str(v if rng.random() < 0.5 else -v) for v in vs) + " 0")
    return "\n".join(lines) + "\n"


def pigeonhole(holes):
    p = holes + 1
    x = lambda i, j: i * holes + j + 1
    cls = [[x(i, j) for j in range(holes)] for i in range(p)]
    for j in range(holes):
        for i in range(p):
            for k in range(i + 1, p):
                cls.append([-x(i, j), -x(k, j)])
    return f"p cnf {p * holes} {len(cls)}\n" + "".join(" ".join(map(str, c)) + " 0\n" for c in cls)


def main(argv):
    parser = argparse.ArgumentParser(
        description="Writes random 3-SAT files near the threshold (r3_N_SEED.cnf) and pigeonhole files (php_H.cnf).")
    parser.add_argument("out_dir", help="folder the files are written to (made when missing)")
    # Unknown options and extra arguments are refused with the usage message.
    out = parser.parse_args(argv).out_dir
    os.makedirs(out, exist_ok=True)
    for n in (200, 225, 250):
        for seed in range(3):
            with open(f"{out}/r3_{n}_{seed}.cnf", "w") as f:
                f.write(random3(n, 4.26, 1000 * n + seed))
    for h in range(6, 10):
        with open(f"{out}/php_{h}.cnf", "w") as f:
            f.write(pigeonhole(h))


if __name__ == "__main__":
    main(sys.argv[1:])
