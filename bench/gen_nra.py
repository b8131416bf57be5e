#!/usr/bin/env python3
"""Writes a small non-linear problem as SMT-LIB v2.

random LOGIC VARS ATOMS SEED: clauses over atoms c1*m1 + c2*m2 REL k, where
the monomials are variables and products of two variables, in a box
[-8, 8]; LOGIC is QF_NRA (Real) or QF_NIA (Int).
sqrt2: x*x = 2 over Real (unsatisfiable only over the rationals; no tool
may claim a rational model).
box: x*y >= 1 with 0 <= x <= 1/2 and 0 <= y <= 1 (unsatisfiable).
circle N: x*x + y*y = N*N with x, y >= 1, a point on a circle (satisfiable).

Usage: gen_nra.py random QF_NRA 3 6 1 | gen_nra.py sqrt2 | gen_nra.py box | gen_nra.py circle 5
"""
import random
import sys


def header(logic, names, sort):
    out = ["(set-logic %s)" % logic]
    out += ["(declare-fun %s () %s)" % (n, sort) for n in names]
    return out


def num(k, real):
    text = ("%d.0" % abs(k)) if real else "%d" % abs(k)
    return "(- %s)" % text if k < 0 else text


def random_problem(logic, nvars, natoms, seed):
    rng = random.Random(seed)
    real = logic == "QF_NRA"
    names = ["x%d" % i for i in range(nvars)]
    out = header(logic, names, "Real" if real else "Int")
    for n in names:
        out.append("(assert (and (<= %s %s) (<= %s %s)))" % (num(-8, real), n, n, num(8, real)))
    monomials = names + ["(* %s %s)" % (a, b) for i, a in enumerate(names) for b in names[i:]]
    atoms = []
    for _ in range(natoms):
        terms = " ".join("(* %s %s)" % (num(rng.choice([-3, -2, -1, 1, 2, 3]), real), m)
                         for m in rng.sample(monomials, 2))
        rel = rng.choice(["<=", "<", "=", ">="])
        atoms.append("(%s (+ %s) %s)" % (rel, terms, num(rng.randint(-6, 6), real)))
    for _ in range(natoms):
        lits = [a if rng.random() < 0.7 else "(not %s)" % a for a in rng.sample(atoms, rng.randint(1, 2))]
        out.append("(assert (or %s))" % " ".join(lits))
    return out


def main(argv):
    kind = argv[1]
    if kind == "random":
        out = random_problem(argv[2], int(argv[3]), int(argv[4]), int(argv[5]))
    elif kind == "sqrt2":
        out = header("QF_NRA", ["x"], "Real") + ["(assert (= (* x x) 2.0))"]
    elif kind == "box":
        out = header("QF_NRA", ["x", "y"], "Real") + [
            "(assert (>= (* x y) 1.0))", "(assert (<= 0.0 x))", "(assert (<= x 0.5))",
            "(assert (<= 0.0 y))", "(assert (<= y 1.0))"]
    else:
        n = int(argv[2])
        out = header("QF_NIA", ["x", "y"], "Int") + [
            "(assert (= (+ (* x x) (* y y)) %d))" % (n * n), "(assert (>= x 1))", "(assert (>= y 1))"]
    out.append("(check-sat)")
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv)
