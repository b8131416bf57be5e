#!/usr/bin/env bash
# Builds the library in release form and runs the example program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRONTAL_TESTS=OFF -DBRONTAL_BENCH=OFF >/dev/null
cmake --build build/release --target brontal_solve brontal5j
./build/release/examples/brontal_solve "${@:-examples/sample.smt2}"
