#!/usr/bin/env bash
# Checks that the tools and libraries a build needs are there: commands by
# `command -v`, libraries by their pkg-config module, whatever installed
# them. Names everything missing for all the modes asked for in one
# message, with the packages that give it on Debian and Ubuntu, Fedora and
# Arch, and fails. Run as root on a system with apt-get, it installs the
# Debian packages instead, unless TIBRASK_NO_INSTALL=1.
# Usage: tools/deps.sh [MODE...], each MODE one of
#   run      what the program needs to build (also the default)
#   check    that, and the native build's test, benchmark, fuzz and format
#            tools
#   test     everything tools/test.sh needs for all its legs: check,
#            package, windows and wine, ccache, and shellcheck and mandoc
#            for the checks of the scripts and the manual pages
#   package  that, and what CPack's Debian package and its checks need
#   windows  the mingw-w64 cross compiler and GoogleTest's source
#   wine     wine, to run the Windows programs
#   measure  hyperfine, tmux and strace, for the measuring scripts
set -euo pipefail

# One requirement per line: its check, what it is, then the packages on
# Debian and Ubuntu, Fedora and Arch ("-" where it has none).
# Checks: cmd:NAME (a command), cxx (a C++ compiler), pc:MODULE (a
# pkg-config module), fuzzer (clang's libFuzzer links), file:PATH.
run_needs='cxx|a C++20 compiler (GCC 12 or clang 14)|g++|gcc-c++|gcc
cmd:cmake|cmake 3.21 or later|cmake|cmake|cmake
cmd:make|make|make|make|make
cmd:pkg-config|pkg-config|pkg-config|pkgconf-pkg-config|pkgconf
pc:ncursesw|the ncursesw library|libncurses-dev|ncurses-devel|ncurses'
check_needs='pc:gtest|GoogleTest|libgtest-dev|gtest-devel|gtest
pc:benchmark|Google Benchmark|libbenchmark-dev|google-benchmark-devel|benchmark
pc:vterm|libvterm, the end-to-end tests'"'"' terminal|libvterm-dev|libvterm-devel|libvterm
cmd:clang++|clang, for the sanitizer build and the fuzz targets|clang|clang|clang
fuzzer|libFuzzer|libclang-rt-dev|compiler-rt|compiler-rt
cmd:strace|strace|strace|strace|strace
cmd:clang-format|clang-format|clang-format|clang-tools-extra|clang'
package_needs='cmd:dpkg-deb|dpkg-deb|dpkg|dpkg|dpkg
cmd:dpkg-shlibdeps|dpkg-shlibdeps and dpkg-parsechangelog|dpkg-dev|dpkg-dev|dpkg
cmd:file|file|file|file|file
cmd:gzip|gzip|gzip|gzip|gzip'
# lintian only when the package check is to run it.
if [ "${TIBRASK_LINTIAN:-1}" != 0 ]; then
  package_needs+=$'\n''cmd:lintian|lintian, or TIBRASK_LINTIAN=0 to skip it|lintian|-|-'
fi
windows_needs='cmd:x86_64-w64-mingw32-g++-posix|the mingw-w64 C++ compiler, POSIX threads|g++-mingw-w64-x86-64-posix|mingw64-gcc-c++|mingw-w64-gcc
cmd:x86_64-w64-mingw32-objdump|the mingw-w64 binutils|binutils-mingw-w64-x86-64|mingw64-binutils|mingw-w64-binutils
cmd:strings|strings|binutils|binutils|binutils
file:/usr/src/googletest/CMakeLists.txt|GoogleTest'"'"'s source in /usr/src/googletest|googletest|-|-'
wine_needs='cmd:wine|wine, 64-bit|wine wine64|wine|wine'
test_needs='cmd:ccache|ccache, which spares the posix leg what the werror leg compiled|ccache|ccache|ccache
cmd:shellcheck|shellcheck, for the scripts'"'"' test|shellcheck|ShellCheck|shellcheck
cmd:mandoc|mandoc, for the manual pages'"'"' lint|mandoc|mandoc|mandoc
cmd:groff|groff, for the manual pages drawn in ASCII|groff-base|groff-base|groff
file:/usr/share/i18n/locales/en_US|the locale sources the Latin-1 tests make their locale from|locales|glibc-locale-source|glibc'
measure_needs='cmd:hyperfine|hyperfine|hyperfine|hyperfine|hyperfine
cmd:tmux|tmux|tmux|tmux|tmux
cmd:strace|strace|strace|strace|strace'

needs=$run_needs
for mode in "${@:-run}"; do
  case $mode in
    run) ;;
    check) needs+=$'\n'$check_needs ;;
    test)
      needs+=$'\n'$check_needs$'\n'$package_needs$'\n'$windows_needs$'\n'$wine_needs
      needs+=$'\n'$test_needs
      ;;
    package) needs+=$'\n'$package_needs ;;
    windows) needs+=$'\n'$windows_needs ;;
    wine) needs+=$'\n'$wine_needs ;;
    measure) needs+=$'\n'$measure_needs ;;
    *)
      echo "deps.sh: unknown mode '$mode' (run, check, test, package, windows, wine or measure)" >&2
      exit 2
      ;;
  esac
done

# True when the check is met.
met() {
  local check=$1
  case $check in
    cxx)
      local compiler
      for compiler in ${CXX:-c++ g++ clang++}; do
        command -v "$compiler" >/dev/null && return 0
      done
      return 1
      ;;
    cmd:*) command -v "${check#cmd:}" >/dev/null ;;
    pc:*)
      if command -v pkg-config >/dev/null; then
        pkg-config --exists "${check#pc:}"
      else
        # Without pkg-config (named missing itself), the header shows it.
        [ "${check#pc:}" = ncursesw ] && [ -e /usr/include/ncursesw/curses.h ]
      fi
      ;;
    fuzzer)
      command -v clang++ >/dev/null || return 1
      local scratch status=0
      scratch=$(mktemp -d "${TMPDIR:-/tmp}/tibrask-deps-XXXXXX")
      echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' \
        >"$scratch/f.cpp"
      clang++ -fsanitize=fuzzer "$scratch/f.cpp" -o "$scratch/f" >/dev/null 2>&1 || status=1
      rm -rf "$scratch"
      return $status
      ;;
    file:*) [ -e "${check#file:}" ] ;;
  esac
}

# Fills missing with the lines of needs whose check fails, each once.
find_missing() {
  missing=()
  local line check seen=" "
  while IFS= read -r line; do
    check=${line%%|*}
    [[ "$seen" == *" $check "* ]] && continue
    seen+="$check "
    met "$check" || missing+=("$line")
  done <<<"$needs"
}

# The Debian packages of the missing lines.
debian_packages() {
  local line packages=()
  for line in "${missing[@]}"; do
    # shellcheck disable=SC2207
    packages+=($(cut -d'|' -f3 <<<"$line"))
  done
  echo "${packages[@]}"
}

find_missing
[ ${#missing[@]} -eq 0 ] && exit 0

debian=$(debian_packages)
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null && [ "${TIBRASK_NO_INSTALL:-0}" != 1 ]; then
  echo "deps.sh: installing $debian" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq $debian >/dev/null
  find_missing
  [ ${#missing[@]} -eq 0 ] && exit 0
  echo "deps.sh: still missing after the install:" >&2
fi

{
  echo "deps.sh: missing for ${*:-run}:"
  for line in "${missing[@]}"; do
    IFS='|' read -r _ what on_debian on_fedora on_arch <<<"$line"
    [ "$on_fedora" != - ] || on_fedora="not packaged"
    [ "$on_arch" != - ] || on_arch="not packaged"
    echo "  $what (Debian and Ubuntu: $on_debian; Fedora: $on_fedora; Arch: $on_arch)"
  done
  echo "On Debian or Ubuntu, install them all with: sudo apt-get install $debian"
} >&2
exit 1
