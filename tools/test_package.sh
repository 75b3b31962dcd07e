#!/usr/bin/env bash
# Builds the Debian package and the .tar.gz with CPack in a build folder of
# their own, unpacks the .deb into a scratch folder with dpkg-deb -x and runs
# the unpacked program there: --version, --list on a sample, an --apply and
# the manual page. Runs lintian on the package when it is installed (and
# installs it first when run as root), printing what it says.
# The build goes to $TIBRASK_BUILD_ROOT/build-package, or build-package in
# the repository; TIBRASK_PACKAGE_BUILD names a build folder already built
# (with the flags of tools/package_flags.sh) to package instead. Set
# TIBRASK_LINTIAN=0 to skip lintian.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TIBRASK_PACKAGE_BUILD:-${TIBRASK_BUILD_ROOT:-$repo}/build-package}
jobs=$(nproc)

"$repo/tools/deps.sh" package

fail() {
  echo "test_package: FAILED: $*" >&2
  exit 1
}

echo "== build and package"
rm -rf "$build/_CPack_Packages" "$build"/tibrask*.deb "$build"/tibrask*.tar.gz
if [ -z "${TIBRASK_PACKAGE_BUILD:-}" ]; then
  # shellcheck source=tools/package_flags.sh
  . "$repo/tools/package_flags.sh"
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTIBRASK_WERROR=ON \
    -DTIBRASK_TESTS=OFF -DTIBRASK_BENCH=OFF "${package_flags[@]}" >/dev/null
  cmake --build "$build" --parallel "$jobs" >/dev/null
fi
(cd "$build" && cpack -G "DEB;TGZ" >/dev/null)

shopt -s nullglob
debs=("$build"/tibrask_*.deb)
tars=("$build"/tibrask-*.tar.gz)
[ ${#debs[@]} -eq 1 ] || fail "expected one .deb in $build, found ${#debs[@]}"
[ ${#tars[@]} -eq 1 ] || fail "expected one .tar.gz in $build, found ${#tars[@]}"
deb=${debs[0]}
tar=${tars[0]}

# The version the build was given, from the top-level CMakeLists.txt.
version=$(sed -n 's/^project(tibrask VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
[ -n "$version" ] || fail "no project version in CMakeLists.txt"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tibrask-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
dpkg-deb -x "$deb" "$root"

echo "== $(basename "$deb")"
dpkg-deb -f "$deb" Package Version Architecture Section Installed-Size Depends Maintainer
echo "size: $(stat -c %s "$deb") bytes"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *libc6* ]] || fail "Depends lacks libc6 (dpkg-shlibdeps did not run?): $depends"

for file in usr/bin/tibrask usr/bin/tibrask-sample usr/share/man/man1/tibrask.1.gz \
  usr/share/man/man1/tibrask-sample.1.gz \
  usr/share/doc/tibrask/README.md; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
zcat "$root/usr/share/man/man1/tibrask.1.gz" | grep -q "^\.TH TIBRASK 1 .*\"tibrask $version\"" ||
  fail "the manual page is not for version $version"

echo "== the unpacked program, without a terminal"
# No terminal and no TERM: the command line must not need one.
run() { env -u TERM "$@" </dev/null; }
tibrask=$root/usr/bin/tibrask
[ "$(run "$tibrask" --version)" = "tibrask $version" ] || fail "--version does not print tibrask $version"
run "$root/usr/bin/tibrask-sample" "$scratch/elma.res"
cp "$scratch/elma.res" "$scratch/before.res"
run "$tibrask" --list "$scratch/elma.res" >"$scratch/names.txt"
[ "$(wc -l <"$scratch/names.txt")" -eq 55 ] || fail "--list did not print 55 lines"
[ "$(sed -n 1p "$scratch/names.txt")" = "01. Warm Up" ] || fail "--list line 1 is wrong"
[ "$(sed -n 7p "$scratch/names.txt")" = "07. Hi Flyer" ] || fail "--list line 7 is wrong"
[ "$(sed -n 55p "$scratch/names.txt")" = "55. More Levels" ] || fail "--list line 55 is wrong"

# Applying the list unchanged leaves the file byte-identical; an edit writes it.
run "$tibrask" --apply "$scratch/names.txt" "$scratch/elma.res"
cmp -s "$scratch/elma.res" "$scratch/before.res" || fail "applying the file's own list changed it"
sed -i 's/^07\. .*/07. Sky High/' "$scratch/names.txt"
changes=$(run "$tibrask" --apply "$scratch/names.txt" "$scratch")
[ "$changes" = "07. Hi Flyer -> Sky High" ] || fail "--apply printed: $changes"
[ "$(run "$tibrask" --list "$scratch" | sed -n 7p)" = "07. Sky High" ] ||
  fail "the applied name does not list back"
echo "--version, --list and --apply work"

echo "== $(basename "$tar")"
tar -tzf "$tar" | grep -q '/bin/tibrask$' || fail "the .tar.gz lacks bin/tibrask"
echo "size: $(stat -c %s "$tar") bytes"

if [ "${TIBRASK_LINTIAN:-1}" != 0 ]; then
  if ! command -v lintian >/dev/null && [ "$(id -u)" -eq 0 ]; then
    echo "Installing lintian" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq lintian >/dev/null 2>&1 ||
      echo "lintian could not be installed" >&2
  fi
  if command -v lintian >/dev/null; then
    echo "== lintian (reported, not enforced)"
    lintian --tag-display-limit 0 "$deb" || true
  else
    echo "== lintian not installed: skipped"
  fi
fi
echo "package test passed"
