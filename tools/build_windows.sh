#!/usr/bin/env bash
# Cross-builds the Windows program with Debian's mingw-w64: a static
# tibrask.exe and tibrask-sample.exe that import only system DLLs, the unit
# tests cross-built for wine, and a release .zip (the exe and the README)
# beside them. Installs the Debian packages it needs when run as root.
# Usage: tools/build_windows.sh [BUILD_DIR]   (default: build-windows/ in the checkout)
# TIBRASK_WINDOWS_TESTS=OFF builds the programs alone.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build-windows}
tests=${TIBRASK_WINDOWS_TESTS:-ON}
jobs=$(nproc)

"$repo/tools/deps.sh" windows

cmake -S "$repo" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DTIBRASK_WERROR=ON -DTIBRASK_BENCH=OFF \
  -DTIBRASK_TESTS="$tests" >/dev/null
cmake --build "$build" --parallel "$jobs" >/dev/null

# Only DLLs that come with Windows may be imported: a DLL of the compiler's
# runtime would have to travel with the exe. Nor user32 (or shell32, which
# loads it): Windows sends no logoff or shutdown event to a console program
# that has user32 loaded, and the program could not give the console back.
for exe in "$build/tibrask.exe" "$build/tools/tibrask-sample.exe"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  allowed='^(kernel32|msvcrt|advapi32)\.dll$|^api-ms-win-'
  foreign=$(echo "$dlls" | grep -viE "$allowed" || true)
  if [ -n "$foreign" ]; then
    echo "build_windows.sh: $(basename "$exe") imports DLLs it must not:" $foreign >&2
    exit 1
  fi
  echo "$(basename "$exe"): $(stat -c %s "$exe") bytes, imports $(echo $dlls)"
done

# The release: the exe without its symbols, and the README.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=tibrask${version:+-$version}-windows-x86_64
stage="$build/release/$name"
rm -rf "$build/release"
mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/tibrask.exe" "$build/tibrask.exe"
cp "$repo/README.md" "$stage/README.md"
rm -f "$build/$name.zip"
(cd "$stage" && cmake -E tar cf "$build/$name.zip" --format=zip tibrask.exe README.md)
echo "release: $build/$name.zip ($(stat -c %s "$build/$name.zip") bytes)"
