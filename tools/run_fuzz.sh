#!/usr/bin/env bash
# Builds the table fuzz target with clang and runs it for SECONDS (default 20).
# The build goes to $TIBRASK_BUILD_ROOT/build-fuzz, or build-fuzz in the
# repository; the corpus lives in a temporary directory that is removed at the
# end. Exits non-zero when the fuzzer finds a fault (the input that shows it
# is kept under the build directory's fuzz-artifacts/).
set -euo pipefail

seconds="${1:-20}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: $0 [SECONDS]" >&2
  exit 2
fi

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TIBRASK_BUILD_ROOT:-$repo}/build-fuzz"

cmake -S "$repo" -B "$build" \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTIBRASK_FUZZ=ON -DTIBRASK_SANITIZE=ON -DTIBRASK_BENCH=OFF >/dev/null
cmake --build "$build" --parallel --target tibrask_fuzz_table >/dev/null

# The corpus, the log and the fuzzer's own working files, all removed at the end.
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tibrask-fuzz-run-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
corpus="$scratch/corpus"
log="$scratch/fuzz.log"
mkdir -p "$corpus"
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"

status=0
TMPDIR="$scratch" "$build/tests/fuzz/tibrask_fuzz_table" "$corpus" \
  -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=4096 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 >"$log" 2>&1 || status=$?

runs="$(grep -oE 'Done [0-9]+ runs' "$log" | tail -n 1 || true)"
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log" >&2
  echo "fuzzer FAILED (exit $status); the failing input is in $artifacts" >&2
  exit "$status"
fi
grep -E '^stat::' "$log" || true
echo "${runs:-no run count reported} in ${seconds} s, no findings"
