#!/usr/bin/env bash
# Builds the fuzz targets with clang (the table's search, load and save; the
# name list's round trip) and runs them for SECONDS in all (default 20),
# shared between them: side by side, each for its share, so that on two
# cores the run takes about half of SECONDS.
# The build goes to $TIBRASK_BUILD_ROOT/build-fuzz (relative to the current
# directory), or build-fuzz in the repository, from the fuzz preset; the
# corpus lives in a temporary directory that is removed at the end. Exits non-zero when the fuzzer finds a fault (the input that shows it
# is kept under the build directory's fuzz-artifacts/).
set -euo pipefail

seconds="${1:-20}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: $0 [SECONDS]" >&2
  exit 2
fi

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=portable.sh source-path=SCRIPTDIR
. "$repo/tools/portable.sh"
build=$(absolute_path "${TIBRASK_BUILD_ROOT:-$repo}/build-fuzz")
"$repo/tools/deps.sh" check

cmake -S "$repo" --preset fuzz -B "$build" >/dev/null
targets=(tibrask_fuzz_table tibrask_fuzz_name_list)
cmake --build "$build" --parallel "$(job_count)" --target "${targets[@]}" >/dev/null
each=$(( seconds / ${#targets[@]} ))
[ "$each" -ge 1 ] || each=1

# The corpora, the logs and the fuzzer's own working files, all removed at the end.
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tibrask-fuzz-run-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"

# The targets run side by side, each for its share of the time (each is one
# process on one core), then each is reported in turn.
pids=()
for target in "${targets[@]}"; do
  corpus="$scratch/$target-corpus"
  mkdir -p "$corpus"
  TMPDIR="$scratch" "$build/tests/fuzz/$target" "$corpus" \
    -max_total_time="$each" -max_len=4096 -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$artifacts/$target-" -print_final_stats=1 >"$scratch/$target.log" 2>&1 &
  pids+=("$!")
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  log="$scratch/$target.log"
  status=0
  wait "${pids[$i]}" || status=$?
  runs="$(grep -oE 'Done [0-9]+ runs' "$log" | tail -n 1 || true)"
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "$target FAILED (exit $status); the failing input is in $artifacts" >&2
    failed=$status
    continue
  fi
  echo "$target: ${runs:-no run count reported} in ${each} s, no findings"
done
exit "$failed"
