#!/usr/bin/env bash
# Installs what is missing, builds the game (Release) into build/ and starts it.
# Every option is passed to the game: ./run.sh --help lists them.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAVERUN_TESTS=OFF -DPAVERUN_BENCH=OFF >/dev/null
cmake --build build --target paverun
exec ./build/paverun "$@"
