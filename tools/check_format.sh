#!/usr/bin/env bash
# Fails when a C++ source differs from what clang-format makes of it with the
# checkout's .clang-format, and names the lines that differ. Checks the .cpp
# and .hpp files git tracks or, outside a git checkout, those find sees
# (build and scratch folders left out).
# Format them with: git ls-files '*.cpp' '*.hpp' | xargs clang-format -i
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"

files=()
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$repo" ]; then
  while IFS= read -r file; do
    [ -f "$file" ] && files+=("$file")
  done < <(git ls-files -- '*.cpp' '*.hpp')
else
  while IFS= read -r file; do
    files+=("$file")
  done < <(find . \( -path './build*' -o -path './scratch' -o -path './.*' \) -prune \
             -o -type f \( -name '*.cpp' -o -name '*.hpp' \) -print | sed 's|^\./||' | sort)
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "check_format.sh: no C++ files found" >&2
  exit 1
fi

clang-format --dry-run -Werror "${files[@]}"
