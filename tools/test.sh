#!/usr/bin/env bash
# Runs every test, in six legs:
#   werror    clang-format's check of the sources, then the werror preset
#             (the release build, Debian's hardening flags, warnings as
#             errors), all tests
#   posix     the program and the platform and table tests with the Unix
#             layer on POSIX alone (TIBRASK_POSIX_ONLY), as on other systems
#   sanitize  the sanitize preset, built with clang: the same tests under
#             AddressSanitizer and UndefinedBehaviorSanitizer
#   fuzz      a bounded fuzz run of the fuzz preset (TIBRASK_FUZZ_SECONDS,
#             default 20)
#   package   the werror build packaged, the .deb unpacked and run, lintian
#   windows   the windows preset cross-built, its tests, and the exe under
#             wine driven by the end-to-end tests of the werror build
# The werror and sanitize legs' tests run in the background beside the legs
# after them, and what they print comes when they have ended.
# The builds go to $TIBRASK_BUILD_ROOT (relative to the current directory),
# or build-test/ in the checkout. Before the first leg it checks, once,
# that everything every leg needs is there (tools/deps.sh test): as root on
# a system with apt-get it installs what is missing, otherwise it names it
# all and stops before building anything. TIBRASK_JOBS caps the parallel
# jobs (default: all cores).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=portable.sh source-path=SCRIPTDIR
. "$repo/tools/portable.sh"
root=$(absolute_path "${TIBRASK_BUILD_ROOT:-$repo/build-test}")
jobs=$(job_count)
fuzz_seconds=${TIBRASK_FUZZ_SECONDS:-20}

"$repo/tools/deps.sh" test

# The folder that holds both a and b.
common_folder() {
  local a=$1/ b=$2/
  while [ "${b#"$a"}" = "$b" ]; do a=${a%/*/}/; done
  printf '%s\n' "${a%/}"
}

# A compiler cache for the legs' builds, kept in the build root so that a
# run never reads another's: the posix leg then compiles only what its
# setting changes (the Unix layer and its tests) and takes the werror
# build's objects for every other file. The paths under the folder that
# holds both the checkout and the builds are hashed relative to the build
# folders, which lie side by side, so the same file compiles to the same
# entry in each.
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_DIR=$root/ccache
  base=$(common_folder "$repo" "$root")
  [ -z "$base" ] || export CCACHE_BASEDIR=$base
fi

# Configures and builds a preset's leg, with the cache settings given after
# the preset.
build_preset() {
  local preset=$1
  shift
  echo "== $preset"
  cmake -S "$repo" --preset "$preset" -B "$root/$preset" "$@" >/dev/null
  cmake --build "$root/$preset" --parallel "$jobs" >/dev/null
}

# A preset's tests run beside the legs after it: they mostly wait on the
# programs they start, which leaves the processors to the next build. What
# they print is kept in the build root and printed once they have ended
# (collect); the run fails as they do.
pending=()
trap 'kill $(jobs -p) 2>/dev/null || true' EXIT
test_beside() {
  local preset=$1 log=$root/$1-tests.log
  shift
  ctest --test-dir "$root/$preset" --output-on-failure --no-tests=error --parallel "$jobs" "$@" \
    >"$log" 2>&1 &
  pending+=("$preset $! $log")
}
collect() {
  local entry preset pid log status=0
  for entry in "${pending[@]}"; do
    read -r preset pid log <<<"$entry"
    [ "$preset" = "$1" ] || continue
    wait "$pid" || status=$?
    echo "== $preset: its tests, run beside the legs after it"
    cat "$log"
    return "$status"
  done
}

echo "== format"
"$repo/tools/check_format.sh"
# The werror build also builds the end-to-end tests of the Windows exe that
# the windows leg makes, beside its own (they need the exe only to run);
# those run in the windows leg.
build_preset werror -DTIBRASK_WINDOWS_EXE="$root/windows/tibrask.exe"
test_beside werror --label-exclude '^windows$'

echo "== posix"
# The werror build's settings but for the Unix layer's: what else it
# compiles, the compiler cache has from the werror leg.
cmake -S "$repo" -B "$root/posix" --preset werror -DTIBRASK_POSIX_ONLY=ON >/dev/null
cmake --build "$root/posix" --parallel "$jobs" --target tibrask platform_tests table_tests >/dev/null
"$root/posix/tibrask" --version >/dev/null
"$root/posix/tests/platform/platform_tests" --gtest_brief=1
"$root/posix/tests/table/table_tests" --gtest_brief=1

build_preset sanitize
test_beside sanitize

echo "== fuzz (${fuzz_seconds}s)"
TIBRASK_BUILD_ROOT=$root "$repo/tools/run_fuzz.sh" "$fuzz_seconds"

echo "== windows"
TIBRASK_E2E_HOST=$root/werror "$repo/tools/test_windows.sh" "$root/windows"

# The package relinks the werror build's programs.
collect werror

echo "== package"
TIBRASK_PACKAGE_BUILD=$root/werror "$repo/tools/test_package.sh"

collect sanitize
