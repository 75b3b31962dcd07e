#!/usr/bin/env bash
# Times the start of tibrask.exe under a warm wine prefix next to a trivial
# mingw-w64 hello-world exe: --version, and --list on a sample elma.res,
# with hyperfine, the output to /dev/null. Each run waits 0.2 s first: a
# start right after the last one ends overlaps its teardown in the
# wineserver, and the times then fall into two clusters, tens of
# milliseconds apart. Checks first for what it needs (tools/deps.sh).
# Usage: tools/measure_windows_start.sh [BUILD_DIR]   (default: build-windows/,
# as tools/build_windows.sh leaves it). TIBRASK_RUNS sets the runs (default 50).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=portable.sh
source "$repo/tools/portable.sh"
build=$(absolute_path "${1:-$repo/build-windows}")
runs=${TIBRASK_RUNS:-50}

[ -x "$build/tibrask.exe" ] || {
  echo "measure_windows_start.sh: no $build/tibrask.exe; run tools/build_windows.sh first" >&2
  exit 1
}
# shellcheck source=wine_env.sh
source "$repo/tools/wine_env.sh" "$build"
"$repo/tools/deps.sh" windows wine measure

scratch=$build/start-measure
rm -rf "$scratch"
mkdir -p "$scratch"
printf '#include <cstdio>\nint main() { std::puts("hello"); return 0; }\n' >"$scratch/hello.cpp"
x86_64-w64-mingw32-g++-posix -O2 -static -o "$scratch/hello.exe" "$scratch/hello.cpp"

# A server of this prefix left running would refuse to start again.
wine_stop
wine_start
trap wine_stop EXIT
cd "$scratch"
"$TIBRASK_WINE" "$build/tools/tibrask-sample.exe" elma.res
hyperfine -N --warmup 5 --runs "$runs" --prepare 'sleep 0.2' \
  "$TIBRASK_WINE hello.exe" \
  "$TIBRASK_WINE $build/tibrask.exe --version" \
  "$TIBRASK_WINE $build/tibrask.exe --list"
