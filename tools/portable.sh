# shellcheck shell=bash
# Sourced by the scripts: small helpers that work with POSIX tools and
# bash 3.2, as on macOS and the BSDs.

# The absolute form of PATH (which need not exist), from the current
# directory; "." and ".." are left as they are.
absolute_path() {
  case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s/%s\n' "$PWD" "$1" ;;
  esac
}

# The number of online processors, or 2 when the system does not say.
cpu_count() {
  nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null ||
    echo 2
}
