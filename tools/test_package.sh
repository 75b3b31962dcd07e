#!/usr/bin/env bash
# Builds the Debian package and the .tar.gz with CPack (the README's route:
# the release preset, which carries Debian's hardening flags), unpacks the
# .deb into a scratch folder with dpkg-deb -x and runs the unpacked program
# there: --version, --list on a sample, an --apply and the manual page.
# Checks the package's copyright file and changelog, the shell completions
# (where the shells look, and bash's completing an option), makes the source
# package and checks that it leaves the build folders out, and runs
# lintian --pedantic, which must report no error, warning or pedantic tag.
# The build goes to $TIBRASK_BUILD_ROOT/build-package (relative to the
# current directory), or build-package in the checkout; TIBRASK_PACKAGE_BUILD
# names a build folder already built with the release preset to package
# instead. Set TIBRASK_LINTIAN=0 to skip lintian.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=portable.sh
source "$repo/tools/portable.sh"
build=$(absolute_path "${TIBRASK_PACKAGE_BUILD:-${TIBRASK_BUILD_ROOT:-$repo}/build-package}")
jobs=$(job_count)

"$repo/tools/deps.sh" package

fail() {
  echo "test_package: FAILED: $*" >&2
  exit 1
}

echo "== build and package"
rm -rf "$build/_CPack_Packages" "$build"/tibrask*.deb "$build"/tibrask*.tar.gz
if [ -z "${TIBRASK_PACKAGE_BUILD:-}" ]; then
  cmake -S "$repo" --preset release -B "$build" -DTIBRASK_WERROR=ON \
    -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" --parallel "$jobs" >/dev/null
fi
(cd "$build" && cpack -G "DEB;TGZ" >/dev/null)

shopt -s nullglob
debs=("$build"/tibrask_*.deb)
tars=("$build"/tibrask-*-linux-"$(uname -m)".tar.gz)
[ ${#debs[@]} -eq 1 ] || fail "expected one .deb in $build, found ${#debs[@]}"
[ ${#tars[@]} -eq 1 ] || fail "expected one .tar.gz named with its architecture in $build, found ${#tars[@]}"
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
echo "size: $(file_size "$deb") bytes"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *libc6* ]] || fail "Depends lacks libc6 (dpkg-shlibdeps did not run?): $depends"

doc=usr/share/doc/tibrask
for file in usr/bin/tibrask usr/bin/tibrask-sample usr/share/man/man1/tibrask.1.gz \
  usr/share/man/man1/tibrask-sample.1.gz $doc/README.md.gz $doc/copyright $doc/changelog.gz; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
for page in tibrask tibrask-sample; do
  gzip -dc "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.TH [A-Z-]* 1 .*\"tibrask $version\"" ||
    fail "the manual page of $page is not for version $version"
done
# The copyright file in Debian's machine-readable form, with the licence.
head -n 1 "$root/$doc/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in Debian's machine-readable format"
grep -q '^ Permission is hereby granted' "$root/$doc/copyright" ||
  fail "the copyright file lacks the licence's text"
# The changelog as Debian reads it, newest entry first.
gzip -dc "$root/$doc/changelog.gz" >"$scratch/changelog"
newest=$(dpkg-parsechangelog -l "$scratch/changelog" --show-field Version)
[ "$newest" = "$version" ] || fail "the changelog's newest entry is $newest, not $version"

echo "== the shell completions and the documentation folder"
# The completions where Debian's bash-completion, zsh and fish look for
# those of packages, and the bash one completing an option from there.
bash_completion=usr/share/bash-completion/completions/tibrask
for file in $bash_completion usr/share/zsh/vendor-completions/_tibrask \
  usr/share/fish/vendor_completions.d/tibrask.fish; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
# shellcheck disable=SC2016 # expanded by the bash that is started
completed=$(bash -c 'source "$1"; COMP_WORDS=(tibrask --l); COMP_CWORD=1; _tibrask
  echo "${COMPREPLY[@]}"' bash "$root/$bash_completion") ||
  fail "the packaged bash completion failed"
[ "$completed" = --list ] || fail "the packaged bash completion completes --l to '$completed'"
# The manual page and --help name the folder the README is installed in.
gzip -dc "$root/usr/share/man/man1/tibrask.1.gz" | grep -qxF ".I ${doc#usr/}/README.md.gz" ||
  fail "the manual page's FILES do not name ${doc#usr/}/README.md.gz"
(unset TERM && exec "$root/usr/bin/tibrask" --help) </dev/null | grep -qF "(in ${doc#usr/}," ||
  fail "--help does not name ${doc#usr/}"
echo "completions in bash-completion's, zsh's and fish's folders; --l completes to --list"

echo "== the unpacked program, without a terminal"
# No terminal and no TERM: the command line must not need one.
run() { (unset TERM && exec "$@") </dev/null; }
tibrask=$root/usr/bin/tibrask
run "$tibrask" --version >"$scratch/version.txt"
[ "$(sed -n 1p "$scratch/version.txt")" = "tibrask $version" ] ||
  fail "--version does not start with tibrask $version"
grep -q '^Copyright (C) [0-9]' "$scratch/version.txt" || fail "--version has no copyright line"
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
sed 's/^07\. .*/07. Sky High/' "$scratch/names.txt" >"$scratch/edited.txt"
mv "$scratch/edited.txt" "$scratch/names.txt"
changes=$(run "$tibrask" --apply "$scratch/names.txt" "$scratch")
[ "$changes" = "07. Hi Flyer -> Sky High" ] || fail "--apply printed: $changes"
[ "$(run "$tibrask" --list "$scratch" | sed -n 7p)" = "07. Sky High" ] ||
  fail "the applied name does not list back"
echo "--version, --list and --apply work"

echo "== $(basename "$tar")"
tar -tzf "$tar" | grep -q '/bin/tibrask$' || fail "the .tar.gz lacks bin/tibrask"
echo "size: $(file_size "$tar") bytes"

echo "== the source package"
(cd "$build" && cpack --config CPackSourceConfig.cmake -B "$scratch/source" >/dev/null)
sources=("$scratch"/source/tibrask-"$version".tar.gz)
[ -f "${sources[0]}" ] || fail "cpack made no source package tibrask-$version.tar.gz"
tar -tzf "${sources[0]}" >"$scratch/sources.txt"
for file in CMakeLists.txt CMakePresets.json LICENSE NEWS.md README.md; do
  grep -qx "tibrask-$version/$file" "$scratch/sources.txt" || fail "the source package lacks $file"
done
if grep -qE "^tibrask-$version/(build[^/]*|\.git)(/|$)" "$scratch/sources.txt"; then
  fail "the source package holds build folders or git's files"
fi
echo "$(basename "${sources[0]}"): $(wc -l <"$scratch/sources.txt") entries," \
  "$(file_size "${sources[0]}") bytes, no build folders"

if [ "${TIBRASK_LINTIAN:-1}" != 0 ]; then
  echo "== lintian"
  # Pedantic (P:) and information (I:) tags are shown too; an error, a
  # warning or a pedantic tag fails, and so does a lintian that could not
  # check the package. One information tag is a known false positive:
  # spelling-error-in-binary "characte", a piece of the word "character"
  # that the compiler cut out of a message when it split the literal into
  # the blocks it copies at once. hardening-no-bindnow is Debian's default
  # too: dpkg-buildflags adds -Wl,-z,now only when DEB_BUILD_MAINT_OPTIONS
  # asks for it (hardening=+bindnow or +all), which is the packager's to set.
  status=0
  lintian --pedantic --display-info --tag-display-limit 0 --fail-on error,warning,pedantic \
    "$deb" >"$scratch/lintian.txt" 2>&1 || status=$?
  cat "$scratch/lintian.txt"
  if [ "$status" -ne 0 ] || grep -qE '^[EWP]: ' "$scratch/lintian.txt"; then
    fail "lintian reports errors, warnings or pedantic tags, or could not run (exit $status)"
  fi
fi
echo "package test passed"
