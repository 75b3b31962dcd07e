#!/usr/bin/env bash
# The Windows leg of the tests: cross-builds tibrask.exe and the unit tests
# (tools/build_windows.sh), runs the unit tests under wine, then drives the
# real tibrask.exe under wine from the end-to-end tests, built for Linux.
# One fresh wine prefix and one persistent wineserver serve the whole run.
# Checks first for what it needs (tools/deps.sh check windows wine).
# Usage: tools/test_windows.sh [BUILD_DIR]   (default: build-windows/ in the checkout)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-$repo/build-windows}")
host=$build/e2e-host
jobs=${TIBRASK_JOBS:-$(nproc)}

# A prefix of this run's own, unless the caller brings one.
given_prefix=${WINEPREFIX:-}
# shellcheck source=wine_env.sh
source "$repo/tools/wine_env.sh" "$build"
"$repo/tools/deps.sh" check windows wine

"$repo/tools/build_windows.sh" "$build"

if [ -z "$given_prefix" ]; then
  # A server left by an earlier run would outlive its prefix.
  wine_stop
  rm -rf "$WINEPREFIX"
fi
echo "== wine prefix $WINEPREFIX"
wine_start
trap wine_stop EXIT

echo "== Windows unit tests, under wine"
# wine itself now and then fails to start a process under load (a test that
# ends in a few milliseconds with no output at all); a test that fails again
# on its second run is a real failure.
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --no-tests=error \
  --repeat until-pass:2

echo "== Windows end to end, under wine"
cmake -S "$repo" -B "$host" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIBRASK_WERROR=ON \
  -DTIBRASK_BENCH=OFF -DTIBRASK_WINDOWS_EXE="$build/tibrask.exe" >/dev/null
cmake --build "$host" --parallel "$jobs" --target e2e_windows_tests >/dev/null
ctest --test-dir "$host" --label-regex windows --output-on-failure --parallel "$jobs" \
  --no-tests=error
