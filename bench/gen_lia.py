#!/usr/bin/env python3
"""Writes a QF_LIA problem as SMT-LIB v2.

jobshop N T: N jobs of durations 1..N on one machine with integer start
times, every pair ordered one way or the other, all done by time T;
unsatisfiable when T is below the sum of the durations.
dense N M SEED: M random inequalities with coefficients -5..5 over N integer
variables in a box, half of them in disjunctive pairs.
knap N SEED: one equality with large coefficients over N bounded variables and
a few disjunctions of inequalities; satisfiable by construction.
lattice N M SEED: M equalities with coefficients -9..9 over N variables in
[0, 30]; most have rational solutions but few have integer ones.
parity N: x1..xN with every x(i) - x(i+1) even and x1 - xN odd (unsatisfiable).

Usage: gen_lia.py jobshop N T | dense N M SEED | knap N SEED | lattice N M SEED | parity N > out.smt2
"""
import random
import sys

import gen_lra
from gen_lra import num


def jobshop(n, t):
    return gen_lra.jobshop(n, t, "Int")


def dense(n, m, seed):
    return gen_lra.dense(n, m, seed, "Int")


def knap(n, seed):
    rng = random.Random(seed)
    out = ["(set-logic QF_LIA)"]
    for i in range(n):
        out.append("(declare-fun x%d () Int)" % i)
        out.append("(assert (and (<= 0 x%d) (<= x%d 20)))" % (i, i))
    coeffs = [rng.randint(20, 120) for _ in range(n)]
    values = [rng.randint(0, 20) for _ in range(n)]
    total = sum(c * v for c, v in zip(coeffs, values))
    out.append("(assert (= (+ %s) %d))" % (" ".join("(* %d x%d)" % (c, i) for i, c in enumerate(coeffs)), total))
    for _ in range(n):
        i, j = rng.sample(range(n), 2)
        out.append("(assert (or (<= (+ x%d x%d) %d) (>= (- x%d x%d) %s)))" % (i, j, values[i] + values[j], i, j,
                                                                              num(values[i] - values[j])))
    return out


def lattice(n, m, seed):
    rng = random.Random(seed)
    out = ["(set-logic QF_LIA)"]
    for i in range(n):
        out.append("(declare-fun x%d () Int)" % i)
        out.append("(assert (and (<= 0 x%d) (<= x%d 30)))" % (i, i))
    for _ in range(m):
        coeffs = [rng.randint(-9, 9) for _ in range(n)]
        point = sum(c * rng.randint(0, 30) for c in coeffs)
        terms = " ".join("(* %s x%d)" % (num(c), i) for i, c in enumerate(coeffs) if c != 0)
        out.append("(assert (= (+ 0 %s) %s))" % (terms, num(point + rng.randint(-1, 1))))
    return out


def parity(n):
    out = ["(set-logic QF_LIA)"]
    for i in range(n):
        out.append("(declare-fun x%d () Int)" % i)
        out.append("(declare-fun k%d () Int)" % i)
    for i in range(n - 1):
        out.append("(assert (= (- x%d x%d) (* 2 k%d)))" % (i, i + 1, i))
    out.append("(assert (= (- x0 x%d) (+ (* 2 k%d) 1)))" % (n - 1, n - 1))
    for i in range(n):
        out.append("(assert (and (<= (- 50) x%d) (<= x%d 50)))" % (i, i))
    return out


def main():
    try:
        kind = sys.argv[1]
        if kind == "jobshop":
            lines = jobshop(int(sys.argv[2]), int(sys.argv[3]))
        elif kind == "dense":
            lines = dense(int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
        elif kind == "knap":
            lines = knap(int(sys.argv[2]), int(sys.argv[3]))
        elif kind == "lattice":
            lines = lattice(int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
        elif kind == "parity":
            lines = parity(int(sys.argv[2]))
        else:
            sys.exit(__doc__)
    except (IndexError, ValueError):
        sys.exit(__doc__)
    lines.append("(check-sat)")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
