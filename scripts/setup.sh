#!/usr/bin/env bash
# Sets up a Debian 12 machine for Barrowdeep and builds it: installs the Debian packages
# that are missing (nothing when all are present), configures and builds into build/.
# Usage: scripts/setup.sh [build folder]
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$top/build}"

packages=(
  g++ cmake pkg-config ccache
  libogre-1.12-dev ogre-1.12-tools libcegui-mk2-dev libcegui-mk2-data
  libois-dev libsfml-dev pybind11-dev python3-dev
  libboost-program-options-dev libboost-filesystem-dev libboost-system-dev
  libboost-thread-dev libboost-date-time-dev libboost-graph-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth libgl1-mesa-dri mesa-utils x11-apps imagemagick sox libsox-fmt-base xdotool x11-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Let ccache reuse objects built in another checkout of the tree (CI builds a fresh clone).
export CCACHE_BASEDIR="$top"
export CCACHE_NOHASHDIR=1

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "${BD_JOBS:-$(nproc)}"
