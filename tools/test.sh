#!/usr/bin/env bash
# Runs every test, in six legs:
#   werror    clang-format's check of the sources, then the release preset
#             with warnings as errors (and Debian's hardening flags), all tests
#   posix     the program and the platform and table tests with the Unix
#             layer on POSIX alone (TIBRASK_POSIX_ONLY), as on other systems
#   sanitize  the debug preset: the same tests under AddressSanitizer and
#             UndefinedBehaviorSanitizer
#   fuzz      a bounded fuzz run (TIBRASK_FUZZ_SECONDS, default 20)
#   package   the werror build packaged, the .deb unpacked and run, lintian
#   windows   the windows preset cross-built, its tests and the exe under wine
# The builds go to $TIBRASK_BUILD_ROOT (relative to the current directory),
# or build-test/ in the checkout. Before the first leg it checks, once,
# that everything every leg needs is there (tools/deps.sh test): as root on
# a system with apt-get it installs what is missing, otherwise it names it
# all and stops before building anything. TIBRASK_JOBS caps the parallel
# jobs (default: all cores).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
root=$(realpath -m "${TIBRASK_BUILD_ROOT:-$repo/build-test}")
jobs=${TIBRASK_JOBS:-$(nproc)}
fuzz_seconds=${TIBRASK_FUZZ_SECONDS:-20}

"$repo/tools/deps.sh" test

run_suite() {
  local name=$1
  shift
  echo "== $name"
  cmake -S "$repo" -B "$root/$name" "$@" >/dev/null
  cmake --build "$root/$name" --parallel "$jobs" >/dev/null
  ctest --test-dir "$root/$name" --output-on-failure --no-tests=error --parallel "$jobs"
}

echo "== format"
"$repo/tools/check_format.sh"
run_suite werror --preset release -DTIBRASK_WERROR=ON

echo "== posix"
cmake -S "$repo" -B "$root/posix" --preset release -DTIBRASK_WERROR=ON \
  -DTIBRASK_POSIX_ONLY=ON >/dev/null
cmake --build "$root/posix" --parallel "$jobs" --target tibrask platform_tests table_tests >/dev/null
"$root/posix/tibrask" --version >/dev/null
"$root/posix/tests/platform/platform_tests" --gtest_brief=1
"$root/posix/tests/table/table_tests" --gtest_brief=1

run_suite sanitize --preset debug

echo "== fuzz (${fuzz_seconds}s)"
TIBRASK_BUILD_ROOT=$root "$repo/tools/run_fuzz.sh" "$fuzz_seconds"

echo "== package"
TIBRASK_PACKAGE_BUILD=$root/werror "$repo/tools/test_package.sh"

echo "== windows"
"$repo/tools/test_windows.sh" "$root/windows"
