#!/usr/bin/env python3
"""Integer difference logic (QF_IDL).

sched N T: N tasks of durations 1..N on one machine, every pair ordered one
way or the other, all within [0, T]; unsatisfiable when T is below the sum
of the durations, satisfiable at the sum.
cycle N: a ring of N difference constraints, each a choice between two
bounds, whose every choice sums to a negative cycle (unsatisfiable), with
chords that make the theory check work.
Usage: gen_idl.py sched N T | gen_idl.py cycle N > out.smt2
"""
import sys


def sched(n, t):
    out = ["(set-logic QF_IDL)"]
    for i in range(n):
        out.append("(declare-fun s%d () Int)" % i)
        out.append("(assert (>= s%d 0))" % i)
        out.append("(assert (<= (- s%d 0) %d))" % (i, t - (i + 1)))
    for i in range(n):
        for j in range(i + 1, n):
            out.append("(assert (or (>= (- s%d s%d) %d) (>= (- s%d s%d) %d)))" % (j, i, i + 1, i, j, j + 1))
    return out


def cycle(n):
    out = ["(set-logic QF_IDL)"]
    for i in range(n):
        out.append("(declare-fun x%d () Int)" % i)
    for i in range(n):
        a, b = "x%d" % i, "x%d" % ((i + 1) % n)
        # x_(i+1) - x_i <= -1 or x_(i+1) - x_i <= -2: either way the ring sums below 0.
        out.append("(assert (or (<= (- %s %s) (- 1)) (and (<= (- %s %s) 2) (<= (- %s %s) (- 2)))))"
                   % (b, a, b, a, b, a))
        c = "x%d" % ((i + 3) % n)
        out.append("(assert (or (<= (- %s %s) 5) (<= (- %s %s) 7)))" % (c, a, a, c))
    return out


def main():
    a = sys.argv[1:]
    if len(a) == 3 and a[0] == "sched":
        out = sched(int(a[1]), int(a[2]))
    elif len(a) == 2 and a[0] == "cycle":
        out = cycle(int(a[1]))
    else:
        sys.exit(__doc__)
    out.append("(check-sat)")
    print("\n".join(out))


if __name__ == "__main__":
    main()
