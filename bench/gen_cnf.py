#!/usr/bin/env python3
"""Writes benchmark CNF files: random 3-SAT, pigeonhole, graph colouring and
bounded model checking of a counter."""
import argparse
import os
import random
import sys


def cnf(nvars, clauses):
    return f"p cnf {nvars} {len(clauses)}\n" + "".join(" ".join(map(str, c)) + " 0\n" for c in clauses)


def random3(n, ratio, seed):
    rng = random.Random(seed)
    m = int(round(n * ratio))
    lines = [f"p cnf {n} {m}"]
    for _ in range(m):
        vs = rng.sample(range(1, n + 1), 3)
        lines.append(" ".join(str(v if rng.random() < 0.5 else -v) for v in vs) + " 0")
    return "\n".join(lines) + "\n"


def at_most_one(lits):
    return [[-a, -b] for i, a in enumerate(lits) for b in lits[i + 1:]]


def pigeonhole(holes):
    p = holes + 1
    x = lambda i, j: i * holes + j + 1
    cls = [[x(i, j) for j in range(holes)] for i in range(p)]
    for j in range(holes):
        cls += at_most_one([x(i, j) for i in range(p)])
    return cnf(p * holes, cls)


def colouring(nodes, ratio, colours, seed):
    """A random graph with ratio * nodes edges, coloured with `colours` colours:
    each node one colour, the ends of an edge different ones. Near 2.4 edges per
    node three colours stop sufficing, and the unsatisfiable graphs are hard."""
    rng = random.Random(seed)
    edges = set()
    while len(edges) < int(round(nodes * ratio)):
        a, b = rng.sample(range(nodes), 2)
        edges.add((min(a, b), max(a, b)))
    x = lambda v, c: v * colours + c + 1
    cls = [[x(v, c) for c in range(colours)] for v in range(nodes)]
    for v in range(nodes):
        cls += at_most_one([x(v, c) for c in range(colours)])
    for a, b in sorted(edges):
        for c in range(colours):
            cls.append([-x(a, c), -x(b, c)])
    return cnf(nodes * colours, cls)


def counter_bmc(width, steps):
    """A width-bit counter from 0 that adds a free input bit at each step,
    unrolled `steps` times, and the claim that it reaches all ones: satisfiable
    exactly when steps >= 2^width - 1."""
    n = 0

    def fresh():
        nonlocal n
        n += 1
        return n

    cls = []
    cur = [fresh() for _ in range(width)]
    cls += [[-b] for b in cur]
    full = []
    for t in range(steps + 1):
        # full_t implies every bit of the counter at step t is set.
        f = fresh()
        full.append(f)
        cls += [[-f, b] for b in cur]
        if t == steps:
            break
        carry = fresh()  # the input: add one or not
        nxt = []
        for b in cur:
            s, c = fresh(), fresh()
            # s = b xor carry, c = b and carry
            cls += [[-s, b, carry], [-s, -b, -carry], [s, -b, carry], [s, b, -carry]]
            cls += [[-c, b], [-c, carry], [c, -b, -carry]]
            nxt.append(s)
            carry = c
        cur = nxt
    cls.append(full)
    return cnf(n, cls)


# The benchmark suite of run_sat.sh: family, file stem, text. The random
# satisfiable files and the unsatisfiable colourings are seeds known to give
# that answer.
def suite():
    for n, seeds in ((250, (2, 3)), (300, (1,)), (350, (1,))):
        for s in seeds:
            yield "r3sat", f"r3sat_{n}_{s}", lambda n=n, s=s: random3(n, 4.2, 1000 * n + s)
    for n in (200, 225):
        for s in range(2):
            yield "r3", f"r3_{n}_{s}", lambda n=n, s=s: random3(n, 4.26, 1000 * n + s)
    for n in (400, 450):
        yield "colour", f"colour_{n}_1", lambda n=n: colouring(n, 2.4, 3, 1)
    for h in (8, 9):
        yield "php", f"php_{h}", lambda h=h: pigeonhole(h)
    for w in (6, 7):
        top = 2 ** w - 1
        yield "bmc", f"bmc_{w}_unsat", lambda w=w, top=top: counter_bmc(w, top - 1)
        yield "bmc", f"bmc_{w}_sat", lambda w=w, top=top: counter_bmc(w, top)

def main(argv):
    parser = argparse.ArgumentParser(
        description="Writes random 3-SAT files near the threshold (r3_N_SEED.cnf) and pigeonhole files (php_H.cnf); "
        "with --suite, the files of every family bench/run_sat.sh times instead.")
    parser.add_argument("out_dir", help="folder the files are written to (made when missing)")
    parser.add_argument("--suite", action="store_true", help="write the benchmark suite (FAMILY_*.cnf)")
    # Unknown options and extra arguments are refused with the usage message.
    args = parser.parse_args(argv)
    out = args.out_dir
    os.makedirs(out, exist_ok=True)
    if args.suite:
        for _, stem, text in suite():
            with open(f"{out}/{stem}.cnf", "w") as f:
                f.write(text())
        return
    for n in (200, 225, 250):
        for seed in range(3):
            with open(f"{out}/r3_{n}_{seed}.cnf", "w") as f:
                f.write(random3(n, 4.26, 1000 * n + seed))
    for h in range(6, 10):
        with open(f"{out}/php_{h}.cnf", "w") as f:
            f.write(pigeonhole(h))


if __name__ == "__main__":
    main(sys.argv[1:])
