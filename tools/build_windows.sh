#!/usr/bin/env bash
# Cross-builds the Windows program with Debian's mingw-w64 (the windows
# preset): a static tibrask.exe and tibrask-sample.exe that import only
# system DLLs and carry their version information and manifest, the unit
# tests cross-built for wine, and the release .zip that cpack makes (the
# exe, README.txt and LICENSE.txt), and prints the size of the exe in it
# and the .zip's SHA-256 sum. Checks first for what it needs
# (tools/deps.sh windows).
# Usage: tools/build_windows.sh [BUILD_DIR]   (default: build-windows/ in the checkout)
# TIBRASK_WINDOWS_TESTS=OFF builds the programs alone.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=portable.sh
source "$repo/tools/portable.sh"
build=$(absolute_path "${1:-$repo/build-windows}")
tests=${TIBRASK_WINDOWS_TESTS:-ON}
jobs=$(job_count)

fail() {
  echo "build_windows.sh: $*" >&2
  exit 1
}

"$repo/tools/deps.sh" windows

cmake -S "$repo" --preset windows -B "$build" -DBUILD_TESTING="$tests" >/dev/null
cmake --build "$build" --parallel "$jobs" >/dev/null

# Only DLLs that come with Windows may be imported: a DLL of the compiler's
# runtime would have to travel with the exe. Nor user32 (or shell32, which
# loads it): Windows sends no logoff or shutdown event to a console program
# that has user32 loaded, and the program could not give the console back.
for exe in "$build/tibrask.exe" "$build/tools/tibrask-sample.exe"; do
  name=$(basename "$exe")
  headers=$(x86_64-w64-mingw32-objdump -p "$exe")
  dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
  allowed='^(kernel32|msvcrt)\.dll$'
  foreign=$(grep -viE "$allowed" <<<"$dlls" || true)
  [ -z "$foreign" ] || fail "$name imports DLLs it must not:" "$(tr '\n' ' ' <<<"$foreign")"
  # The resources: the version information (UTF-16 strings) and the
  # manifest, as resource 1 of type 24 (RT_MANIFEST).
  grep -q 'The .rsrc Resource Directory section' <<<"$headers" || fail "$name has no resources"
  grep -qx ProductVersion <<<"$(strings -el "$exe")" || fail "$name has no ProductVersion"
  grep -A2 'Entry: ID: 0x000018,' <<<"$headers" | grep -q 'Entry: ID: 0x000001,' ||
    fail "$name has no manifest resource 1"
  grep -q longPathAware <<<"$(strings "$exe")" || fail "$name has no long-path manifest"
  echo "$name (as built, unstripped): $(file_size "$exe") bytes," \
    "imports $(tr '\n' ' ' <<<"$dlls" | sed 's/ $//'), with version information and manifest"
done

# The release: cpack's .zip of the stripped exe and the texts for Windows
# users, every line of which ends in CR LF.
rm -f "$build"/tibrask-*-windows-x86_64.zip
(cd "$build" && cpack >/dev/null)
zips=("$build"/tibrask-*-windows-x86_64.zip)
[ -f "${zips[0]}" ] || fail "cpack made no .zip in $build"
zip=${zips[0]}
contents=$(cd "$build" && cmake -E tar tf "$zip" | sort | tr '\n' ' ')
[ "$contents" = "LICENSE.txt README.txt tibrask.exe " ] || fail "the .zip holds $contents"
unpacked=$build/release
rm -rf "$unpacked"
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$zip")
for text in README.txt LICENSE.txt; do
  ! grep -q -v $'\r$' "$unpacked/$text" || fail "$text in the .zip has lines without CR LF"
done
echo "release: $zip ($(file_size "$zip") bytes: $contents)"
# The exe users get is the stripped one in the .zip, not the build's.
echo "tibrask.exe in the release: $(file_size "$unpacked/tibrask.exe") bytes," \
  "SHA-256 of the .zip: $(file_sha256 "$zip")"
