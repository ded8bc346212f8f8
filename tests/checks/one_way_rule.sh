#!/usr/bin/env bash
# The one-way rule of the layers (docs/architecture.md): app -> game -> engine -> libraries.
# The engine includes no header of the game or the app; the game includes none of the app's,
# and none of the libraries the engine wraps for it (SDL, GL and EGL, Bullet, Recast and
# Detour, SQLite). Scans the sources under the given root (the checkout by default), prints
# one [E] line per include that breaks the rule, naming its file and line and the rule, and
# exits 1 when there is any.
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/../.." && pwd)"}
broken=0

# forbid FOLDER TARGETS WHY: no source under FOLDER includes a header whose name, as written
# after `#include <` or `#include "`, starts with a match of the extended regex TARGETS.
# SPARED, when given, names a subfolder of FOLDER left out of the scan.
forbid() {
  local folder=$1 targets=$2 why=$3 spared=${4:-} hit file line text
  local spare=()
  [ -z "$spared" ] || spare=(--exclude-dir="$spared")
  [ -d "$root/$folder" ] || return 0
  while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    file=${hit%%:*} && hit=${hit#*:} && line=${hit%%:*} && text=${hit#*:}
    echo "[E] $file:$line: $(echo "$text" | sed 's/^[[:space:]]*//') ($why)"
    broken=$((broken + 1))
  done <<<"$(cd "$root" && grep -rnE --include='*.h' --include='*.hpp' --include='*.inl' --include='*.cpp' \
      --include='*.cc' --include='*.mm' ${spare[@]+"${spare[@]}"} "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($targets)" "$folder" | sort || true)"
}

forbid engine 'game/|app/' "the engine knows nothing of the game or the app"
forbid game 'app/' "the game knows nothing of the app that runs it"
forbid game 'SDL2?/|SDL[A-Za-z0-9_]*\.h' "the game reaches SDL only through the engine"
forbid game 'GLES[0-9]*/|GL/|EGL/|KHR/' "the game reaches GL only through the engine"
forbid game 'bt[A-Z][A-Za-z0-9]*\.h|Bullet[A-Za-z]*/|LinearMath/|bullet/' "the game reaches Bullet only through the engine"
forbid game 'Recast[A-Za-z]*\.h|Detour[A-Za-z]*\.h|DetourCrowd/|recastnavigation/|recast/' \
  "the game reaches Recast and Detour only through the engine"
forbid game 'sqlite3\.h' "the game reaches SQLite only through the engine"
forbid game 'game/pilot/' "the shipping game knows nothing of the pilot that plays it" pilot

if [ "$broken" -gt 0 ]; then
  echo "$broken include(s) break the one-way rule of the layers"
  exit 1
fi
