#!/usr/bin/env bash
# Runs each fuzzing harness for <seconds>, starting from its seed inputs in
# fuzz/corpus/<harness>/. Builds the harnesses first, with clang, in [build-dir]
# (default: build-fuzz in the checkout). What a run learns is kept in
# <build-dir>/fuzz-<harness>/corpus for the next run; an input that crashes a harness is
# saved in <build-dir>/fuzz-<harness>/crashes/ and the script exits non-zero. Such an input
# belongs under tests/data/fuzz/<harness>/ once its fault is mended.
#
#   fuzz/run.sh <seconds> [build-dir]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: fuzz/run.sh <seconds> [build-dir]}
build=$(realpath -m "${2:-$root/build-fuzz}")

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++}" -DPAVERUN_FUZZ=ON -DPAVERUN_TESTS=OFF -DPAVERUN_BENCH=OFF
fi
cmake --build "$build" -j "${JOBS:-4}" --target scene_fuzzer names_fuzzer ids_fuzzer

status=0
for harness in scene names ids; do
  work="$build/fuzz-$harness"
  mkdir -p "$work/corpus" "$work/crashes"
  options=(-max_total_time="$seconds" -artifact_prefix="$work/crashes/" -print_final_stats=1)
  [ -f "$root/fuzz/$harness.dict" ] && options+=(-dict="$root/fuzz/$harness.dict")
  echo "== $harness: $seconds s"
  if ! "$build/fuzz/${harness}_fuzzer" "${options[@]}" "$work/corpus" "$root/fuzz/corpus/$harness"; then
    echo "!! $harness crashed; the input is in $work/crashes/" >&2
    status=1
  fi
done
exit $status
