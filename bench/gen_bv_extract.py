#!/usr/bin/env python3
"""Bit-vector extraction and concatenation (QF_BV).

rotate W R N: N rotations of a W-bit x by R bits, each written as a
concatenation of two extractions, differ from one rotation by N*R
(unsatisfiable): slicing through a chain of concat/extract.
split W K: x cut into K equal slices, each added to its neighbour, the sums
concatenated left-nested, then cut and summed again; against the same
concatenated right-nested (unsatisfiable).
Usage: gen_bv_extract.py rotate W R N | gen_bv_extract.py split W K > out.smt2
"""
import sys


def rot(t, w, r):
    # Rotate left by r: high bits come from the low end.
    r %= w
    if r == 0:
        return t
    return "(concat ((_ extract %d 0) %s) ((_ extract %d %d) %s))" % (w - r - 1, t, w - 1, w - r, t)


def rotate(w, r, n):
    out = ["(set-logic QF_BV)", "(declare-fun x () (_ BitVec %d))" % w, "(declare-fun c () (_ BitVec %d))" % w]
    t = "x"
    for k in range(n):
        out.append("(define-fun y%d () (_ BitVec %d) %s)" % (k, w, rot(t, w, r)))
        t = "y%d" % k
    out.append("(assert (not (= %s %s)))" % (t, rot("x", w, r * n)))
    return out


def slices(t, w, k):
    s = w // k
    return ["((_ extract %d %d) %s)" % ((i + 1) * s - 1, i * s, t) for i in range(k)]


def split(w, k):
    if w % k != 0:
        sys.exit("W must be a multiple of K")
    out = ["(set-logic QF_BV)", "(declare-fun x () (_ BitVec %d))" % w]

    def step(t, left):
        p = slices(t, w, k)
        mixed = ["(bvadd %s %s)" % (p[i], p[(i + 1) % k]) for i in range(k)][::-1]
        if left:
            body = mixed[0]
            for q in mixed[1:]:
                body = "(concat %s %s)" % (body, q)
        else:
            body = mixed[-1]
            for q in mixed[-2::-1]:
                body = "(concat %s %s)" % (q, body)
        return body

    out.append("(define-fun u () (_ BitVec %d) %s)" % (w, step("x", True)))
    out.append("(define-fun v () (_ BitVec %d) %s)" % (w, step("x", False)))
    out.append("(assert (not (= %s %s)))" % (step("u", True), step("v", False)))
    return out


def main():
    a = sys.argv[1:]
    if len(a) == 4 and a[0] == "rotate":
        out = rotate(int(a[1]), int(a[2]), int(a[3]))
    elif len(a) == 3 and a[0] == "split":
        out = split(int(a[1]), int(a[2]))
    else:
        sys.exit(__doc__)
    out.append("(check-sat)")
    print("\n".join(out))


if __name__ == "__main__":
    main()
