#!/usr/bin/env python3
"""Writes a random QF_FP problem as SMT-LIB v2.

FORMAT VARS ATOMS SEED: clauses over atoms that compare terms of depth up
to 2 over VARS variables of FORMAT (Float16, Float32 or Float64), rounding
modes constant or one variable r, with special values among the constants.

Usage: gen_qffp.py Float16 3 5 1
"""
import random
import sys

WIDTHS = {"Float16": (5, 11), "Float32": (8, 24), "Float64": (11, 53)}


def constant(rng, fmt):
    e, s = WIDTHS[fmt]
    special = ["(_ +zero %d %d)", "(_ -zero %d %d)", "(_ +oo %d %d)", "(_ -oo %d %d)", "(_ NaN %d %d)"]
    if rng.random() < 0.25:
        return rng.choice(special) % (e, s)
    value = rng.choice(["0.5", "1.0", "1.5", "2.0", "3.0", "0.1", "7.25", "100.0", "0.001", "70000.0",
                        "0.0000001"])
    out = "((_ to_fp %d %d) RNE %s)" % (e, s, value)
    return "(fp.neg %s)" % out if rng.random() < 0.3 else out


def rounding(rng):
    return rng.choice(["RNE", "RTZ", "RTP", "RTN", "r"])


def term(rng, names, fmt, depth):
    if depth == 0 or rng.random() < 0.3:
        return rng.choice(names) if rng.random() < 0.75 else constant(rng, fmt)
    a = term(rng, names, fmt, depth - 1)
    b = term(rng, names, fmt, depth - 1)
    op = rng.choice(["add", "sub", "mul", "div", "sqrt", "min", "max", "abs", "neg", "rti"])
    if op in ("add", "sub", "mul", "div"):
        return "(fp.%s %s %s %s)" % (op, rounding(rng), a, b)
    if op == "sqrt":
        return "(fp.sqrt %s %s)" % (rounding(rng), a)
    if op == "rti":
        return "(fp.roundToIntegral %s %s)" % (rounding(rng), a)
    if op in ("min", "max"):
        return "(fp.%s %s %s)" % (op, a, b)
    return "(fp.%s %s)" % (op, a)


def atom(rng, names, fmt):
    a = term(rng, names, fmt, 2)
    kind = rng.choice(["fp.eq", "fp.lt", "fp.leq", "=", "fp.isNaN", "fp.isZero", "fp.isSubnormal",
                       "fp.isInfinite", "fp.isNegative", "fp.isNormal"])
    if kind in ("fp.eq", "fp.lt", "fp.leq", "="):
        return "(%s %s %s)" % (kind, a, term(rng, names, fmt, 2))
    return "(%s %s)" % (kind, a)


def main(argv):
    fmt, nvars, natoms, seed = argv[1], int(argv[2]), int(argv[3]), int(argv[4])
    rng = random.Random(seed)
    names = ["x%d" % i for i in range(nvars)]
    out = ["(set-logic QF_FP)"]
    out += ["(declare-fun %s () %s)" % (n, fmt) for n in names]
    out.append("(declare-fun r () RoundingMode)")
    atoms = [atom(rng, names, fmt) for _ in range(natoms)]
    for _ in range(natoms):
        lits = [a if rng.random() < 0.6 else "(not %s)" % a for a in rng.sample(atoms, rng.randint(1, 2))]
        out.append("(assert (or %s))" % " ".join(lits))
    out.append("(check-sat)")
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv)
