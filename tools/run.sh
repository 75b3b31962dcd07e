#!/usr/bin/env bash
# Builds Tibrask and starts it on elma.res in the directory you run this from.
# With --sample it starts on a fresh synthetic elma.res in a scratch
# directory instead, for trying the editor without a resource file.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TIBRASK_BUILD_DIR:-$repo/build}

"$repo/tools/deps.sh" run
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTIBRASK_TESTS=OFF -DTIBRASK_BENCH=OFF >/dev/null
cmake --build "$build" --parallel --target tibrask tibrask-sample >/dev/null

if [ "${1:-}" = --sample ]; then
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/tibrask-sample-XXXXXX")
  "$build/tools/tibrask-sample" "$scratch/elma.res"
  echo "Sample resource file: $scratch/elma.res" >&2
  cd "$scratch"
fi
exec "$build/tibrask"
