#!/bin/sh
# Times the problems of gen_qfbv_arith.py with the example solver in
# bit-blast modes 1 and 2, z3 and cvc5 (each skipped when not installed),
# at most LIMIT seconds each (default 120).
# Usage: run_qfbv_arith.sh SOLVER [LIMIT]
set -eu
solver=$1
limit=${2:-120}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
here=$(dirname "$0")
for spec in "inverse 32" "inverse 64" "semiprime 24" "semiprime 32" "prime 24" "commute 8" "commute 12" \
            "divmod 8" "divmod 12" "divmod 16" "sdivmod 8" "sdivmod 12"; do
    f="$dir/p.smt2"
    # shellcheck disable=SC2086
    python3 "$here/gen_qfbv_arith.py" $spec > "$f"
    for who in mode1 mode2 z3 cvc5; do
        case $who in z3|cvc5) command -v "$who" > /dev/null || continue ;; esac
        start=$(date +%s.%N)
        case $who in
            mode1) ans=$(timeout "$limit" "$solver" "$f" theory.bv.bit_blast_mode=1 2>&1 | head -n 1) || true ;;
            mode2) ans=$(timeout "$limit" "$solver" "$f" theory.bv.bit_blast_mode=2 2>&1 | head -n 1) || true ;;
            z3) ans=$(timeout "$limit" z3 "$f" | head -n 1) || true ;;
            cvc5) ans=$(timeout "$limit" cvc5 "$f" | head -n 1) || true ;;
        esac
        end=$(date +%s.%N)
        printf '%-14s %-6s %-8s %.2fs\n' "$spec" "$who" "${ans:-timeout}" "$(echo "$end - $start" | bc)"
    done
done
