#!/usr/bin/env bash
# Sets up, builds and runs the game. Without a display it runs the dedicated server on the
# level given as first argument (a file of data/levels/multiplayer/).
# Usage: scripts/play.sh [game options...]   or, headless: scripts/play.sh LEVEL [options...]
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$top/build"
"$top/scripts/setup.sh" "$build" >/dev/null

if [ -n "${DISPLAY:-}" ]; then
  exec "$build/barrowdeep" "$@"
fi
if [ $# -lt 1 ]; then
  echo "No display: give the level of the dedicated server, for example: scripts/play.sh <level file>" >&2
  exit 2
fi
level="$1"
shift
exec "$build/barrowdeep" --server "$level" "$@"
