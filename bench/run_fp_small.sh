#!/bin/sh
# Small-format floating point, all unsat, where an interval search should
# never take longer than enumerating the format's values: operands repeated
# (x - x, x * x), operands equal by fp.eq (x - z with x = z), a sum and its
# swap (x + y against y + x) and a sum undone ((x + y) - y against x), one or
# two assertions, over (_ FloatingPoint 3 4) (128 values), (4 5) and (5 6).
# The last two refute only on single values of x and y: each conflict is cheap
# or the search takes minutes.
# Runs the example solver with theory.fp.mode 2 (intervals) and 1 (eager
# bit-blasting) beside z3 and cvc5 --fp-exp (black boxes, when installed),
# each at most LIMIT seconds (default 60), and prints per instance and per
# family: answer and CPU seconds.
# Usage: run_fp_small.sh SOLVER
set -eu
solver=$1
limit=${LIMIT:-60}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

write() {
    # family, e, s, assertions
    {
        echo "(set-logic QF_FP)"
        for v in x y z w; do
            echo "(declare-fun $v () (_ FloatingPoint $2 $3))"
        done
        case $1 in
        self)
            echo "(assert (fp.lt (fp.sub RNE x x) (fp.sub RNE y y)))"
            [ "$4" -ge 2 ] && echo "(assert (fp.lt (fp.sub RNE y y) (fp.sub RNE x x)))"
            ;;
        square)
            echo "(assert (fp.lt (fp.mul RNE x x) (fp.neg (fp.mul RNE y y))))"
            [ "$4" -ge 2 ] && echo "(assert (fp.lt (fp.mul RTZ y y) (fp.neg (fp.mul RTP x x))))"
            ;;
        equal)
            echo "(assert (fp.eq x z)) (assert (fp.eq y w))"
            echo "(assert (fp.lt (fp.sub RNE x z) (fp.sub RNE y w)))"
            [ "$4" -ge 2 ] && echo "(assert (fp.lt (fp.sub RNE w y) (fp.sub RNE z x)))"
            ;;
        swap)
            echo "(assert (fp.lt (fp.add RNE x y) z)) (assert (fp.lt z (fp.add RNE y x)))"
            [ "$4" -ge 2 ] && echo "(assert (fp.lt w (fp.add RNE x y)))"
            ;;
        undone)
            echo "(assert (fp.lt (fp.sub RNE (fp.add RNE x y) y) x))"
            echo "(assert (fp.lt x (fp.sub RNE (fp.add RNE x y) y)))"
            [ "$4" -ge 2 ] && echo "(assert (fp.isNormal y))"
            ;;
        esac
        echo "(check-sat)"
    } > "$dir/p.smt2"
}

# Prints "answer seconds" of one run, the seconds of CPU (user and system):
# on a loaded machine wall time says little.
timed() {
    a=$(/usr/bin/time -f '%U %S' -o "$dir/time" timeout "$limit" "$@" 2>&1 | head -n 1 || true)
    t=$(awk '/^[0-9.]+ [0-9.]+$/ { print $1 + $2 }' "$dir/time")
    case "$a" in
    sat | unsat | unknown) ;;
    "") a=timeout ;;
    *) a=error ;;
    esac
    printf '%s %.2f' "$a" "$t"
}

have_z3=$(command -v z3 || true)
have_cvc5=$(command -v cvc5 || true)
for family in self square equal swap undone; do
    sum2=0
    sum1=0
    sumz=0
    sumc=0
    for fmt in "3 4" "4 5" "5 6"; do
        for n in 1 2; do
            # shellcheck disable=SC2086
            write $family $fmt $n
            r2=$(timed "$solver" "$dir/p.smt2" theory.fp.mode=2)
            r1=$(timed "$solver" "$dir/p.smt2" theory.fp.mode=1)
            rz="- 0"
            rc="- 0"
            [ -n "$have_z3" ] && rz=$(timed z3 "$dir/p.smt2")
            [ -n "$have_cvc5" ] && rc=$(timed cvc5 --fp-exp "$dir/p.smt2")
            printf '%-7s (%s) x%d  intervals %-14s eager %-14s z3 %-14s cvc5 %s\n' $family "$fmt" $n "$r2" "$r1" \
                "$rz" "$rc"
            sum2=$(echo "$sum2 + ${r2#* }" | bc)
            sum1=$(echo "$sum1 + ${r1#* }" | bc)
            sumz=$(echo "$sumz + ${rz#* }" | bc)
            sumc=$(echo "$sumc + ${rc#* }" | bc)
        done
    done
    printf '%-7s total: intervals %.1fs, eager %.1fs, z3 %.1fs, cvc5 %.1fs\n' $family "$sum2" "$sum1" "$sumz" "$sumc"
done
