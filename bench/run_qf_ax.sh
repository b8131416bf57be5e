#!/bin/sh
# Times the QF_AX scripts of gen_qf_ax.py with the example solver in array
# modes 0 and 1 and with z3, in one run. A mode the build refuses shows its error.
# Usage: run_qf_ax.sh SOLVER N [option=value ...]
set -eu
solver=$1
n=$2
shift 2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
here=$(dirname "$0")
for kind in swap rows; do
    f="$dir/$kind.smt2"
    python3 "$here/gen_qf_ax.py" "$n" "$kind" > "$f"
    for who in mode0 mode1 z3; do
        start=$(date +%s.%N)
        case $who in
            mode0) ans=$("$solver" "$f" theory.arr.mode=0 "$@" 2>&1 | head -n 1) ;;
            mode1) ans=$("$solver" "$f" theory.arr.mode=1 "$@" 2>&1 | head -n 1) ;;
            z3) ans=$(z3 "$f" | head -n 1) ;;
        esac
        end=$(date +%s.%N)
        printf '%s n=%s %-6s %.2fs %s\n' "$kind" "$n" "$who" "$(echo "$end - $start" | bc)" "$ans"
    done
done
