#!/bin/sh
# Easy QF_NRA problems with a rational model (gen_nra.py easy SEED, every one
# satisfiable) answered by the example solver beside z3 and cvc5 (black boxes,
# skipped when not installed), each at most LIMIT seconds (default 10). Prints
# per solver how many were answered sat, the summed time and the ratio to the
# best peer, and the seeds the library did not answer sat (an unsat answer
# is marked WRONG).
# Usage: run_nra_easy.sh SOLVER [COUNT] [option=value ...]
set -eu
solver=$1
count=${2:-100}
[ $# -ge 2 ] && shift 2 || shift 1
limit=${LIMIT:-10}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
here=$(dirname "$0")
who_list="brontal"
for peer in z3 cvc5; do
    command -v "$peer" > /dev/null && who_list="$who_list $peer"
done
for who in $who_list; do
    echo 0 > "$dir/$who.solved"
    echo 0 > "$dir/$who.time"
done
missed=""
i=0
while [ $i -lt "$count" ]; do
    f="$dir/p.smt2"
    python3 "$here/gen_nra.py" easy $i > "$f"
    for who in $who_list; do
        start=$(date +%s.%N)
        case $who in
            brontal) ans=$(timeout "$limit" "$solver" "$f" "$@" 2>&1 | head -n 1 || true) ;;
            z3) ans=$(timeout "$limit" z3 "$f" 2>&1 | head -n 1 || true) ;;
            cvc5) ans=$(timeout "$limit" cvc5 "$f" 2>&1 | head -n 1 || true) ;;
        esac
        end=$(date +%s.%N)
        t=$(echo "$(cat "$dir/$who.time") + $end - $start" | bc)
        echo "$t" > "$dir/$who.time"
        if [ "$ans" = sat ]; then
            n=$(cat "$dir/$who.solved")
            echo $((n + 1)) > "$dir/$who.solved"
        elif [ "$who" = brontal ]; then
            [ "$ans" = unsat ] && ans="unsat(WRONG)"
            missed="$missed $i:${ans:-timeout}"
        fi
    done
    i=$((i + 1))
done
best=""
for who in $who_list; do
    [ "$who" = brontal ] && continue
    t=$(cat "$dir/$who.time")
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then
        best=$t
    fi
done
for who in $who_list; do
    t=$(cat "$dir/$who.time")
    ratio="-"
    [ -n "$best" ] && ratio=$(echo "scale=2; $t / $best" | bc)
    printf '%-8s sat %3d of %d   time %8.2fs   ratio to best peer %s\n' "$who" "$(cat "$dir/$who.solved")" \
        "$count" "$t" "$ratio"
done
echo "not answered sat by brontal:${missed:- none}"
