#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
set -euo pipefail
# The JDK gives the JNI binding its jni.h, and the tests javac and a JVM.
# z3 and cvc5 are reference solvers the tests run as programs (black boxes);
# with CI set a test whose reference solver is missing fails.
packages=(cmake ninja-build g++ libgmp-dev libgtest-dev libbenchmark-dev ccache flex bison openjdk-17-jdk-headless
          z3 cvc5)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
fi
