#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are installed: installs the
# missing ones when run as root, otherwise names them and fails.
# Usage: tools/deps.sh [MODE...], each MODE one of
#   run      what the program needs to build (also the default)
#   test     that, and the test, benchmark and fuzz tools
#   package  that, and what CPack's Debian package and its checks need
#   windows  the mingw-w64 cross compiler and GoogleTest's source
#   wine     wine, to run the Windows programs
#   measure  hyperfine, for whole-process timing
set -euo pipefail

need=(g++ cmake make pkg-config libncurses-dev)
for mode in "${@:-run}"; do
  case $mode in
    run) ;;
    test) need+=(libgtest-dev libbenchmark-dev libvterm-dev clang libclang-rt-dev strace clang-format) ;;
    package) need+=(dpkg-dev file lintian) ;;
    windows) need+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest) ;;
    wine) need+=(wine wine64) ;;
    measure) need+=(hyperfine tmux strace) ;;
    *)
      echo "deps.sh: unknown mode $mode" >&2
      exit 2
      ;;
  esac
done

missing=()
for pkg in "${need[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
