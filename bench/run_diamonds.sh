#!/bin/sh
# Times the diamond chains of gen_diamonds.py with two builds of the example
# solver (before and after a change) and z3, in one run.
# Usage: run_diamonds.sh BEFORE_SOLVER AFTER_SOLVER N [option=value ...]
set -eu
before=$1
after=$2
n=$3
shift 3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
here=$(dirname "$0")
for mode in plain --fun --fun-steps; do
    arg=$mode
    [ "$mode" = plain ] && arg=""
    f="$dir/d.smt2"
    python3 "$here/gen_diamonds.py" "$n" $arg > "$f"
    for who in before after z3; do
        start=$(date +%s.%N)
        case $who in
            before) ans=$("$before" "$f" "$@" | head -n 1) ;;
            after) ans=$("$after" "$f" "$@" | head -n 1) ;;
            z3) ans=$(z3 "$f" | head -n 1) ;;
        esac
        end=$(date +%s.%N)
        printf '%s n=%s %-7s %-6s %.2fs\n' "$mode" "$n" "$who" "$ans" "$(echo "$end - $start" | bc)"
    done
done
