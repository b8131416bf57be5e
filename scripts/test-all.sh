#!/usr/bin/env bash
# Builds both deliverables with their tests and runs every test, then the example program in release form.
# Linux build: AddressSanitizer and UndefinedBehaviorSanitizer; macOS build: UndefinedBehaviorSanitizer.
# Line tables only (-g1): sanitizer reports keep file and line, and the test programs stay small and link fast.
# The test programs share one copy of the sanitized core: linked into each, the build took over 7 GB of disk.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
status=0
build() {
  local name=$1; shift
  cmake -S . -B "build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
        -DBRONTAL_WERROR=ON "$@" >/dev/null
  cmake --build "build/$name" -j "$jobs"
  (cd "build/$name" && ctest --output-on-failure -j "$jobs") || status=1
}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build linux-test -DBRONTAL_SHARED_CORE=ON -DBRONTAL_SANITIZE=ON
build macos-test -DBRONTAL_SHARED_CORE=ON -DBRONTAL_MACOS_BUILD=ON -DBRONTAL_UBSAN_ONLY=ON
# The release form the example script builds: it must compile (checks compiled out) and answer.
answer=$(bash scripts/run-example.sh | tail -n 1) || status=1
if [ "$answer" != "sat" ]; then
  echo "example program answered '$answer' on examples/sample.smt2, expected 'sat'"
  status=1
fi
exit $status
