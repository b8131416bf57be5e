#!/usr/bin/env python3
"""Writes QF_BV benchmark files: algebraic identities at growing widths
(unsat), cyclic signed orders (unsat), and random constraint chains (mostly
sat), for timing against other solvers and counting bit-blasted clauses."""
import argparse
import os
import random


def header(w, names):
    decls = "".join(f"(declare-fun {n} () (_ BitVec {w}))\n" for n in names)
    return "(set-logic QF_BV)\n" + decls


def identities(w):
    return {
        f"add_assoc_{w}": header(w, "xyz") + "(assert (not (= (bvadd (bvadd x y) z) (bvadd x (bvadd y z)))))\n",
        f"sub_neg_{w}": header(w, "xy") + "(assert (not (= (bvsub x y) (bvadd x (bvneg y)))))\n",
        f"not_add_{w}": header(w, "xy") + "(assert (not (= (bvnot (bvadd x y)) (bvsub (bvnot x) y))))\n",
        f"slt_cycle_{w}": header(w, "xyz") + "(assert (bvslt x y)) (assert (bvslt y z)) (assert (bvslt z x))\n",
        f"shift_{w}": header(w, "xs")
        + f"(assert (bvult s (_ bv{w} {w})))\n"
        + "(assert (not (= (bvlshr (bvshl x s) s) (bvand x (bvlshr (bvnot (_ bv0 %d)) s)))))\n" % w,
    }


def term(rng, w, names, depth):
    if depth == 0 or rng.random() < 0.2:
        return rng.choice(names) if rng.random() < 0.8 else f"(_ bv{rng.randrange(1 << w)} {w})"
    op = rng.choice(["bvadd", "bvsub", "bvand", "bvor", "bvxor", "bvshl", "bvlshr", "bvnot", "bvneg"])
    if op in ("bvnot", "bvneg"):
        return f"({op} {term(rng, w, names, depth - 1)})"
    return f"({op} {term(rng, w, names, depth - 1)} {term(rng, w, names, depth - 1)})"


def chain(w, n, seed):
    rng = random.Random(seed)
    names = [f"v{i}" for i in range(8)]
    body = ""
    for _ in range(n):
        pred = rng.choice(["=", "bvult", "bvule", "bvslt", "distinct"])
        body += f"(assert ({pred} {term(rng, w, names, 3)} {term(rng, w, names, 3)}))\n"
    return header(w, names) + body


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir")
    args = ap.parse_args()
    os.makedirs(args.outdir, exist_ok=True)
    files = {}
    for w in (16, 32, 64):
        files.update(identities(w))
    for w, n, seed in ((16, 20, 1), (32, 30, 2), (32, 60, 3), (64, 40, 4)):
        files[f"chain_{w}_{n}_{seed}"] = chain(w, n, seed)
    for name, text in files.items():
        with open(os.path.join(args.outdir, name + ".smt2"), "w") as f:
            f.write(text + "(check-sat)\n")


if __name__ == "__main__":
    main()
