#!/usr/bin/env bash
# Sets up, builds and runs every test: headless ones directly, drawing ones under Xvfb.
# Usage: scripts/test.sh [extra ctest arguments]
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$top/build"
"$top/scripts/setup.sh" "$build"

export ALSOFT_DRIVERS=null
cd "$build"
ctest -L unit --output-on-failure -j "${BD_JOBS:-$(nproc)}" "$@"
xvfb-run -a -s "-screen 0 1280x720x24" ctest -L client --output-on-failure "$@"
