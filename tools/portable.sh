# Sourced by the scripts: what they would otherwise ask of one GNU option,
# with POSIX tools and bash 3.2 (macOS's), so that they run on macOS and the
# BSDs, and with busybox's tools, as with GNU's.
#   source "$repo/tools/portable.sh"

# Prints path made absolute from the current folder, with its "." and ".."
# parts taken away by name (links are not resolved) and whether or not it
# exists yet, as a build folder to make is named.
absolute_path() {
  local path=$1 part result="" parts=()
  case $path in
    /*) ;;
    *) path=$PWD/$path ;;
  esac
  IFS=/ read -r -a parts <<<"$path"
  for part in "${parts[@]}"; do
    case $part in
      '' | .) ;;
      ..) result=${result%/*} ;;
      *) result=$result/$part ;;
    esac
  done
  echo "${result:-/}"
}

# Prints how many jobs a build runs at once: TIBRASK_JOBS, else the number
# of processors online (nproc on GNU and busybox, getconf elsewhere, sysctl
# on the BSDs and macOS), else 1.
job_count() {
  if [ -n "${TIBRASK_JOBS:-}" ]; then
    echo "$TIBRASK_JOBS"
    return
  fi
  nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null ||
    echo 1
}

# Prints the size of a file in bytes.
file_size() {
  local size
  size=$(wc -c <"$1")
  echo $((size))
}

# Prints the SHA-256 sum of a file in hexadecimal.
file_sha256() {
  if command -v sha256sum >/dev/null; then
    sha256sum <"$1" | cut -d' ' -f1
  else
    shasum -a 256 <"$1" | cut -d' ' -f1
  fi
}
