#!/usr/bin/env bash
# Builds the fuzz targets (the checked build of scripts/sanitize.sh, build-sanitize/) and runs
# each for the given time over its corpus: the seeds of fuzz/make_seeds.py, the shipped levels
# and the test fixtures, and what earlier runs found (build-sanitize/fuzz-corpus/<target>/).
# A crash, leak, sanitizer report, time-out (120 s: a map of the largest size takes seconds
# under the sanitizers on a loaded machine) or allocation beyond the limits fails the run; the
# input that did it is kept as build-sanitize/fuzz-artifacts/<target>-*.
# Usage: scripts/fuzz.sh [seconds per target (60)] [target ...]
#   BD_FUZZ_PARALLEL=N runs N targets at a time (1); BD_FUZZ_NICE=N runs them under nice -n N;
#   BD_FUZZ_NO_BUILD=1 runs the targets as they are built.
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$top/build-sanitize"
seconds="${1:-60}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(level server_lobby server_game client_messages replay framing send_queue config user_settings master_server)
fi

if [ -z "${BD_FUZZ_NO_BUILD:-}" ]; then
  "$top/scripts/sanitize.sh" --build-only >/dev/null
fi
source "$top/scripts/sanitizer-env.sh"

seeds="$build/fuzz-seeds"
rm -rf "$seeds"
python3 "$top/fuzz/make_seeds.py" "$seeds"
mkdir -p "$build/fuzz-artifacts" "$build/fuzz-logs"

# Corpus folders beyond the generated seeds.
extra_corpus() {
  case "$1" in
    replay) echo "$top/tests/fixtures/replays" ;;
  esac
}

run_target() {
  local name="$1" corpus="$build/fuzz-corpus/$1" log="$build/fuzz-logs/$1.log"
  mkdir -p "$corpus" "$seeds/$name"
  local status=0 limit=()
  # Inputs no longer than the seeds' own bound (4 KB by default, 16 KB for levels).
  if [ "$name" = level ]; then limit=(-max_len=16384); fi
  # shellcheck disable=SC2046
  nice -n "${BD_FUZZ_NICE:-0}" "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=120 \
    -rss_limit_mb=3072 -malloc_limit_mb=1024 -print_final_stats=1 "${limit[@]}" \
    -artifact_prefix="$build/fuzz-artifacts/$name-" "$corpus" "$seeds/$name" $(extra_corpus "$name") \
    >"$log" 2>&1 || status=$?
  local runs
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  if [ "$status" -eq 0 ]; then
    echo "fuzz_$name: ${runs:-?} executions in ${seconds} s, no failure"
  else
    echo "fuzz_$name: FAILED (status $status) after ${runs:-?} executions; see $log"
    grep -E "ERROR|SUMMARY|runtime error|Test unit written" "$log" | head -10 || true
  fi
  return "$status"
}
export -f run_target extra_corpus
export build seeds seconds top

printf '%s\n' "${targets[@]}" | xargs -P "${BD_FUZZ_PARALLEL:-1}" -I{} bash -c 'run_target {}'
