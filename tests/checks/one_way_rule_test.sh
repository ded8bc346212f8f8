#!/usr/bin/env bash
# The one-way rule's check (one_way_rule.sh) against planted sources: each include that breaks
# the rule fails the check with an [E] line naming its file and line, and what the rule allows
# passes.
set -u
checker="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# plant EXPECTED FILE LINE: a tree holding only FILE, whose second line is LINE; the check
# must exit 1 and name FILE:2 when EXPECTED is "breaks", and exit 0 when it is "allowed".
plant() {
  local expected=$1 file=$2 line=$3 out status
  rm -rf "$work/root" && mkdir -p "$work/root/$(dirname "$file")"
  printf '#pragma once\n%s\n' "$line" >"$work/root/$file"
  out=$("$checker" "$work/root" 2>&1)
  status=$?
  if [ "$expected" = breaks ]; then
    if [ $status -ne 1 ] || ! grep -q "^\[E\] $file:2: " <<<"$out"; then
      echo "FAIL: $file with '$line' should break the rule (exit $status): $out"
      fail=1
    fi
  elif [ $status -ne 0 ]; then
    echo "FAIL: $file with '$line' should be allowed (exit $status): $out"
    fail=1
  fi
}

plant breaks engine/scene/Planted.h '#include "game/race/GameMgr.h"'
plant breaks engine/Planted.cpp '#include "app/GameSession.h"'
plant breaks game/race/Planted.cpp '#include "app/Options.h"'
plant breaks game/Planted.cpp '#include <SDL.h>'
plant breaks game/Planted.h '  #  include <SDL2/SDL_mixer.h>'
plant breaks game/Planted.cpp '#include "SDL_mixer.h"'
plant breaks game/Planted.cpp '#include <GLES3/gl3.h>'
plant breaks game/Planted.cpp '#include <EGL/egl.h>'
plant breaks game/Planted.cpp '#include <btBulletDynamicsCommon.h>'
plant breaks game/Planted.cpp '#include <BulletCollision/CollisionShapes/btBoxShape.h>'
plant breaks game/Planted.cpp '#include <LinearMath/btVector3.h>'
plant breaks game/Planted.cpp '#include <Recast.h>'
plant breaks game/Planted.cpp '#include "DetourNavMeshQuery.h"'
plant breaks game/Planted.cpp '#include <sqlite3.h>'
plant breaks game/screens/Planted.cpp '#include "game/pilot/Autopilot.h"'

plant allowed engine/Planted.cpp '#include <SDL.h>'
plant allowed engine/Planted.cpp '#include "engine/game/Planted.h"'
plant allowed game/Planted.cpp '#include "engine/physics/PhysicsWorld.h"'
plant allowed game/Planted.cpp '#include "game/race/GameMgr.h"'
plant allowed game/pilot/Planted.cpp '#include "game/pilot/RaceReport.h"'
plant allowed app/Planted.cpp '#include "game/pilot/Autopilot.h"'
plant allowed game/Planted.cpp '// #include <SDL.h> is for the engine'
plant allowed game/Planted.cpp '#include <nlohmann/json.hpp>'
plant allowed app/Planted.cpp '#include <SDL.h>'
plant allowed tests/Planted.cpp '#include <btBulletDynamicsCommon.h>'

# Two at once are both named, and counted.
rm -rf "$work/root" && mkdir -p "$work/root/engine" "$work/root/game"
printf '#include "game/A.h"\n' >"$work/root/engine/A.h"
printf '#include <SDL.h>\n#include <Recast.h>\n' >"$work/root/game/B.cpp"
out=$("$checker" "$work/root" 2>&1)
grep -q "^\[E\] engine/A.h:1: " <<<"$out" && grep -q "^\[E\] game/B.cpp:1: " <<<"$out" &&
  grep -q "^\[E\] game/B.cpp:2: " <<<"$out" && grep -q "^3 include(s) break" <<<"$out" ||
  { echo "FAIL: three planted includes are not all reported: $out"; fail=1; }

exit $fail
