#!/bin/sh
# Times QF_LRA problems of gen_lra.py with the example solver, z3 and cvc5
# (each skipped when not installed).
# Usage: run_lra.sh SOLVER [option=value ...]
set -eu
solver=$1
shift
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
here=$(dirname "$0")
for spec in "jobshop 6 20" "jobshop 7 27" "jobshop 7 28" "jobshop 8 35" "dense 10 60 1" "dense 15 120 2" "dense 20 200 3" "dense 30 300 4"; do
    f="$dir/p.smt2"
    # shellcheck disable=SC2086
    python3 "$here/gen_lra.py" $spec > "$f"
    for who in brontal z3 cvc5; do
        [ "$who" != brontal ] && ! command -v "$who" > /dev/null && continue
        start=$(date +%s.%N)
        case $who in
            brontal) ans=$("$solver" "$f" "$@" 2>&1 | head -n 1) ;;
            z3) ans=$(z3 "$f" | head -n 1) ;;
            cvc5) ans=$(cvc5 "$f" | head -n 1) ;;
        esac
        end=$(date +%s.%N)
        printf '%-16s %-8s %-6s %.2fs\n' "$spec" "$who" "$ans" "$(echo "$end - $start" | bc)"
    done
done
