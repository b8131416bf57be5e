#!/usr/bin/env python3
"""Arrays with linear integer arithmetic (QF_ALIA).

incr N: N writes a_(k+1) = a_k[i + k := a_k[i + k] + k + 1] over an
unconstrained index i; the sum of the N cells read back differs from the
sum read before plus N(N+1)/2 (unsatisfiable). Every read meets every
write, so each needs index reasoning in the arithmetic.
swap N: N swaps of cells i + k and j + k over two index variables with
j >= i + N; the sum of cells i .. i + N - 1 is preserved, asserted otherwise
(unsatisfiable).
Usage: gen_alia.py incr N | gen_alia.py swap N > out.smt2
"""
import sys


def cell(arr, idx):
    return "(select %s %s)" % (arr, idx)


def off(base, k):
    return base if k == 0 else "(+ %s %d)" % (base, k)


def incr(n):
    out = ["(set-logic QF_ALIA)", "(declare-fun a0 () (Array Int Int))", "(declare-fun i () Int)"]
    for k in range(n):
        a, b = "a%d" % k, "a%d" % (k + 1)
        ik = off("i", k)
        out.append("(define-fun %s () (Array Int Int) (store %s %s (+ %s %d)))" % (b, a, ik, cell(a, ik), k + 1))
    before = " ".join(cell("a0", off("i", k)) for k in range(n))
    after = " ".join(cell("a%d" % n, off("i", k)) for k in range(n))
    out.append("(assert (not (= (+ %s) (+ %s %d))))" % (after, before, n * (n + 1) // 2))
    return out


def swap(n):
    out = ["(set-logic QF_ALIA)", "(declare-fun a0 () (Array Int Int))", "(declare-fun i () Int)",
           "(declare-fun j () Int)", "(assert (>= j (+ i %d)))" % n]
    for k in range(n):
        a, b = "a%d" % k, "a%d" % (k + 1)
        ik, jk = off("i", k), off("j", k)
        out.append("(define-fun %s () (Array Int Int) (store (store %s %s %s) %s %s))"
                   % (b, a, ik, cell(a, jk), jk, cell(a, ik)))
    before = " ".join(cell("a0", off("i", k)) + " " + cell("a0", off("j", k)) for k in range(n))
    after = " ".join(cell("a%d" % n, off("i", k)) + " " + cell("a%d" % n, off("j", k)) for k in range(n))
    out.append("(assert (not (= (+ %s) (+ %s))))" % (after, before))
    return out


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("incr", "swap"):
        sys.exit(__doc__)
    out = (incr if sys.argv[1] == "incr" else swap)(int(sys.argv[2]))
    out.append("(check-sat)")
    print("\n".join(out))


if __name__ == "__main__":
    main()
