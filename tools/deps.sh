#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are installed: installs the
# missing ones when run as root, otherwise names them and fails.
# Usage: tools/deps.sh [run|test|package]   (run: what the program needs to
# build; package: that and what CPack's Debian package needs)
set -euo pipefail

need=(g++ cmake make pkg-config libncurses-dev)
if [ "${1:-run}" = test ]; then
  need+=(libgtest-dev libbenchmark-dev libvterm-dev clang libclang-rt-dev)
fi
if [ "${1:-run}" = package ]; then
  need+=(dpkg-dev file)
fi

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
