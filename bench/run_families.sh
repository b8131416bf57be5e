#!/bin/sh
# Runs every slow family of the comparison with the reference solvers:
# generated instances at several sizes, the library's example program beside
# z3 and cvc5 (and, for the CNF families, the DPLL bench tool beside cadical
# and minisat) when installed, one process at a time. Prints per family and
# tool: files solved, summed wall time of all files (a timeout counts its
# limit) and the library's time over the best peer's.
# Usage: run_families.sh SOLVER [DIMACS_TOOL]   (LIMIT=seconds, default 20;
# FAMILIES="name ..." runs only those)
set -eu
solver=$1
dimacs=${2:-}
limit=${LIMIT:-20}
here=$(dirname "$0")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
have() { command -v "$1" > /dev/null 2>&1; }

# Times one run: prints "ANSWER SECONDS"; no sat/unsat answer is "-".
timed() {
    start=$(date +%s.%N)
    ans=$(timeout "$limit" "$@" 2> /dev/null | grep -m1 -E '^(s )?(sat|unsat|SATISFIABLE|UNSATISFIABLE)' || true)
    end=$(date +%s.%N)
    case $ans in
        sat | "s SATISFIABLE" | SATISFIABLE) ans=sat ;;
        unsat | "s UNSATISFIABLE" | UNSATISFIABLE) ans=unsat ;;
        *) ans=- ;;
    esac
    t=$(echo "$end - $start" | bc)
    [ "$ans" = - ] && t=$limit
    echo "$ans $t"
}

# Family NAME KIND OPTIONS FILE...: KIND smt2 or cnf; OPTIONS go to the library.
family() {
    name=$1 kind=$2 opts=$3
    shift 3
    if [ -n "${FAMILIES:-}" ] && ! echo " $FAMILIES " | grep -q " $name "; then
        return
    fi
    if [ "$kind" = smt2 ]; then
        tools="ours z3 cvc5"
    else
        [ -z "$dimacs" ] && return
        tools="ours cadical minisat"
    fi
    for tool in $tools; do
        eval "n_$tool=0 t_$tool=0 ok_$tool=1"
        [ "$tool" = ours ] || have "$tool" || eval "ok_$tool=0"
    done
    for f in "$@"; do
        for tool in $tools; do
            eval "[ \$ok_$tool = 1 ]" || continue
            case $tool in
                ours) if [ "$kind" = smt2 ]; then
                        # shellcheck disable=SC2086
                        r=$(timed "$solver" "$f" $opts)
                    else r=$(timed "$dimacs" "$f"); fi ;;
                z3) r=$(timed z3 "$f") ;;
                cvc5) r=$(timed cvc5 "$f") ;;
                cadical) r=$(timed cadical -q "$f") ;;
                minisat) r=$(timed minisat -verb=0 "$f") ;;
            esac
            a=${r% *}
            t=${r#* }
            [ "$a" != - ] && eval "n_$tool=\$((n_$tool + 1))"
            eval "t_$tool=\$(echo \"\$t_$tool + $t\" | bc)"
        done
    done
    best=
    line=$(printf '%-16s %2d files' "$name" "$#")
    for tool in $tools; do
        eval "ok=\$ok_$tool n=\$n_$tool t=\$t_$tool"
        if [ "$ok" = 1 ]; then
            line="$line $(printf '| %-7s %2d %7.2fs' "$tool" "$n" "$t")"
            if [ "$tool" != ours ] && { [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; }; then
                best=$t
            fi
        fi
    done
    if [ -n "$best" ]; then
        line="$line | ratio $(echo "scale=2; $t_ours / $best" | bc)"
    fi
    echo "$line"
}

gen() { out="$dir/$1"; shift; "$@" > "$out"; echo "$out"; }

echo "limit ${limit}s per file; time = wall seconds summed over the family's files (a failure counts the limit)"
family diamonds-uf smt2 "" $(for n in 16 20 23 30; do gen "d$n.smt2" python3 "$here/gen_diamonds.py" $n; done)
family diamonds-bv smt2 "" $(for n in 12 16 23; do gen "db$n.smt2" python3 "$here/gen_diamonds.py" $n --bv 32; done)
family diamonds-fun smt2 "theory.euf.dyn_ack=1" $(for n in 16 23; do gen "df$n.smt2" python3 "$here/gen_diamonds.py" $n --fun; done)
family bvmul-const smt2 "" $(gen m1.smt2 python3 "$here/gen_bvmul_const.py" negshift 32 8;
    for s in 1 2 3; do gen "m2$s.smt2" python3 "$here/gen_bvmul_const.py" negconst 32 $s; done;
    gen m3.smt2 python3 "$here/gen_bvmul_const.py" negsum 32 1; gen m4.smt2 python3 "$here/gen_bvmul_const.py" solve 32 1)
nra_unit() {
    printf '(set-logic QF_NRA)\n(declare-fun s () Real)\n(declare-fun c () Real)\n(declare-fun r () Real)\n'
    printf '(assert (= (* s s) (+ 1 (* c (* c (- 1))))))\n(assert (and (<= 0 r) (<= r 2) (= (* r c) r) (> r 1)))\n(check-sat)\n'
}
family nra-easy smt2 "" $(gen n0.smt2 nra_unit; gen n1.smt2 python3 "$here/gen_nra.py" circle 5;
    gen n2.smt2 python3 "$here/gen_nra.py" box; for s in 1 2 3; do gen "n3$s.smt2" python3 "$here/gen_nra.py" random QF_NRA 3 6 $s; done)
fp_small() {
    printf '(set-logic QF_FP)\n(declare-fun x () (_ FloatingPoint 3 4))\n(declare-fun y () (_ FloatingPoint 3 4))\n'
    printf '(declare-fun z () (_ FloatingPoint 3 4))\n(assert (fp.lt (fp.sub RNE x x) (fp.sub RNE y y)))\n'
    [ "$1" = 2 ] && printf '(assert (fp.lt (fp.sub RNE y y) (fp.sub RNE z z)))\n'
    printf '(check-sat)\n'
}
family fp-small-mode2 smt2 "theory.fp.mode=2" $(gen f1.smt2 fp_small 1; gen f2.smt2 fp_small 2)
family alia smt2 "" $(for n in 6 10; do gen "ai$n.smt2" python3 "$here/gen_alia.py" incr $n; done;
    for n in 4 8 12 16; do gen "as$n.smt2" python3 "$here/gen_alia.py" swap $n; done)
family bv-extract smt2 "" $(gen e1.smt2 python3 "$here/gen_bv_extract.py" rotate 32 5 20;
    gen e2.smt2 python3 "$here/gen_bv_extract.py" rotate 64 7 40; gen e3.smt2 python3 "$here/gen_bv_extract.py" split 64 8;
    gen e4.smt2 python3 "$here/gen_bv_extract.py" split 128 16)
family idl smt2 "" $(gen i1.smt2 python3 "$here/gen_idl.py" sched 6 20; gen i2.smt2 python3 "$here/gen_idl.py" sched 6 21;
    gen i3.smt2 python3 "$here/gen_idl.py" sched 7 27; gen i4.smt2 python3 "$here/gen_idl.py" cycle 30;
    gen i5.smt2 python3 "$here/gen_idl.py" cycle 60)
family unconstrained smt2 "" $(gen u1.smt2 python3 "$here/gen_unconstrained.py" mul 32 6;
    gen u2.smt2 python3 "$here/gen_unconstrained.py" mul 64 8)
if [ -n "$dimacs" ]; then
    python3 "$here/gen_cnf.py" "$dir/cnf" > /dev/null
    family sat-random3 cnf "" "$dir"/cnf/r3_250_*.cnf
    family sat-pigeonhole cnf "" "$dir"/cnf/php_8.cnf "$dir"/cnf/php_9.cnf
fi
