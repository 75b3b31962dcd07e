#!/usr/bin/env bash
# Runs every test: a build with warnings as errors, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, a bounded fuzz run, the
# Debian package built, unpacked and run, and the Windows build cross-built
# and tested under wine.
# Installs missing Debian packages first when run as root.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
root=${TIBRASK_BUILD_ROOT:-$repo/build-test}
jobs=$(nproc)
fuzz_seconds=${TIBRASK_FUZZ_SECONDS:-20}

"$repo/tools/deps.sh" test package

run_suite() {
  local name=$1
  shift
  echo "== $name"
  cmake -S "$repo" -B "$root/$name" -DTIBRASK_WERROR=ON "$@" >/dev/null
  cmake --build "$root/$name" --parallel "$jobs" >/dev/null
  ctest --test-dir "$root/$name" --output-on-failure --no-tests=error --parallel "$jobs"
}

# The warnings build carries Debian's hardening flags, so that the package
# test can package it instead of building everything once more.
. "$repo/tools/package_flags.sh"
run_suite werror -DCMAKE_BUILD_TYPE=RelWithDebInfo "${package_flags[@]}"
run_suite sanitize -DCMAKE_BUILD_TYPE=Debug -DTIBRASK_SANITIZE=ON -DTIBRASK_BENCH=OFF

echo "== fuzz (${fuzz_seconds}s)"
TIBRASK_BUILD_ROOT=$root "$repo/tools/run_fuzz.sh" "$fuzz_seconds"

echo "== package"
TIBRASK_PACKAGE_BUILD=$root/werror "$repo/tools/test_package.sh"

echo "== windows"
"$repo/tools/test_windows.sh" "$root/windows"
