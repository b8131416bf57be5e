#!/usr/bin/env python3
"""Writes an unsatisfiable QF_UF chain of n diamonds as SMT-LIB v2.

Diamond i: (x_i = y_i and y_i = x_(i+1)) or (x_i = z_i and z_i = x_(i+1)).
Plain form: x_0 != x_n. With --fun the ends of the chain are compared
through an application, f(x_0) != f(x_n), and with --fun-steps every
diamond also passes through applications of f, so that each conflict
rests on congruences as well as on the chain's equalities. With --bv W the
variables are bit-vectors of width W (QF_BV, plain form only).

Usage: gen_diamonds.py N [--fun | --fun-steps | --bv W] > out.smt2
"""
import sys


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    n = int(sys.argv[1])
    mode = sys.argv[2] if len(sys.argv) > 2 else ""
    if mode not in ("", "--fun", "--fun-steps", "--bv") or (mode == "--bv") != (len(sys.argv) == 4):
        sys.exit(__doc__)
    if mode == "--bv":
        sort = "(_ BitVec %d)" % int(sys.argv[3])
        out = ["(set-logic QF_BV)"]
    else:
        sort = "U"
        out = ["(set-logic QF_UF)", "(declare-sort U 0)", "(declare-fun f (U) U)"]
    for i in range(n + 1):
        out.append("(declare-fun x%d () %s)" % (i, sort))
    for i in range(n):
        out.append("(declare-fun y%d () %s)" % (i, sort))
        out.append("(declare-fun z%d () %s)" % (i, sort))
    for i in range(n):
        x, nxt = "x%d" % i, "x%d" % (i + 1)
        y, z = "y%d" % i, "z%d" % i
        if mode == "--fun-steps":
            # f(x_i) = f(y_i) follows from x_i = y_i only by congruence.
            out.append("(assert (or (and (= x%d %s) (= (f %s) (f %s))) (and (= %s %s) (= (f %s) (f %s)))))"
                       % (i, y, y, nxt, x, z, z, nxt))
            continue
        out.append("(assert (or (and (= %s %s) (= %s %s)) (and (= %s %s) (= %s %s))))" % (x, y, y, nxt, x, z, z, nxt))
    if mode in ("", "--bv"):
        out.append("(assert (not (= x0 x%d)))" % n)
    elif mode == "--fun":
        out.append("(assert (not (= (f x0) (f x%d))))" % n)
    else:
        out.append("(assert (not (= (f x0) (f x%d))))" % n)
    out.append("(check-sat)")
    print("\n".join(out))


if __name__ == "__main__":
    main()
