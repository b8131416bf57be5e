#!/bin/sh
# Times the SAT engine (the DIMACS tool in preprocessor modes 0 and 1) beside
# MiniSat and CaDiCaL (each skipped when not installed) on the files of
# gen_cnf.py --suite, one run at a time, and prints per family and solver: files
# solved, summed CPU seconds (a run cut at LIMIT CPU seconds counts LIMIT) and the
# ratio to the best peer's sum. Answers that disagree are reported as WRONG.
# Usage: run_sat.sh DIMACS_TOOL [FAMILY ...]   (families: r3sat r3 colour php bmc)
# Environment: LIMIT (CPU seconds per run, default 60), VERBOSE=1 prints every run.
set -eu
tool=$1
shift
limit=${LIMIT:-60}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
here=$(dirname "$0")
python3 "$here/gen_cnf.py" "$dir" --suite
exec python3 - "$tool" "$dir" "$limit" "${VERBOSE:-0}" "$@" <<'PY'
import glob, os, resource, shutil, subprocess, sys

tool, folder, limit, verbose = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4] == "1"
wanted = sys.argv[5:]
solvers = [("ours-m0", [tool, "{f}", "0"]), ("ours-m1", [tool, "{f}", "1"])]
for name, cmd in (("minisat", ["minisat", "{f}"]), ("cadical", ["cadical", "-q", "-n", "{f}"])):
    if shutil.which(name):
        solvers.append((name, cmd))


def cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def cap():
    # The limit is on CPU time, so that a loaded machine cuts no run short.
    secs = int(limit + 0.999)
    resource.setrlimit(resource.RLIMIT_CPU, (secs, secs + 1))


def run(cmd, f):
    start = cpu()
    try:
        p = subprocess.run([a.replace("{f}", f) for a in cmd], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           timeout=limit * 20, preexec_fn=cap)
    except subprocess.TimeoutExpired:
        return None, limit
    used = cpu() - start
    # Exit codes 10 and 20 are the SAT competition's answers.
    return {10: "sat", 20: "unsat"}.get(p.returncode), min(used, limit)


families = {}
for f in sorted(glob.glob(os.path.join(folder, "*.cnf"))):
    fam = os.path.basename(f).split("_")[0]
    if not wanted or fam in wanted:
        families.setdefault(fam, []).append(f)
print(f"{'family':8} {'solver':8} {'solved':>7} {'cpu s':>9} {'ratio':>6}")
for fam in sorted(families):
    files = families[fam]
    solved = {s: 0 for s, _ in solvers}
    total = {s: 0.0 for s, _ in solvers}
    wrong = set()
    for f in files:
        answers = {}
        for s, cmd in solvers:
            a, t = run(cmd, f)
            total[s] += t
            if a is not None:
                solved[s] += 1
                answers[s] = a
            if verbose:
                print(f"  {os.path.basename(f):20} {s:8} {a or 'timeout':8} {t:8.2f}", flush=True)
        if len(set(answers.values())) > 1:
            wrong.update(answers)
    peers = [total[s] for s, _ in solvers if not s.startswith("ours")]
    best = min(peers) if peers else None
    for s, _ in solvers:
        ratio = f"{total[s] / best:6.2f}" if best else "     -"
        flag = "  WRONG" if s in wrong else ""
        print(f"{fam:8} {s:8} {solved[s]:>3}/{len(files):<3} {total[s]:9.2f} {ratio}{flag}", flush=True)
PY
