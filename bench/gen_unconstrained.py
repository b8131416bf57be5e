#!/usr/bin/env python3
"""Unconstrained variables over arrays and bit-vectors (QF_ABV).

mul W N: a product of N fresh W-bit variables, each occurring once, stored
into an unconstrained array at an unconstrained index, read back at another
and compared with a constant, next to a chain of N udiv/urem of fresh
variables equal to another constant (satisfiable: every variable occurs
once, so each term can take any value; blasted, the division chain is what
makes it hard).
Usage: gen_unconstrained.py mul W N > out.smt2
"""
import sys


def mul(w, n):
    bv = "(_ BitVec %d)" % w
    out = ["(set-logic QF_ABV)", "(declare-fun a () (Array %s %s))" % (bv, bv),
           "(declare-fun i () %s)" % bv, "(declare-fun j () %s)" % bv]
    for k in range(n):
        out.append("(declare-fun m%d () %s)" % (k, bv))
        out.append("(declare-fun d%d () %s)" % (k, bv))
    prod = "m0"
    for k in range(1, n):
        prod = "(bvmul %s m%d)" % (prod, k)
    div = "d0"
    for k in range(1, n):
        div = "(%s %s d%d)" % ("bvudiv" if k % 2 else "bvurem", div, k)
    out.append("(assert (= (select (store a i %s) j) (_ bv12345 %d)))" % (prod, w))
    out.append("(assert (= %s (_ bv77 %d)))" % (div, w))
    return out


def main():
    a = sys.argv[1:]
    if len(a) != 3 or a[0] != "mul":
        sys.exit(__doc__)
    out = mul(int(a[1]), int(a[2]))
    out.append("(check-sat)")
    print("\n".join(out))


if __name__ == "__main__":
    main()
