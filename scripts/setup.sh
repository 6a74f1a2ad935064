#!/usr/bin/env bash
# Sets up a Debian 12 machine for Barrowdeep and builds it: installs the Debian packages
# that are missing (nothing when all are present), configures and builds into build/.
# Without targets everything is built (the game, its content and every test program); with
# targets only those and what they need (scripts/play.sh builds just the game).
# Usage: scripts/setup.sh [build folder [targets...]]
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$top/build}"
targets=("${@:2}")
source "$top/scripts/packages.sh"

bd_install_packages "${bd_packages[@]}"
# Let ccache reuse objects built in another checkout of the tree (CI builds a fresh clone).
bd_prepare_ccache "$top"

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$build" -j "${BD_JOBS:-$(nproc)}" --target "${targets[@]}"
else
  cmake --build "$build" -j "${BD_JOBS:-$(nproc)}"
fi
