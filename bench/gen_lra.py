#!/usr/bin/env python3
"""Writes a QF_LRA problem as SMT-LIB v2.

jobshop N T: N jobs of durations 1..N on one machine, every pair ordered one
way or the other (a disjunction of two difference constraints), all done by
time T; unsatisfiable when T is below the sum of the durations.
dense N M SEED: M random inequalities with small integer coefficients over N
variables in a box, half of them in disjunctive pairs.

Usage: gen_lra.py jobshop N T | gen_lra.py dense N M SEED > out.smt2
"""
import random
import sys


def num(k):
    return "(- %d)" % -k if k < 0 else "%d" % k


def header(sort):
    # The same problems serve QF_LIA (gen_lia.py) with sort Int.
    return ["(set-logic %s)" % ("QF_LIA" if sort == "Int" else "QF_LRA")]


def jobshop(n, t, sort="Real"):
    out = header(sort)
    for i in range(n):
        out.append("(declare-fun s%d () %s)" % (i, sort))
    for i in range(n):
        out.append("(assert (>= s%d 0))" % i)
        out.append("(assert (<= (+ s%d %d) %d))" % (i, i + 1, t))
    for i in range(n):
        for j in range(i + 1, n):
            out.append("(assert (or (<= (+ s%d %d) s%d) (<= (+ s%d %d) s%d)))" % (i, i + 1, j, j, j + 1, i))
    return out


def dense(n, m, seed, sort="Real"):
    rng = random.Random(seed)
    out = header(sort)
    for i in range(n):
        out.append("(declare-fun x%d () %s)" % (i, sort))
        out.append("(assert (and (<= (- 10) x%d) (<= x%d 10)))" % (i, i))

    def ineq():
        terms = " ".join("(* %s x%d)" % (num(rng.randint(-5, 5)), i) for i in rng.sample(range(n), min(n, 4)))
        return "(<= (+ %s) %s)" % (terms, num(rng.randint(-8, 8)))

    k = 0
    while k < m:
        if rng.random() < 0.5:
            out.append("(assert (or %s %s))" % (ineq(), ineq()))
            k += 2
        else:
            out.append("(assert %s)" % ineq())
            k += 1
    return out


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in ("jobshop", "dense"):
        sys.exit(__doc__)
    try:
        if sys.argv[1] == "jobshop":
            lines = jobshop(int(sys.argv[2]), int(sys.argv[3]))
        else:
            lines = dense(int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
    except (IndexError, ValueError):
        sys.exit(__doc__)
    lines.append("(check-sat)")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
