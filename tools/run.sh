#!/usr/bin/env bash
# Builds Tibrask (the release preset, in build-run/ of the checkout, or in
# TIBRASK_BUILD_DIR) and runs it from the directory you run this in, with
# the arguments given: none opens the menu on elma.res there,
# `tools/run.sh ~/game` the menu on that folder's elma.res, and
# `tools/run.sh --list ~/game` lists its names.
# `tools/run.sh --sample [ARGS...]` runs it instead in a scratch directory
# holding a fresh synthetic elma.res, whose path it prints first.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=portable.sh
source "$repo/tools/portable.sh"
build=$(absolute_path "${TIBRASK_BUILD_DIR:-$repo/build-run}")
jobs=$(job_count)

"$repo/tools/deps.sh" run
# The first build takes a while (about 30 seconds on one core); later ones
# only rebuild what changed, silently.
first=0
[ -x "$build/tibrask" ] && [ -x "$build/tools/tibrask-sample" ] || first=1
if [ $first = 1 ]; then
  echo "run.sh: building tibrask in $build with $jobs jobs; the first build takes a while..." >&2
fi
cmake -S "$repo" --preset release -B "$build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --parallel "$jobs" --target tibrask tibrask-sample >/dev/null
if [ $first = 1 ]; then
  echo "run.sh: built $build/tibrask" >&2
fi

if [ "${1:-}" = --sample ]; then
  shift
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/tibrask-sample-XXXXXX")
  "$build/tools/tibrask-sample" "$scratch/elma.res"
  # The menu's screen is given back when it ends, so this line shows again.
  echo "Sample resource file: $scratch/elma.res" >&2
  cd "$scratch"
fi
exec "$build/tibrask" "$@"
