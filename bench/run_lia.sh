#!/bin/sh
# Times QF_LIA problems of gen_lia.py with the example solver under six
# settings of the integer layer (all on; no equality elimination; no cuts;
# neither; no internal branch and bound; internal branch and bound without a
# branch limit), z3 and cvc5 (each skipped when not installed). Each run is
# cut at LIMIT seconds (default 60).
# Usage: run_lia.sh SOLVER
set -eu
solver=$1
limit=${LIMIT:-60}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
here=$(dirname "$0")
for spec in "jobshop 7 28" "jobshop 8 35" "jobshop 8 36" "dense 20 200 1" "dense 30 300 2" \
    "knap 6 1" "knap 8 2" "knap 10 3" "lattice 6 3 1" "lattice 8 4 2" "lattice 10 5 3" "parity 40"; do
    f="$dir/p.smt2"
    # shellcheck disable=SC2086
    python3 "$here/gen_lia.py" $spec > "$f"
    for who in brontal brontal-noelim brontal-nocuts brontal-neither brontal-noibb brontal-ibb-nolimit z3 cvc5; do
        case $who in
            brontal*) ;;
            *) command -v "$who" > /dev/null || continue ;;
        esac
        start=$(date +%s.%N)
        case $who in
            brontal) ans=$(timeout "$limit" "$solver" "$f" 2>&1 | head -n 1 || true) ;;
            brontal-noelim) ans=$(timeout "$limit" "$solver" "$f" theory.la.laz_equality_elimination=false 2>&1 | head -n 1 || true) ;;
            brontal-nocuts) ans=$(timeout "$limit" "$solver" "$f" theory.la.laz_cuts_from_proofs_mode=0 2>&1 | head -n 1 || true) ;;
            brontal-neither) ans=$(timeout "$limit" "$solver" "$f" theory.la.laz_equality_elimination=false theory.la.laz_cuts_from_proofs_mode=0 2>&1 | head -n 1 || true) ;;
            brontal-noibb) ans=$(timeout "$limit" "$solver" "$f" theory.la.laz_internal_branch_and_bound=false 2>&1 | head -n 1 || true) ;;
            brontal-ibb-nolimit) ans=$(timeout "$limit" "$solver" "$f" theory.la.laz_internal_branch_and_bound_limit=0 2>&1 | head -n 1 || true) ;;
            z3) ans=$(timeout "$limit" z3 "$f" | head -n 1 || true) ;;
            cvc5) ans=$(timeout "$limit" cvc5 "$f" | head -n 1 || true) ;;
        esac
        end=$(date +%s.%N)
        printf '%-16s %-16s %-8s %.2fs\n' "$spec" "$who" "${ans:-timeout}" "$(echo "$end - $start" | bc)"
    done
done
