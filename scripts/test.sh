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
# -noreset: a server that resets whenever its last client leaves refuses the connections that
# come meanwhile (a test's window opening as the one before it closed).
xvfb-run -a -s "-screen 0 1280x720x24 -noreset" ctest -L client --output-on-failure "$@"
