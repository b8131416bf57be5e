#!/bin/sh
# Times QF_BV problems with the example solver's eager and lazy bit-vector
# back ends (theory.bv.eager true / false) beside z3 and cvc5 (each skipped
# when not installed), at most LIMIT seconds each (default 60). The problems
# are those of gen_qfbv.py and gen_qfbv_arith.py.
# Usage: run_qfbv_lazy.sh SOLVER [LIMIT]
set -eu
solver=$1
limit=${2:-60}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
here=$(dirname "$0")
python3 "$here/gen_qfbv.py" "$dir"
for spec in "inverse 32" "semiprime 24" "prime 24" "commute 8" "divmod 8" "sdivmod 8"; do
    # shellcheck disable=SC2086
    python3 "$here/gen_qfbv_arith.py" $spec > "$dir/arith_$(echo "$spec" | tr ' ' _).smt2"
done
for f in "$dir"/*.smt2; do
    name=$(basename "$f" .smt2)
    for who in eager lazy z3 cvc5; do
        case $who in z3|cvc5) command -v "$who" > /dev/null || continue ;; esac
        start=$(date +%s.%N)
        case $who in
            eager) ans=$(timeout "$limit" "$solver" "$f" theory.bv.eager=true 2>&1 | head -n 1) || true ;;
            lazy) ans=$(timeout "$limit" "$solver" "$f" theory.bv.eager=false 2>&1 | head -n 1) || true ;;
            z3) ans=$(timeout "$limit" z3 "$f" | head -n 1) || true ;;
            cvc5) ans=$(timeout "$limit" cvc5 "$f" | head -n 1) || true ;;
        esac
        end=$(date +%s.%N)
        printf '%-22s %-6s %-8s %.2fs\n' "$name" "$who" "${ans:-timeout}" "$(echo "$end - $start" | bc)"
    done
done
