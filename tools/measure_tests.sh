#!/usr/bin/env bash
# Measures the tests' cost and steadiness, in three parts (all by default):
#   native   the werror build's ctest at one job and at the default jobs
#            (TIBRASK_JOBS, else all cores), each with its ten slowest tests
#   full     tools/test.sh on a fresh clone of the checkout's HEAD: the time
#            of each leg, the whole, and the processor time it spent
#   loaded   the end-to-end suites of both programs (Unix, and Windows under
#            wine) run 5 times over on two cores (taskset -c 0,1) while two
#            more processes keep those cores busy; the failures counted
# Usage: tools/measure_tests.sh [native|full|loaded]...
# The builds go to $TIBRASK_BUILD_ROOT (relative to the current directory),
# or build-measure/ in the checkout; "loaded" uses what "full" built there
# (the werror build and the Windows build with its wine prefix), and builds
# it first when it is missing. Commit first: "full" clones HEAD.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=portable.sh source-path=SCRIPTDIR
. "$repo/tools/portable.sh"
root=$(absolute_path "${TIBRASK_BUILD_ROOT:-$repo/build-measure}")
jobs=$(job_count)
rounds=5
mkdir -p "$root"

# Prints the whole time of a ctest log and its ten slowest tests.
report_ctest() {
  local log=$1
  grep -E 'Total Test time' "$log" | sed 's/^ *//'
  grep -E 'tests passed|tests failed' "$log" || true
  echo "  ten slowest:"
  grep -E 'Test +#[0-9]+: ' "$log" |
    sed -E 's/^.*Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 \1/' |
    sort -rn | head -n 10 | sed 's/^/    /'
}

# The seconds since the epoch, as POSIX date gives them.
now() { date +%s; }

native() {
  local build=$root/werror log
  echo "== native: the werror build, ctest at 1 and at $jobs jobs"
  cmake -S "$repo" --preset werror -B "$build" >/dev/null
  cmake --build "$build" --parallel "$jobs" >/dev/null
  for n in 1 "$jobs"; do
    log=$root/native-j$n.log
    echo "-- ctest -j$n"
    ctest --test-dir "$build" --parallel "$n" >"$log" 2>&1 || echo "  (failures: see $log)"
    report_ctest "$log"
  done
}

full() {
  local clone=$root/clone start status
  echo "== full: tools/test.sh on a fresh clone of HEAD"
  rm -rf "$clone" "$root/test" "$root/full.log"
  git clone --quiet "$repo" "$clone"
  start=$(now)
  # Each "== leg" line that test.sh prints ends the leg before it. The run
  # is a child of this shell, so that times below counts it.
  set +e
  TIBRASK_BUILD_ROOT=$root/test "$clone/tools/test.sh" 2>&1 | {
    leg=''
    leg_start=$start
    while IFS= read -r line; do
      printf '%s\n' "$line" >>"$root/full.log"
      case $line in
        '== '*)
          [ -z "$leg" ] || printf '  %-40s %4d s\n' "$leg" $(($(now) - leg_start))
          leg=${line#== }
          leg_start=$(now)
          ;;
      esac
    done
    [ -z "$leg" ] || printf '  %-40s %4d s\n' "$leg" $(($(now) - leg_start))
  }
  status=${PIPESTATUS[0]}
  set -e
  echo "  whole run: $(($(now) - start)) s$([ "$status" -eq 0 ] || echo ", FAILED (exit $status): see $root/full.log")"
  # The processor time of this shell, then of its children (user, system):
  # written to a file, since times in a pipeline would run in a subshell of
  # its own, which has no children yet.
  echo "  processor time (user system: this shell, then its children):"
  times >"$root/times.txt"
  sed 's/^/    /' "$root/times.txt"
  return "$status"
}

loaded() {
  local build=$root/test/werror windows=$root/test/windows busy=() failures=0 n round log failed
  if ! command -v taskset >/dev/null; then
    echo "measure_tests.sh: taskset is needed to pin the runs to two cores" >&2
    return 1
  fi
  if [ ! -x "$windows/tibrask.exe" ] || [ ! -f "$build/CMakeCache.txt" ]; then
    echo "-- building what the loaded runs need"
    cmake -S "$repo" --preset werror -B "$build" >/dev/null
    cmake --build "$build" --parallel "$jobs" >/dev/null
    TIBRASK_E2E_HOST=$build "$repo/tools/test_windows.sh" "$windows" >/dev/null
  fi
  echo "== loaded: both end-to-end suites, $rounds times, on cores 0 and 1 kept busy"
  # shellcheck source=wine_env.sh source-path=SCRIPTDIR
  . "$repo/tools/wine_env.sh" "$windows"
  wine_start
  for core in 0 1; do
    taskset -c "$core" sh -c 'while :; do :; done' &
    busy+=("$!")
  done
  # shellcheck disable=SC2064 # the ids are known now
  trap "kill ${busy[*]} 2>/dev/null; wine_stop" EXIT
  # ctest's line for a test that did not pass (a skipped one did).
  failed='Test +#[0-9]+: .*[*]{3}(Failed|Timeout|Exception|Not Run)'
  round=0
  while [ "$round" -lt "$rounds" ]; do
    round=$((round + 1))
    for label in e2e windows; do
      log=$root/loaded-$label-$round.log
      taskset -c 0,1 ctest --test-dir "$build" --label-regex "^$label\$" --parallel 2 \
        --no-tests=error --output-on-failure >"$log" 2>&1 || true
      n=$(grep -cE "$failed" "$log" || true)
      failures=$((failures + n))
      echo "  round $round, $label: $n failed ($(grep -E 'tests passed' "$log" | sed 's/^ *//'))"
      grep -E "$failed" "$log" | sed 's/^/    /' || true
    done
  done
  echo "  failures in all: $failures"
  [ "$failures" -eq 0 ]
}

parts=("$@")
[ "${#parts[@]}" -gt 0 ] || parts=(native full loaded)
status=0
for part in "${parts[@]}"; do
  case $part in
    native) native || status=1 ;;
    full) full || status=1 ;;
    loaded) loaded || status=1 ;;
    *)
      echo "usage: $0 [native|full|loaded]..." >&2
      exit 2
      ;;
  esac
done
exit "$status"
