#!/usr/bin/env python3
"""Writes a QF_BV problem over products by constants as SMT-LIB v2.

negshift W K: a * (2^W - 2^K) differs from (-a) << K (unsatisfiable).
negconst W SEED: a * (-c) differs from -(a * c) for a random c with a few
set bits, the constant written second (unsatisfiable).
negsum W SEED: a * -(2^i + 2^j) differs from -((a << i) + (a << j))
(unsatisfiable).
solve W SEED: a * c = d for an odd c whose negation has few set bits and a
d that has a solution (satisfiable).

Usage: gen_bvmul_const.py negshift 32 8 | negconst 32 1 | negsum 32 1 | solve 32 1 > out.smt2
"""
import random
import sys


def num(v, w):
    return "(_ bv%d %d)" % (v % (1 << w), w)


def problem(kind, w, arg):
    out = ["(set-logic QF_BV)", "(declare-fun a () (_ BitVec %d))" % w]
    rng = random.Random(arg)
    if kind == "negshift":
        out.append("(assert (not (= (bvmul a %s) (bvshl (bvneg a) %s))))" % (num(-(1 << arg), w), num(arg, w)))
    elif kind == "negconst":
        c = sum(1 << b for b in rng.sample(range(w - 1), 3))
        out.append("(assert (not (= (bvmul a %s) (bvneg (bvmul %s a)))))" % (num(-c, w), num(c, w)))
    elif kind == "negsum":
        i, j = sorted(rng.sample(range(1, w - 1), 2))
        out.append("(assert (not (= (bvmul a %s) (bvneg (bvadd (bvshl a %s) (bvshl a %s))))))"
                   % (num(-((1 << i) + (1 << j)), w), num(i, w), num(j, w)))
    elif kind == "solve":
        c = -(1 + sum(1 << b for b in rng.sample(range(2, w - 1), 2)))
        x = rng.randrange(1 << w)
        out.append("(assert (= (bvmul a %s) %s))" % (num(c, w), num(c * x, w)))
    else:
        sys.exit(__doc__)
    out.append("(check-sat)")
    return "\n".join(out)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    print(problem(sys.argv[1], int(sys.argv[2]), int(sys.argv[3])))


if __name__ == "__main__":
    main()
