#!/usr/bin/env python3
"""Writes QF_BV problems over products and divisions, for timing the
bit-blaster against other solvers: products of 32 and 64 bits (inverting an
odd factor, sat), factoring a 32-bit number (a semiprime, sat; a prime,
unsat), commutativity of the product (unsat) and the division identity
a = (a / b) * b + a % b (unsat), each at the width given.
Usage: gen_qfbv_arith.py FAMILY WIDTH"""
import sys


def header(w, names):
    return "(set-logic QF_BV)\n" + "".join(f"(declare-fun {n} () (_ BitVec {w}))\n" for n in names)


def num(v, w):
    return f"(_ bv{v % (1 << w)} {w})"


def problem(family, w):
    if family == "inverse":
        # x * c = 1 for an odd c has exactly one solution.
        c = 0x9E3779B97F4A7C15 % (1 << w) | 1
        return header(w, "x") + f"(assert (= (bvmul {num(c, w)} x) {num(1, w)}))\n" + \
            f"(assert (= (bvmul x {num(c, w)}) {num(1, w)}))\n"
    if family in ("semiprime", "prime"):
        h = w // 2
        n = {32: (65521 * 65519, 4294967291), 24: (4093 * 4091, 16777213), 16: (251 * 241, 65521)}[w]
        n = n[0] if family == "semiprime" else n[1]
        ext = f"(_ zero_extend {h})"
        return header(h, "xy") + f"(assert (= (bvmul ({ext} x) ({ext} y)) {num(n, w)}))\n" + \
            f"(assert (bvugt x {num(1, h)})) (assert (bvugt y {num(1, h)}))\n"
    if family == "commute":
        return header(w, "xy") + "(assert (not (= (bvmul x y) (bvmul y x))))\n"
    if family == "divmod":
        return header(w, "ab") + f"(assert (not (= b {num(0, w)})))\n" + \
            "(assert (not (= a (bvadd (bvmul (bvudiv a b) b) (bvurem a b)))))\n"
    if family == "sdivmod":
        return header(w, "ab") + f"(assert (not (= b {num(0, w)})))\n" + \
            "(assert (not (= a (bvadd (bvmul (bvsdiv a b) b) (bvsrem a b)))))\n"
    raise SystemExit(f"unknown family {family}")


if __name__ == "__main__":
    sys.stdout.write(problem(sys.argv[1], int(sys.argv[2])) + "(check-sat)\n")
