#!/usr/bin/env bash
# Checks the bash completion made from the option table: an option's prefix
# completes to it, "-" offers every option, and the word after --apply (or
# a prefix of it), a PATH and any word after "--" complete to files.
# Usage: check_completions.sh COMPLETIONS_DIR
set -u
# shellcheck source=/dev/null
source "${1:?usage: check_completions.sh COMPLETIONS_DIR}/tibrask"
status=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
touch "$scratch/names.txt"

# expect WORDS... = WANTED...: completes the last word of WORDS, compares.
expect() {
  local words=() wanted
  while [ "$1" != = ]; do
    words+=("$1")
    shift
  done
  shift
  wanted="$*"
  COMP_WORDS=("${words[@]}")
  COMP_CWORD=$((${#words[@]} - 1))
  _tibrask
  if [ "${COMPREPLY[*]}" != "$wanted" ]; then
    echo "completing '${words[*]}': got '${COMPREPLY[*]}', wanted '$wanted'" >&2
    status=1
  fi
}

expect tibrask --l = --list
expect tibrask --d = --dry-run --defaults
expect tibrask -- = --list --apply --dry-run --defaults --help --version
expect tibrask - = --list --apply --dry-run --defaults --help --version -n -h -V
expect tibrask --apply "$scratch/na" = "$scratch/names.txt"
expect tibrask --app "$scratch/na" = "$scratch/names.txt"
expect tibrask --list "$scratch/na" = "$scratch/names.txt"
expect tibrask -- "$scratch/na" = "$scratch/names.txt"
expect tibrask -- --l =
exit $status
