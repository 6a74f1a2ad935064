#!/usr/bin/env bash
# Sets up, builds and runs the game. Without a display it runs the dedicated server on the
# level given as first argument (a file of data/levels/multiplayer/).
# Usage: scripts/play.sh [game options...]   or, headless: scripts/play.sh LEVEL [options...]
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$top/build"
levels="$top/data/levels/multiplayer"

# The arguments are checked before the set-up, which can take minutes.
if [ -z "${DISPLAY:-}" ] && [[ "${1:-}" != -* ]]; then
  if [ $# -lt 1 ]; then
    echo "No display: give the level of the dedicated server, for example: scripts/play.sh <level file>" >&2
    echo "Levels: $(cd "$levels" && ls -- *.level | tr '\n' ' ')" >&2
    exit 2
  fi
  if [ ! -f "$levels/$1" ]; then
    echo "No level \"$1\" in data/levels/multiplayer/" >&2
    echo "Levels: $(cd "$levels" && ls -- *.level | tr '\n' ' ')" >&2
    exit 2
  fi
  level="$1"
  shift
  set -- --server "$level" "$@"
fi

# Only the game and its generated content: the test programs are scripts/test.sh's.
"$top/scripts/setup.sh" "$build" barrowdeep bdcontent_generate >/dev/null
exec "$build/barrowdeep" "$@"
