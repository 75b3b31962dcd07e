#!/usr/bin/env bash
# Runs every test: a build with warnings as errors, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, a bounded fuzz run, and
# the Debian package built, unpacked and run.
# Installs missing Debian packages first when run as root.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
root=${TIBRASK_BUILD_ROOT:-$repo/build-test}
jobs=$(nproc)
fuzz_seconds=${TIBRASK_FUZZ_SECONDS:-20}

"$repo/tools/deps.sh" test

run_suite() {
  local name=$1
  shift
  echo "== $name"
  cmake -S "$repo" -B "$root/$name" -DTIBRASK_WERROR=ON "$@" >/dev/null
  cmake --build "$root/$name" --parallel "$jobs" >/dev/null
  ctest --test-dir "$root/$name" --output-on-failure --no-tests=error --parallel "$jobs"
}

run_suite werror -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_suite sanitize -DCMAKE_BUILD_TYPE=Debug -DTIBRASK_SANITIZE=ON -DTIBRASK_BENCH=OFF

echo "== fuzz (${fuzz_seconds}s)"
TIBRASK_BUILD_ROOT=$root "$repo/tools/run_fuzz.sh" "$fuzz_seconds"

echo "== package"
TIBRASK_BUILD_ROOT=$root "$repo/tools/test_package.sh"
