#!/usr/bin/env python3
"""Writes a QF_AX script of size N to standard output: a store chain and its
permutation (swap), or N reads over an N-write chain (rows).
Usage: gen_qf_ax.py N swap|rows"""
import sys


def swap(n):
    out = ["(set-logic QF_AX)", "(declare-sort I 0)", "(declare-sort E 0)", "(declare-fun a () (Array I E))"]
    for k in range(n):
        out.append(f"(declare-fun i{k} () I)")
        out.append(f"(declare-fun e{k} () E)")
    for x in range(n):
        for y in range(x + 1, n):
            out.append(f"(assert (not (= i{x} i{y})))")
    fwd = "a"
    for k in range(n):
        fwd = f"(store {fwd} i{k} e{k})"
    bwd = "a"
    for k in reversed(range(n)):
        bwd = f"(store {bwd} i{k} e{k})"
    out.append(f"(assert (not (= {fwd} {bwd})))")
    return out


def rows(n):
    out = ["(set-logic QF_AX)", "(declare-sort I 0)", "(declare-sort E 0)", "(declare-fun a () (Array I E))",
           "(declare-fun b () (Array I E))"]
    for k in range(n):
        out.append(f"(declare-fun i{k} () I)")
        out.append(f"(declare-fun e{k} () E)")
    chain = "a"
    for k in range(n):
        chain = f"(store {chain} i{k} e{k})"
    out.append(f"(assert (= b {chain}))")
    for k in range(n):
        out.append(f"(assert (or (= (select b i{k}) e{(k + 1) % n}) (= (select a i{k}) e{k})))")
    out.append(f"(assert (not (= (select b i0) e0)))")
    return out


n = int(sys.argv[1])
lines = swap(n) if sys.argv[2] == "swap" else rows(n)
print("\n".join(lines + ["(check-sat)"]))
