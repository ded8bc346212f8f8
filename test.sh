#!/usr/bin/env bash
# Installs what is missing, builds everything (Release, with tests and benchmarks) into
# build/ and runs every test through CTest; then builds the tests again with the address
# and undefined-behaviour sanitizers into build-sanitize/ and runs them once more, so a
# memory fault fails the run even where the Release build happens to survive it. Both builds
# treat warnings as errors; the sanitizer build also turns on the engine's invariant checks.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

echo "== Release build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAVERUN_TESTS=ON -DPAVERUN_BENCH=ON -DPAVERUN_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Sanitizer build and tests"
# Unoptimised with line tables only: the instrumented build compiles in about half the time
# of -O1 -g, and the stack traces still name file and line.
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
  -DPAVERUN_TESTS=ON -DPAVERUN_BENCH=OFF -DPAVERUN_SANITIZE=ON -DPAVERUN_WERROR=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
