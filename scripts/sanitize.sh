#!/usr/bin/env bash
# The checked build: clang with the address and undefined-behaviour sanitizers (and the fuzz
# targets' coverage hooks) into build-sanitize/, only the headless test programs; then runs
# the unit tests there with leak checking on. Any sanitizer report fails its test.
# Usage: scripts/sanitize.sh [--build-only] [extra ctest arguments]
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$top/build-sanitize"
source "$top/scripts/packages.sh"

build_only=0
if [ "${1:-}" = "--build-only" ]; then build_only=1; shift; fi

bd_install_packages "${bd_packages[@]}" "${bd_checked_packages[@]}"
bd_prepare_ccache "$top"
source "$top/scripts/sanitizer-env.sh"

# -O1 without debug information: a third of the optimised build's compile time; reports
# still name the functions.
CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1 \
  -DBD_FUZZ=ON -DBD_BUILD_CLIENT_TESTS=OFF -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
cmake --build "$build" -j "${BD_JOBS:-$(nproc)}"
if [ "$build_only" -eq 1 ]; then exit 0; fi

cd "$build"
ctest -L unit --output-on-failure -j "${BD_JOBS:-$(nproc)}" "$@"
