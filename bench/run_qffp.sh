#!/bin/sh
# Answers random QF_FP problems of gen_qffp.py (Float16, Float32, Float64)
# with the example solver beside z3 and cvc5 --fp-exp (black boxes; cvc5 takes
# formats other than Float32 and Float64 only so), with times. The solver
# runs twice: with the options given (theory.fp.mode 1 unless they say
# otherwise), and with the interval solver (theory.fp.mode=2) in the column
# "acdcl". A line marked WRONG is a sat/unsat answer of either run opposite
# to an oracle's; SPLIT marks the oracles disagreeing with each other.
# fp.min/fp.max of two opposite zeros is unspecified, so the solver runs
# with theory.fp.minmax_zero_mode=4. Each problem runs at most LIMIT seconds
# (default 20); a failing problem is kept in KEEP (default: none kept).
# Usage: run_qffp.sh SOLVER [ROUNDS] [option=value ...]
set -eu
solver=$1
rounds=${2:-20}
[ $# -ge 2 ] && shift 2 || shift 1
limit=${LIMIT:-20}
opts="theory.fp.minmax_zero_mode=4 $*"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
here=$(dirname "$0")
wrong=0
split=0
same=0
unknown=0
same_a=0
unknown_a=0
total_b=0
total_a=0
total_z=0
total_c=0
answer() {
    # shellcheck disable=SC2086
    a=$(timeout "$limit" "$@" 2>&1 | head -n 1 || true)
    case "$a" in
    sat | unsat) echo "$a" ;;
    "") echo timeout ;;
    *) echo other ;;
    esac
}
opposite() {
    { [ "$1" = sat ] && [ "$2" = unsat ]; } || { [ "$1" = unsat ] && [ "$2" = sat ]; }
}
run() {
    f=$1
    label=$2
    t0=$(date +%s.%N)
    # shellcheck disable=SC2086
    b=$(answer "$solver" "$f" $opts)
    t1=$(date +%s.%N)
    # shellcheck disable=SC2086
    m2=$(answer "$solver" "$f" $opts theory.fp.mode=2)
    ta=$(echo "$(date +%s.%N) - $t1" | bc)
    t1=$(date +%s.%N)
    z=$(answer z3 "$f")
    t2=$(date +%s.%N)
    c=$(answer cvc5 --fp-exp "$f")
    t3=$(date +%s.%N)
    tb=$(echo "$t1 - $t0" | bc)
    tz=$(echo "$t2 - $t1" | bc)
    tc=$(echo "$t3 - $t2" | bc)
    total_b=$(echo "$total_b + $tb" | bc)
    total_a=$(echo "$total_a + $ta" | bc)
    total_z=$(echo "$total_z + $tz" | bc)
    total_c=$(echo "$total_c + $tc" | bc)
    mark=""
    if opposite "$z" "$c"; then
        mark=SPLIT
        split=$((split + 1))
    elif opposite "$b" "$z" || opposite "$b" "$c" || opposite "$m2" "$z" || opposite "$m2" "$c"; then
        mark=WRONG
        wrong=$((wrong + 1))
    fi
    if [ "$b" = sat ] || [ "$b" = unsat ]; then
        same=$((same + 1))
    else
        unknown=$((unknown + 1))
    fi
    if [ "$m2" = sat ] || [ "$m2" = unsat ]; then
        same_a=$((same_a + 1))
    else
        unknown_a=$((unknown_a + 1))
    fi
    if [ -n "$mark" ] && [ -n "${KEEP:-}" ]; then
        mkdir -p "$KEEP"
        cp "$f" "$KEEP/$(echo "$label" | tr ' ' '_').smt2"
    fi
    printf '%-20s brontal %-7s %6.2fs  acdcl %-7s %6.2fs  z3 %-7s %6.2fs  cvc5 %-7s %6.2fs %s\n' "$label" "$b" "$tb" \
        "$m2" "$ta" "$z" "$tz" "$c" "$tc" "$mark"
}
i=0
while [ $i -lt "$rounds" ]; do
    for fmt in Float16 Float32 Float64; do
        python3 "$here/gen_qffp.py" $fmt 3 5 $i > "$dir/p.smt2"
        run "$dir/p.smt2" "$fmt seed $i"
    done
    i=$((i + 1))
done
printf 'answered: brontal %d, acdcl %d; timeout/unknown/error: brontal %d, acdcl %d; WRONG %d, oracles split %d\n' \
    "$same" "$same_a" "$unknown" "$unknown_a" "$wrong" "$split"
printf 'total time brontal %.1fs, acdcl %.1fs, z3 %.1fs, cvc5 %.1fs\n' "$total_b" "$total_a" "$total_z" "$total_c"
