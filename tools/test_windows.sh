#!/usr/bin/env bash
# The Windows leg of the tests: cross-builds tibrask.exe and the unit tests
# (tools/build_windows.sh), runs the unit tests under wine, then drives the
# real tibrask.exe under wine from the end-to-end tests, built for Linux.
# One fresh wine prefix and one persistent wineserver serve the whole run.
# Checks first for what it needs (tools/deps.sh check windows wine).
# Usage: tools/test_windows.sh [BUILD_DIR]   (default: build-windows/ in the checkout)
# TIBRASK_E2E_HOST names the native build the end-to-end tests come from: a
# werror build already made (tools/test.sh gives its own) is only told
# where the exe is and builds the Windows test binary; otherwise the werror
# preset is built in BUILD_DIR/e2e-host.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=portable.sh source-path=SCRIPTDIR
. "$repo/tools/portable.sh"
build=$(absolute_path "${1:-$repo/build-windows}")
host=$(absolute_path "${TIBRASK_E2E_HOST:-$build/e2e-host}")
jobs=$(job_count)

# A prefix of this run's own, unless the caller brings one.
given_prefix=${WINEPREFIX:-}
# shellcheck source=wine_env.sh source-path=SCRIPTDIR
. "$repo/tools/wine_env.sh" "$build"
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
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --no-tests=error

echo "== Windows end to end, under wine"
if grep -qxF "TIBRASK_WINDOWS_EXE:FILEPATH=$build/tibrask.exe" "$host/CMakeCache.txt" 2>/dev/null
then
  # Configured for this exe already (tools/test.sh does so, and its tests
  # may still run there): the build below is all it needs.
  :
elif [ -f "$host/CMakeCache.txt" ]; then
  # The existing build is named as such, so its own source folder is kept
  # whatever the current folder is.
  cmake -DTIBRASK_WINDOWS_EXE="$build/tibrask.exe" "$host" >/dev/null
else
  cmake -S "$repo" --preset werror -B "$host" -DTIBRASK_BENCH=OFF \
    -DTIBRASK_WINDOWS_EXE="$build/tibrask.exe" >/dev/null
fi
cmake --build "$host" --parallel "$jobs" --target e2e_windows_tests >/dev/null
ctest --test-dir "$host" --label-regex windows --output-on-failure --parallel "$jobs" \
  --no-tests=error
