#!/bin/sh
# Answers small QF_NRA/QF_NIA problems of gen_nra.py with the example solver
# beside z3 (a black box), with times; a line marked WRONG is a sat/unsat
# answer opposite to z3's. Each problem runs at most LIMIT seconds (default 10).
# Usage: run_nra.sh SOLVER [ROUNDS] [option=value ...]
set -eu
solver=$1
rounds=${2:-30}
[ $# -ge 2 ] && shift 2 || shift 1
limit=${LIMIT:-10}
opts="$*"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
here=$(dirname "$0")
wrong=0
same=0
unknown=0
total_b=0
total_z=0
run() {
    f=$1
    label=$2
    start=$(date +%s.%N)
    # shellcheck disable=SC2086
    b=$(timeout "$limit" "$solver" "$f" $opts 2>&1 | head -n 1 || true)
    mid=$(date +%s.%N)
    z=$(timeout "$limit" z3 "$f" 2>&1 | head -n 1 || true)
    end=$(date +%s.%N)
    [ -z "$b" ] && b=timeout
    [ -z "$z" ] && z=timeout
    tb=$(echo "$mid - $start" | bc)
    tz=$(echo "$end - $mid" | bc)
    total_b=$(echo "$total_b + $tb" | bc)
    total_z=$(echo "$total_z + $tz" | bc)
    mark=""
    if { [ "$b" = sat ] && [ "$z" = unsat ]; } || { [ "$b" = unsat ] && [ "$z" = sat ]; }; then
        mark=WRONG
        wrong=$((wrong + 1))
    elif [ "$b" = "$z" ]; then
        same=$((same + 1))
    else
        unknown=$((unknown + 1))
    fi
    printf '%-22s brontal %-8s %6.2fs   z3 %-8s %6.2fs %s\n' "$label" "$b" "$tb" "$z" "$tz" "$mark"
}
for spec in "sqrt2" "box" "circle 5" "circle 13"; do
    # shellcheck disable=SC2086
    python3 "$here/gen_nra.py" $spec > "$dir/p.smt2"
    run "$dir/p.smt2" "$spec"
done
i=0
while [ $i -lt "$rounds" ]; do
    for logic in QF_NRA QF_NIA; do
        python3 "$here/gen_nra.py" random $logic 3 6 $i > "$dir/p.smt2"
        run "$dir/p.smt2" "$logic seed $i"
    done
    i=$((i + 1))
done
printf 'same answer %d, brontal unknown/timeout/error %d, WRONG %d; total time brontal %.1fs, z3 %.1fs\n' \
    "$same" "$unknown" "$wrong" "$total_b" "$total_z"
