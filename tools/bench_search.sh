#!/usr/bin/env bash
# Builds the benchmarks (the release preset), runs them, then times
# `grep -c -F '?u/I'` on the same search files, so that the figures can be
# compared. The build goes to $TIBRASK_BUILD_ROOT/build-bench (relative to
# the current directory), or build-bench in the repository; the files live
# in a temporary directory that is removed at the end.
# Extra arguments go to the benchmark, e.g. --benchmark_filter=64MiB.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build=$(realpath -m "${TIBRASK_BUILD_ROOT:-$repo}/build-bench")

cmake -S "$repo" --preset release -B "$build" -DTIBRASK_TESTS=OFF -DTIBRASK_BENCH=ON >/dev/null
cmake --build "$build" --parallel "${TIBRASK_JOBS:-$(nproc)}" --target tibrask_bench >/dev/null

files="$(mktemp -d "${TMPDIR:-/tmp}/tibrask-bench-XXXXXX")"
trap 'rm -rf "$files"' EXIT

echo "== tibrask_bench"
TIBRASK_BENCH_DIR="$files" "$build/bench/tibrask_bench" --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true "$@"

echo
echo "== grep -c -F '?u/I' on the same files (best of 5, after one warm-up read)"
TIMEFORMAT=%R
for file in "$files"/search-*.res; do
  [ -e "$file" ] || continue
  size=$(stat -c %s "$file")
  cat "$file" >/dev/null
  best=""
  for _ in 1 2 3 4 5; do
    seconds=$( { time LC_ALL=C grep -c -F '?u/I' "$file" >/dev/null || true; } 2>&1 )
    if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best="$seconds"
    fi
  done
  count=$(LC_ALL=C grep -c -F '?u/I' "$file" || true)
  awk -v name="$(basename "$file")" -v s="$best" -v n="$size" -v c="$count" \
    'BEGIN { printf "%-28s %8.3f s  %8.2f GiB/s  (matching lines: %s)\n", name, s, n / s / 2^30, c }'
done
