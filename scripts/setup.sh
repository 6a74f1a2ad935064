#!/usr/bin/env bash
# Sets up a Debian 12 machine for Barrowdeep and builds it: installs the Debian packages
# that are missing (nothing when all are present), configures and builds into build/.
# Usage: scripts/setup.sh [build folder]
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$top/build}"
source "$top/scripts/packages.sh"

bd_install_packages "${bd_packages[@]}"
# Let ccache reuse objects built in another checkout of the tree (CI builds a fresh clone).
bd_prepare_ccache "$top"

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "${BD_JOBS:-$(nproc)}"
