#!/usr/bin/env bash
# Builds the benchmarks (the release preset), runs them, then times
# `dd bs=1048576` (1 MiB blocks) and `grep -c -F '?u/I'` on the same search
# files (in the page cache), and puts the search's median beside dd's best
# as a ratio. The build goes to $TIBRASK_BUILD_ROOT/build-bench, or
# build-bench in the repository. The files live in a temporary directory
# that is removed at the end, or in $TIBRASK_BENCH_DIR, kept there for the
# next run.
# Extra arguments go to the benchmark, e.g. --benchmark_filter=64MiB.
set -euo pipefail
export LC_ALL=C

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=portable.sh
source "$repo/tools/portable.sh"
build=$(absolute_path "${TIBRASK_BUILD_ROOT:-$repo}/build-bench")
"$repo/tools/deps.sh" check

cmake -S "$repo" --preset release -B "$build" -DBUILD_TESTING=ON -DTIBRASK_BENCH=ON >/dev/null
cmake --build "$build" --parallel "$(job_count)" --target tibrask_bench >/dev/null

if [ -n "${TIBRASK_BENCH_DIR:-}" ]; then
  files="$TIBRASK_BENCH_DIR"
  mkdir -p "$files"
  results="$(mktemp "${TMPDIR:-/tmp}/tibrask-bench-XXXXXX.csv")"
  trap 'rm -f "$results"' EXIT
else
  files="$(mktemp -d "${TMPDIR:-/tmp}/tibrask-bench-XXXXXX")"
  results="$files/results.csv"
  trap 'rm -rf "$files"' EXIT
fi

echo "== tibrask_bench"
TIBRASK_BENCH_DIR="$files" "$build/bench/tibrask_bench" --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$results" --benchmark_out_format=csv "$@"

# The best of five wall-clock times of the command given, in milliseconds,
# from its start to its end (perl's clock, to the microsecond: the shells
# have no finer clock than the second that every system's has).
best_of_5() {
  local best="" ms
  for _ in 1 2 3 4 5; do
    ms=$(perl -e 'use Time::HiRes qw(time);
      open(my $out, ">&", \*STDOUT) or die;
      open(STDOUT, ">", "/dev/null"); open(STDERR, ">", "/dev/null");
      my $start = time;
      system { $ARGV[0] } @ARGV;
      printf $out "%.3f\n", (time - $start) * 1000;' "$@")
    if [ -z "$best" ] || awk -v a="$ms" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best="$ms"
    fi
  done
  echo "$best"
}

echo
echo "== the search's median against dd bs=1048576 and grep -c -F '?u/I' on the same file"
echo "   (dd and grep: best of 5 after one warm-up read, whole process)"
printf '%-30s %11s %11s %7s %11s\n' file search dd ratio grep
for file in "$files"/search-*.res; do
  [ -e "$file" ] || continue
  name=$(basename "$file")
  # The median of this file's benchmark, in milliseconds; the label column
  # names the file.
  search_ms=$(awk -F, -v label="\"$name\"" \
    '$1 ~ /_median"$/ && $8 == label { print $3; exit }' "$results")
  [ -n "$search_ms" ] || continue
  cat "$file" >/dev/null
  dd_ms=$(best_of_5 dd if="$file" of=/dev/null bs=1048576)
  grep_ms=$(best_of_5 grep -c -F '?u/I' "$file")
  awk -v name="$name" -v s="$search_ms" -v d="$dd_ms" -v g="$grep_ms" \
    'BEGIN { printf "%-30s %8.2f ms %8.2f ms %6.2fx %8.2f ms\n", name, s, d, s / d, g }'
done
