#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, run and test, but only those that
# are missing, so a machine that has them all starts at once.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config   # build tools
  nlohmann-json3-dev                 # scene, template and static-data JSON
  libsqlite3-dev                     # preferences and analytics stores
  libglm-dev                         # vectors, quaternions, matrices
  libbullet-dev                      # rigid bodies, colliders, triggers, overlap queries
  librecast-dev                      # navigation meshes and path queries
  libgtest-dev libgmock-dev          # tests
  libbenchmark-dev                   # bench/
  libsdl2-dev                        # window, GL context, input events, gamepads
  libgles-dev libegl-dev             # OpenGL ES 3.0, linked directly
  libgl1-mesa-dri libegl-mesa0       # software GL where there is no GPU (and for the render tests)
  libstb-dev                         # font rasterising, PNG reading and writing
  libsdl2-mixer-dev                  # sound effects
  libcli11-dev                       # the game binary's command line: parsing, checks and --help
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
