#!/usr/bin/env python3
"""Writes a small non-linear problem as SMT-LIB v2.

random LOGIC VARS ATOMS SEED: clauses over atoms c1*m1 + c2*m2 REL k, where
the monomials are variables and products of two variables, in a box
[-8, 8]; LOGIC is QF_NRA (Real) or QF_NIA (Int).
sqrt2: x*x = 2 over Real (unsatisfiable only over the rationals; no tool
may claim a rational model).
box: x*y >= 1 with 0 <= x <= 1/2 and 0 <= y <= 1 (unsatisfiable).
circle N: x*x + y*y = N*N with x, y >= 1, a point on a circle (satisfiable).
easy SEED: a small QF_NRA problem built around a planted point with small
rational coordinates, so it has a rational model: polynomial equalities
through the point, inequalities with slack, boxes, disjunctions with one
disjunct true there, and now and then a unit circle s*s + c*c = 1 with a box
holding a rational point of it (satisfiable).

Usage: gen_nra.py random QF_NRA 3 6 1 | gen_nra.py sqrt2 | gen_nra.py box | gen_nra.py circle 5
       | gen_nra.py easy 7
"""
from fractions import Fraction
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


def rat(q):
    q = Fraction(q)
    text = "%d.0" % abs(q.numerator) if q.denominator == 1 else "(/ %d.0 %d.0)" % (abs(q.numerator), q.denominator)
    return "(- %s)" % text if q < 0 else text


def easy_problem(seed):
    rng = random.Random(seed)
    n = rng.randint(2, 4)
    names = ["x%d" % i for i in range(n)]
    values = [Fraction(0), Fraction(1), Fraction(-1), Fraction(2), Fraction(-2), Fraction(1, 2),
              Fraction(-1, 2), Fraction(3), Fraction(3, 2), Fraction(-1, 4)]
    point = {x: rng.choice(values) for x in names}
    out = header("QF_NRA", names, "Real")

    def monomial():
        k = rng.choice([1, 2, 2, 2, 3])
        factors = sorted(rng.choice(names) for _ in range(k))
        value = Fraction(1)
        for f in factors:
            value *= point[f]
        text = factors[0]
        for f in factors[1:]:
            text = "(* %s %s)" % (text, f)
        return text, value

    def constraint(holds):
        terms = []
        total = Fraction(0)
        for _ in range(rng.randint(1, 3)):
            c = rng.choice([-3, -2, -1, 1, 2, 3])
            text, value = monomial()
            terms.append("(* %s %s)" % (rat(c), text))
            total += c * value
        lhs = terms[0] if len(terms) == 1 else "(+ %s)" % " ".join(terms)
        rel = rng.choice(["=", "=", "<=", ">=", "<", ">"])
        slack = Fraction(rng.randint(0, 3), rng.choice([1, 2]))
        if not holds:
            # Any constant: the constraint may or may not hold at the point.
            return "(%s %s %s)" % (rel, lhs, rat(total + rng.randint(-3, 3)))
        if rel == "=":
            k = total
        elif rel in ("<=", "<"):
            k = total + slack + (1 if rel == "<" else 0)
        else:
            k = total - slack - (1 if rel == ">" else 0)
        return "(%s %s %s)" % (rel, lhs, rat(k))

    for _ in range(rng.randint(2, 4)):
        out.append("(assert %s)" % constraint(True))
    for _ in range(rng.randint(0, 2)):
        parts = [constraint(True), constraint(False)]
        rng.shuffle(parts)
        out.append("(assert (or %s))" % " ".join(parts))
    for x in rng.sample(names, rng.randint(0, n)):
        lo = point[x] - Fraction(rng.randint(0, 2), rng.choice([1, 2, 4]))
        hi = point[x] + Fraction(rng.randint(0, 2), rng.choice([1, 2, 4]))
        out.append("(assert (and (<= %s %s) (<= %s %s)))" % (rat(lo), x, x, rat(hi)))
    if rng.random() < 0.25:
        s_value, c_value = rng.choice([(Fraction(0), Fraction(1)), (Fraction(3, 5), Fraction(4, 5)),
                                       (Fraction(-5, 13), Fraction(12, 13)), (Fraction(1), Fraction(0))])
        out += ["(declare-fun s () Real)", "(declare-fun c () Real)",
                "(assert (= (* s s) (+ 1.0 (* c (* c (- 1.0))))))",
                "(assert (and (<= %s c) (<= c %s)))" % (rat(c_value - Fraction(1, 10)), rat(c_value))]
    return out


def main(argv):
    kind = argv[1]
    if kind == "random":
        out = random_problem(argv[2], int(argv[3]), int(argv[4]), int(argv[5]))
    elif kind == "easy":
        out = easy_problem(int(argv[2]))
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
